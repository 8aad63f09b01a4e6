// Running the user's tools and the merges of resolve, each from an argument vector.
#pragma once
#include <string>
#include <vector>

#include "wsk_err.h"

// VALUE split at blanks and tabs into words.
std::vector<std::string> rs_split_words(const std::string &value);
// Runs ARGS with standard input and output as given (-1: inherited); *RC gets the exit status.
Wsk_errp rs_run(const std::vector<std::string> &args, int in_fd, int out_fd, int *rc);
// FIRST's standard output piped into SECOND; FIRST's exit statuses up to OK_RC are no error.
Wsk_errp rs_run_pipe(const std::vector<std::string> &first, const std::vector<std::string> &second, int ok_rc);

// The merge of the child's and parent's files without an ancestor: blocks of "<<<<<<<"
// lines mark every difference; the output is renamed over OUT. Prints the count warning.
Wsk_errp rs_two_way_merge(const std::string &child, const std::string &parent, const std::string &out);
// diff3_merge of the run directory on the three files; the merged text becomes MERGED and
// CHILD keeps its text.
Wsk_errp rs_three_way_merge(const std::string &run_dir, const std::string &child, const std::string &ancestor,
                            const std::string &parent, const std::string &merged);
// True when a line of PATH begins with "<<<<<<<".
bool rs_has_markers(const std::string &path);
// True when a line of PATH begins with the byte 1 or its last line has no newline.
bool rs_is_binary(const std::string &path);
// Copies FROM over TO through a temporary file beside TO.
Wsk_errp rs_copy_over(const std::string &from, const std::string &to);
