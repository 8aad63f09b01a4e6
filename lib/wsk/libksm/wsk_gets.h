// Clear files brought up to date after a transaction changed their s-files: one background
// "get -s -G<clear> <s-file>" per file, at most five at a time, started in the order they
// were asked for. A failed get is kept in the slot its file gave and counted; it never stops
// the transaction.
#pragma once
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

    // PROGRAM: the get program's path; empty: looked up with wsk_find_executable on first use.
    explicit Wsk_get_queue(std::string program = {});
    ~Wsk_get_queue();
    Wsk_get_queue(const Wsk_get_queue &) = delete;
    Wsk_get_queue &operator=(const Wsk_get_queue &) = delete;

    // Queues the get of GFILE from SFILE (names as the working directory sees them); its
    // error goes to *ERR (which must live until finish). False when no get program could be
    // found (warning 2628 naming PATH, once): nothing is queued, then or later.
    bool add(const std::string &gfile, const std::string &sfile, Wsk_errp *err);
    // Starts what is pending and waits until every get has ended. A noted signal ends the
    // running gets and returns.
    void finish();

    int failures() const { return failures_; }
    // Process ids in the order the gets were started (for tests).
    const std::vector<pid_t> &started() const { return started_; }

private:
    struct Job {
        std::string gfile, sfile;
        Wsk_errp *err;
        pid_t pid = -1;
    };
    bool find_program();
    void start_pending();
    void reap(bool block);
    void ended(std::size_t i, int status, bool waited);
    void stop_all();

    std::string program_;
    bool looked_up_ = false;
    bool missing_ = false;
    std::vector<Job> pending_, running_;
    std::vector<pid_t> started_;
    int failures_ = 0;
};
