// The workspace history, "history" (version 1): append-only records.
//
// A transaction record opens with "COMMAND <arg> <arg> ... \n" and carries whatever the
// command reports (printf, comment blocks). It is gathered in a private file made with
// mkstemp beside the history and appended in one piece, under the history's lock, by done().
//
// A command record (Wsk_cmdlog) says where, by whom and when a command ran, between which
// workspaces and with which exit status; write_cmdlog appends it in one operation.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

#include "wsk_metadata.h"
#include "wsk_workspace.h"

class Wsk_md_history : public Wsk_metadata {
public:
    Wsk_md_history(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "history", 1) {}
    // Removes a record file that done() never consumed.
    ~Wsk_md_history() override;

    // The command's arguments, written into the COMMAND line by start.
    void set_args(int argc, char *const *argv);
    // Nothing for a preview; else makes the record file (removed from its directory at once:
    // it is reached by its descriptor) and writes the COMMAND line.
    // Errors 1001 (record file), write errors.
    Wsk_errp start(bool preview, Wsk_workspace *ws);
    // Into the record file when one is open.
    Wsk_errp printf(const char *fmt, ...) WSK_PRINTF(2, 3);
    void vprintf(const char *fmt, va_list ap) WSK_PRINTF(2, 0);
    // "BEGIN COMMENT\n", each line, "END COMMENT\n".
    Wsk_errp print_comment(const Wsk_strlist *lines);
    // Appends the record to the history and closes the record file; the append's error.
    Wsk_errp finish();
    // finish, printing its error.
    void done();
    // The history without its version line, on standard output. Error 1001 for a missing file.
    Wsk_errp print();

    const char *tmp_name() const { return tmp_name_.empty() ? nullptr : tmp_name_.c_str(); }

private:
    Wsk_errp append_record();

    std::string tmp_name_;
    FILE *tmp_stream = nullptr;
    int argc_ = 0;
    char *const *argv_ = nullptr;
};

// The history file written line by line for command records.
class Wsk_md_cmdlog : public Wsk_metadata {
public:
    Wsk_md_cmdlog(Wsk_workspace *ws, const char *md_dir) : Wsk_metadata(ws, md_dir, "history", 1) {}
};

class Wsk_cmdlog {
public:
    static constexpr int nslots = 10;
    // Fills CWD, RELEASE, HOST, USER, START and the bare workspace words. Without a current directory: message 78 and exit 1.
    Wsk_cmdlog(int argc, char *const *argv);
    // PARENT_WORKSPACE and CHILD_WORKSPACE; a null name leaves the word and its blank.
    void set_ws(const char *parent, const char *parent_net, const char *child, const char *child_net);
    // END and STATUS.
    void finish(int status);
    void delete_str();
    // The slots, "" when empty.
    const std::string &slot(int i) const { return slots_[i]; }

private:
    std::string slots_[nslots];
};

// "<asctime local> <zone>) (<asctime universal> GMT" for T, between the caller's parentheses.
std::string wsk_cmdlog_time(std::time_t t);
