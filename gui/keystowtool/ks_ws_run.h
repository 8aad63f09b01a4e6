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

// ARGV run with standard input from /dev/null.
Ks_ws_run ks_run_command(const std::vector<std::string> &argv);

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

// Create's reader: program messages (lines from one that begins "workspace" on) are kept,
// absolute paths (the workspaces made) are passed over, any other first line is unexpected.
class Ks_create_reader {
public:
    // False when PIECE is unexpected: reading stops and the text says why.
    bool add(const std::string &piece);
    const std::string &text() const { return text_; }
    bool unexpected() const { return unexpected_; }

private:
    std::string text_;
    bool take_all_ = false;
    bool unexpected_ = false;
};

// Create child's reader over both commands: a line that is not a program message adds a
// newline, so that any output counts as a failure.
class Ks_child_reader {
public:
    void add(const std::string &piece);
    const std::string &text() const { return text_; }

private:
    std::string text_;
    bool take_all_ = false;
};

// Delete's messages: the pieces that begin "workspace:", each followed by a newline.
std::string ks_delete_messages(const std::vector<std::string> &pieces);
// Move's and parent's messages: every piece followed by a newline.
std::string ks_all_messages(const std::vector<std::string> &pieces);

// What a parent command does, from whether the child has a parent and a new one is given.
enum Wsk_gui_reparent_op { WSK_REPARENT_NONE = 0, WSK_REPARENT_PARENT = 1, WSK_REPARENT_UNPARENT = 2,
                           WSK_REPARENT_REPARENT = 3 };
Wsk_gui_reparent_op determine_op(bool has_old_parent, bool has_new_parent);
