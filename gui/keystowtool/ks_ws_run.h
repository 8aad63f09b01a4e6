// Running the workspace program for the configuring GUI's workspace commands: one argument
// vector (no shell), its standard output and error merged into one pipe, the wait status kept;
// and the readers that turn the output into the error text each command shows.
#pragma once
#include <string>
#include <vector>

// The error text of a command holds at most this many characters; output beyond is dropped.
constexpr std::string::size_type KS_ERROR_TEXT_MAX = 8191;
// Output is judged in pieces of at most this many characters; only a piece that ends a line
// ends with a newline.
constexpr std::string::size_type KS_PIECE_MAX = 1023;

struct Ks_ws_run {
    bool started = false;
    int wait_status = 0;
    std::vector<std::string> pieces;

    // Done only on exit 0 (a death by signal or a start failure is not).
    bool succeeded() const;
};

// The exit status of a command that ran; a death by signal counts as 128 and the signal.
int ks_exit_status(const Ks_ws_run &run);

// ARGV run with standard input from /dev/null.
Ks_ws_run ks_run_command(const std::vector<std::string> &argv);

// ks_run_command, the command line printed on standard error first, followed by TRAILER,
// when KEYSTOW_GUI_DEBUG is set.
Ks_ws_run ks_run_printed(const std::vector<std::string> &argv, const char *trailer = "\n");

// The command as a shell would read it: each word escaped, then " 2>&1" (debug lines and
// messages).
std::string ks_command_line(const std::vector<std::string> &argv);

// OUTPUT cut into pieces as the readers see them.
std::vector<std::string> ks_output_pieces(const std::string &output);

// Why RUN of COMMAND_LINE failed, empty when it succeeded: "Could not execute", the exit
// status, or the signal that ended it.
std::string ks_run_failure(const Ks_ws_run &run, const std::string &command_line);

// TEXT appended to ERROR up to KS_ERROR_TEXT_MAX characters.
void ks_append_error(std::string &error, const std::string &text);

// Delete's messages: the pieces that begin "workspace:", each followed by a newline.
std::string ks_delete_messages(const std::vector<std::string> &pieces);
// Move's and parent's messages: every piece followed by a newline.
std::string ks_all_messages(const std::vector<std::string> &pieces);
