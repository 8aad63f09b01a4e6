// Helpers shared by the path modules.
#pragma once
#include <cstddef>
#include <string>

// Copies S into OUT when it fits in SIZE bytes (with the terminator); else OUT becomes "".
bool wsk_copy_out(const std::string &s, char *out, std::size_t size);
// getcwd; on ENOMEM wsk_new_handler runs first.
bool wsk_current_dir(std::string &dir);
