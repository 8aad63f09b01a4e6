// The word expansion of the Find dialog's workspace text, without a shell.
#pragma once
#include <string>

// TEXT as one word: a leading "~" or "~user" becomes the home directory, "$NAME" and "${NAME}"
// the variable's value ("" when unset); nothing else is read (no command substitution, no
// globbing, no splitting). A "~user" or "${" that names nothing stays as written.
std::string expand_word(const std::string &text);
