// Reading a directive's tokens: blanks are skipped, names are interned.
#pragma once
#include <string>

struct tk_token;

class Sh_cursor {
public:
    Sh_cursor(tk_token *first, int line);
    tk_token *peek() const;           // the next token that is not blank, null at the end
    tk_token *take();                 // the same, consumed
    bool take_if(unsigned short kind);
    // An integer, with an optional minus sign; false (nothing consumed) when there is none.
    bool integer(long &value);
    // The next token when it is an identifier (consumed), else null.
    tk_token *identifier();
    int line() const { return line_; }

private:
    tk_token *at_;
    int line_;
};

std::string sh_text(const tk_token *t);
const char *sh_intern(const tk_token *t);  // the identifier's interned name
