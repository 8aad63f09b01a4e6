// Helpers shared by the library's modules.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Copies S into OUT when it fits in SIZE bytes (with the terminator); else OUT becomes "".
bool wsk_copy_out(const std::string &s, char *out, std::size_t size);
// getcwd; on ENOMEM wsk_new_handler runs first.
bool wsk_current_dir(std::string &dir);
// The elements of the colon-separated LIST, empty ones included ("" is one empty element).
std::vector<std::string> wsk_colon_list(const std::string &list);
// Writes the N bytes at P on FD, again after a signal, until done or an error: whether all were
// written. Only write(2): safe in a signal handler or a forked child.
bool wsk_write_fully(int fd, const char *p, std::size_t n);
