// The listing of -S: the tokens pass 1 reads, printed back one statement per line.
#pragma once
#include <string>

// Applies the letters of -S (SENSE true) or +S; false for an unknown letter.
bool disassembly_options(bool sense, const std::string &letters);
// The listing goes to PATH, or to standard output when PATH is empty or cannot be opened.
void open_disfile(const std::string &path);
void close_disfile();

void put_to_disfile(int token, const std::string &text);  // called by the lexer for every token
void list_comment(const std::string &text);
void list_file_start(const std::string &name);
void add_line_to_disfile();  // at every end of line, ";" and label
void list_label();
