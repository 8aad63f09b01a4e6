// A reference-counted growable string (copies share their text until one of them changes)
// and `sub`, a view of part of one.
#pragma once
#include <iosfwd>

class dynstring {
public:
    dynstring();
    dynstring(const dynstring &other);
    dynstring(const char *text);
    dynstring(const char *text, int length);
    ~dynstring();

    dynstring &operator=(const char *text);
    dynstring &operator=(const dynstring &other);
    dynstring operator+(const dynstring &other) const;
    dynstring operator+(const char *text) const;
    dynstring &operator+=(const dynstring &other);
    dynstring &operator+=(const char *text);
    dynstring &operator+=(char c);
    // The byte at INDEX (the terminating NUL at the length); any other index prints
    // "index out of range" and ends the program with status 1.
    char operator[](int index) const;
    // A new heap copy of the text, null when empty.
    char *copy() const;
    int length() const;
    const char *text() const;  // null when empty

private:
    struct Rep;
    void release();
    void set(const char *text, int length);  // a fresh, unshared representation
    Rep *rep_;
};

std::ostream &operator<<(std::ostream &os, const dynstring &s);
// Reads one word, of any length.
std::istream &operator>>(std::istream &is, dynstring &s);

class sub {
public:
    sub(const dynstring *of, int start, int length) : of_(of), start_(start), length_(length) {}
    // A new heap copy of the viewed bytes, null when the length is 0.
    operator char *() const;
    friend std::ostream &operator<<(std::ostream &os, const sub &s);

private:
    const dynstring *of_;
    int start_, length_;
};
