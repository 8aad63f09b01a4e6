// Coded errors and warnings. A function that can fail returns a Wsk_errp; null means success.
// The caller passes it up, prints it once, or drops it.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "wsk_err_codes.h"

#define WSK_PRINTF(f, a) __attribute__((format(printf, f, a)))

class Wsk_err {
public:
    Wsk_err();                           // room for 3072 bytes
    explicit Wsk_err(int expected_len);  // expected text length + base name + 102
    virtual ~Wsk_err() = default;

    Wsk_err *format_msg(int code, int syserr, const char *fmt, ...) WSK_PRINTF(4, 5);
    Wsk_err *vformat_msg(int code, int syserr, const char *fmt, va_list ap) WSK_PRINTF(4, 0);
    // Stores code and system error, writes the "cmd: " prefix; *text_start is where the text goes.
    void init(int code, int syserr, char **text_start);
    virtual void add_codes();
    void print();
    std::unique_ptr<Wsk_err> copy() const;

    int code() const { return code_; }
    int system_error() const { return syserr_; }
    const char *message() const { return msg_.data(); }
    bool printed() const { return printed_; }

protected:
    // Appends printf text to the message, cut to the buffer's capacity.
    void append(const char *fmt, ...) WSK_PRINTF(2, 3);
    FILE *output_;

private:
    int code_ = 0;
    int syserr_ = 0;
    std::vector<char> msg_;
    std::size_t len_ = 0;
    bool printed_ = false;
};

class Wsk_warning : public Wsk_err {
public:
    Wsk_warning();
    void add_codes() override;
};

using Wsk_errp = std::unique_ptr<Wsk_err>;

// Makes a formatted error: the usual way to fail.
Wsk_errp wsk_make_err(int code, int syserr, const char *fmt, ...) WSK_PRINTF(3, 4);
// ENOSPC, EDQUOT, EROFS: the file system takes no more writes, and trying again or waiting
// does not change that.
bool wsk_no_room(int syserr);
// Formats a warning, prints it on standard output, deletes it.
void wsk_issue_warning(int code, int syserr, const char *fmt, ...) WSK_PRINTF(3, 4);

// Output with result checks: null, or error 1001 naming FILENAME.
Wsk_errp fprintf_N_check(FILE *stream, const char *filename, const char *fmt, ...) WSK_PRINTF(3, 4);
Wsk_errp fputs_N_check(const char *text, FILE *stream, const char *filename);
Wsk_errp fclose_N_check(FILE *stream, const char *filename);
Wsk_errp fprintf_err_message(const char *filename);
Wsk_errp fprintf_close_err_message(const char *filename);
