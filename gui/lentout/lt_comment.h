// The comment file of the check-in dialog: the typed text made safe between single quotes.
#pragma once
#include <string>

// TEXT with every ' written as '\'' and ending in a newline (one is added when missing; an
// empty text is a newline alone).
std::string lt_comment_file_text(const std::string &text);
// Creates or truncates PATH (the file-creation mask applies) and writes CONTENTS in one piece.
// Empty on success, else the message naming the file and the system error.
std::string lt_write_comment(const std::string &path, const std::string &contents);
