// Reading a directive's tokens through the lexer's directive token mode: each token has its
// parser token code (a keyword or a typedef name is no identifier), blanks are skipped.
#pragma once
#include <string>

struct tk_token;

class Sh_cursor {
public:
    Sh_cursor(tk_token *first, int line);  // starts the directive token mode on the list
    ~Sh_cursor();                          // and ends it
    Sh_cursor(const Sh_cursor &) = delete;
    Sh_cursor &operator=(const Sh_cursor &) = delete;

    int peek();          // the code of the next token, 0 at the end of the line
    tk_token *take();    // the next token, consumed; null at the end
    bool take_if(int code);
    // An integer, with an optional minus sign; false when there is none.
    bool integer(long &value);
    // The next token when it is an identifier (consumed), else null.
    tk_token *identifier();
    int line() const { return line_; }

private:
    void fetch();
    bool fetched_ = false;
    int code_ = 0;
    tk_token *token_ = nullptr;
    int line_;
};

std::string sh_text(const tk_token *t);
const char *sh_intern(const tk_token *t);  // the identifier's interned name
