/*
 * Keeps text in a heap Rep that several strings may point to, with a count of its holders. New
 * bytes are stored only by set(), which leaves a shared Rep to its other holders and starts a
 * fresh one, so copies do not see each other's changes. Appending first builds the joined text in
 * a std::string and then hands it to set(). A sub reads through operator[], so it shows the
 * string's text as it is at that moment.
 */
#include "dynstring.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

struct dynstring::Rep {
    char *text = nullptr;
    int count = 1;
    int length = 0;
};

dynstring::dynstring() : rep_(new Rep) {}

dynstring::dynstring(const dynstring &other) : rep_(other.rep_) { ++rep_->count; }

dynstring::dynstring(const char *text) : rep_(new Rep) { set(text, text ? static_cast<int>(std::strlen(text)) : 0); }

dynstring::dynstring(const char *text, int length) : rep_(new Rep) { set(text, length); }

dynstring::~dynstring() { release(); }

void dynstring::release()
{
    if (--rep_->count == 0) {
        std::free(rep_->text);
        delete rep_;
    }
    rep_ = nullptr;
}

void dynstring::set(const char *text, int length)
{
    // The other holders keep the old Rep. The count was above 1, so this drop cannot reach 0 and
    // there is nothing to free.
    if (rep_->count > 1) {
        --rep_->count;
        rep_ = new Rep;
    }
    // The old buffer goes before the new bytes are read, so text must not point into it; the
    // operators pass a std::string's buffer instead.
    std::free(rep_->text);
    rep_->text = nullptr;
    rep_->length = length > 0 ? length : 0;
    if (rep_->length > 0) {
        rep_->text = static_cast<char *>(std::malloc(static_cast<std::size_t>(rep_->length) + 1));
        std::memcpy(rep_->text, text, static_cast<std::size_t>(rep_->length));
        rep_->text[rep_->length] = '\0';
    }
}

dynstring &dynstring::operator=(const char *text)
{
    // The text may be this string's own: copy it first.
    std::string keep = text ? text : "";
    set(keep.c_str(), static_cast<int>(keep.size()));
    return *this;
}

dynstring &dynstring::operator=(const dynstring &other)
{
    // Equal pointers cover self-assignment and two strings that already share a Rep; the count is
    // right as it stands.
    if (rep_ != other.rep_) {
        ++other.rep_->count;
        release();
        rep_ = other.rep_;
    }
    return *this;
}

dynstring dynstring::operator+(const dynstring &other) const
{
    dynstring r(*this);
    r += other;
    return r;
}

dynstring dynstring::operator+(const char *text) const
{
    dynstring r(*this);
    r += text;
    return r;
}

dynstring &dynstring::operator+=(const dynstring &other) { return *this += other.text(); }

dynstring &dynstring::operator+=(const char *text)
{
    std::string joined = std::string(rep_->text ? rep_->text : "") + (text ? text : "");
    set(joined.c_str(), static_cast<int>(joined.size()));
    return *this;
}

dynstring &dynstring::operator+=(char c)
{
    const char text[2] = {c, '\0'};
    // The explicit length 1 makes even a NUL count as an appended byte.
    std::string joined = std::string(rep_->text ? rep_->text : "") + std::string(text, 1);
    set(joined.data(), static_cast<int>(joined.size()));
    return *this;
}

char dynstring::operator[](int index) const
{
    if (index < 0 || index > rep_->length) {
        std::cerr << "index out of range" << std::endl;
        std::exit(1);
    }
    return index == rep_->length || !rep_->text ? '\0' : rep_->text[index];
}

char *dynstring::copy() const { return rep_->text ? ::strdup(rep_->text) : nullptr; }

int dynstring::length() const { return rep_->length; }

const char *dynstring::text() const { return rep_->text; }

std::ostream &operator<<(std::ostream &os, const dynstring &s)
{
    return os << (s.text() ? s.text() : "") << " [" << s.length() << "]\n";
}

std::istream &operator>>(std::istream &is, dynstring &s)
{
    std::string word;
    // After a failed read s keeps its old text.
    if (is >> word)
        s = word.c_str();
    return is;
}

// The caller releases the result with free(). Start 2 and length 3 over abcdef give cde; a view
// reaching past the terminating NUL ends the program in operator[].
sub::operator char *() const
{
    if (length_ <= 0)
        return nullptr;
    char *out = static_cast<char *>(std::malloc(static_cast<std::size_t>(length_) + 1));
    for (int i = 0; i < length_; ++i)
        out[i] = (*of_)[start_ + i];
    out[length_] = '\0';
    return out;
}

std::ostream &operator<<(std::ostream &os, const sub &s)
{
    for (int i = 0; i < s.length_; ++i)
        os << (*s.of_)[s.start_ + i];
    return os;
}
