// Clear files brought up to date after a transaction changed their s-files, in the
// background, at most five get processes at a time, started in the order the files were
// asked for. The files of one directory ("<dir>/SCCS/s.<name>" with the clear file
// "<dir>/<name>") go to one "get -s SCCS/s.<name> ..." run from that directory; any other
// file has its own "get -s -G<clear> <s-file>". What get prints is held and printed in the
// order of the files, each file's lines as its own run would print them: a directory's run
// that ends with an error, or prints a line that does not name one of its s-files, is done
// again one file at a time. A failed get is kept in the slot its file gave and counted; it
// never stops the transaction.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "wsk_err.h"
#include "wsk_timing.h"

// The stopwatch "    To do SCCS gets:" (null until created) of the time spent queueing gets.
void wsk_gets_init_timing();
void wsk_gets_print_timing();
Wsk_timing *wsk_gets_timing();

class Wsk_get_queue {
public:
    static constexpr std::size_t max_running = 5;
    static constexpr std::size_t max_batch = 100;

    // PROGRAM: the get program's path; empty: looked up with wsk_find_executable on first use.
    explicit Wsk_get_queue(std::string program = {});
    ~Wsk_get_queue();
    Wsk_get_queue(const Wsk_get_queue &) = delete;
    Wsk_get_queue &operator=(const Wsk_get_queue &) = delete;

    // Queues the get of GFILE from SFILE (names as the working directory sees them); its
    // error goes to *ERR (which must live until finish). False when no get program could be
    // found (warning 2628 naming PATH, once): nothing is queued, then or later.
    bool add(const std::string &gfile, const std::string &sfile, Wsk_errp *err);
    int failures() const { return failures_; }
    // Process ids in the order the gets were started (for tests).
    const std::vector<pid_t> &started() const { return started_; }

private:
    friend void wsk_gets_finish(Wsk_get_queue &queue);
    struct Job {
        std::string gfile, sfile;
        Wsk_errp *err;
        std::string output;  // what its get printed, as its own run prints it
        bool done = false;
    };
    struct Closer {
        void operator()(FILE *f) const { std::fclose(f); }
    };
    // One get process: JOBS (indexes into jobs_) of the directory DIR ("" or ending in "/")
    // when BATCH, else a single file in its own form.
    struct Run {
        std::string dir;
        std::vector<std::size_t> jobs;
        bool batch = false;
        pid_t pid = -1;
        std::unique_ptr<FILE, Closer> output;
    };
    bool find_program();
    void close_batch();
    void start_pending();
    bool start(Run &run);
    void reap(bool block);
    void ended(std::size_t i, int status, bool waited);
    void single_ended(Run &run, const std::string &text, int status, bool waited);
    bool split_batch_output(const Run &run, const std::string &text);
    void redo_one_by_one(const Run &run);
    void print_done();
    void stop_all();

    std::string program_;
    bool looked_up_ = false;
    bool missing_ = false;
    std::vector<Job> jobs_;
    Run open_;  // the directory's files being gathered
    std::vector<Run> pending_, running_;
    std::size_t printed_ = 0;
    std::vector<pid_t> started_;
    int failures_ = 0;
};

// Starts what QUEUE holds pending and waits until every get has ended. A noted signal ends
// the running gets and returns.
void wsk_gets_finish(Wsk_get_queue &queue);
