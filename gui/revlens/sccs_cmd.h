// One run of an SCCS command (or diff) for the history browser: an argument vector run without
// a shell, its standard output collected, its standard error kept when it failed.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// One word of a command: what the program receives and how the command line shows it.
struct Cmd_word {
    Cmd_word(const char *w) : arg(w), shown(w) {}
    Cmd_word(std::string w) : arg(w), shown(std::move(w)) {}
    Cmd_word(std::string a, std::string s) : arg(std::move(a)), shown(std::move(s)) {}
    std::string arg, shown;
};

class Sccs_cmd {
public:
    // WORDS[0] is the program, found like the SCCS commands (the suite, PATH, the configured
    // SCCS directory).
    explicit Sccs_cmd(std::vector<Cmd_word> words);
    // A record of an operation that ran nothing: status STATUS, ERRORS as its error text.
    static Sccs_cmd refused(std::vector<Cmd_word> words, std::string errors, int status = 1);
    // Makes this a record that ran nothing: the line as shown, ERRORS, STATUS.
    void refuse(std::string errors, int status = 1);
    // A command line run by /bin/sh -c (the user's history command, the changes test).
    static Sccs_cmd shell(const std::string &line);

    // Makes DIR the process's working directory and runs; -1 (nothing run) when it cannot.
    int execute(const std::string &dir);
    // Runs in the current directory; the wait status, or -2 when no child could be made.
    int execute();

    // Standard input from /dev/null (the default) or the descriptor; standard output
    // collected into results, or written to the descriptor OUTPUT_FD when it is not -1.
    int output_fd = -1;
    // The file-creation mask of the child; -1 for the user's mask.
    int umask = -1;
    // Shown after the words (a redirection the run makes itself: " < /dev/null").
    std::string shown_suffix;

    // After a run: the command line as shown followed by a newline.
    std::string cmd;
    std::string results;
    std::string errors;
    int ret_stat = 0;

    // Appends the record of a following command run for the same operation.
    void append(const Sccs_cmd &next);
    const std::vector<Cmd_word> &words() const { return words_; }

    // Writes the record to OUT for debugging: the line run (the words as shown before a run),
    // the subcommand (the second word), the arguments after it, output, errors and status.
    void print(std::FILE *out = stdout) const;

private:
    std::vector<Cmd_word> words_;
    std::string shown_line() const;
};
