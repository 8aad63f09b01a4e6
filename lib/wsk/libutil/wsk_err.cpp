/*
 * Builds coded error and warning messages and wraps stdio calls so that their failures become such
 * errors. A message is made in one pass: the command prefix, the caller's text, then the codes,
 * which a warning words differently through the virtual add_codes. The text lives in a buffer of
 * fixed capacity and is cut to fit. Printing happens at most once per object.
 */
#include "wsk_err.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cmdname.h"
#include "libutil_cat.h"

namespace {
constexpr std::size_t default_capacity = 3072;

std::size_t sized_capacity(int expected_len)
{
    const char *base = wsk_get_base_cmdname();
    std::size_t extra = base ? std::strlen(base) : 0;
    // The 102 bytes leave room for the prefix's punctuation, the codes and the terminator. An
    // expected length of 100 with base name "prog" gives 206; a negative length counts as 0.
    return static_cast<std::size_t>(expected_len > 0 ? expected_len : 0) + extra + 102;
}
}

Wsk_err::Wsk_err() : output_(stderr), msg_(default_capacity, '\0') {}

Wsk_err::Wsk_err(int expected_len) : output_(stderr), msg_(sized_capacity(expected_len), '\0') {}

void Wsk_err::init(int code, int syserr, char **text_start)
{
    code_ = code;
    syserr_ = syserr;
    len_ = 0;
    msg_[0] = '\0';
    if (const char *base = wsk_get_base_cmdname())
        append("%s: ", base);
    if (text_start)
        *text_start = msg_.data() + len_;
}

void Wsk_err::append(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf returns the length it would have needed, so the sum is limited to what was stored:
    // with 10 bytes of room and a result of 25, len_ grows by 9 and stays on the terminator.
    std::size_t room = msg_.size() - len_;
    int n = std::vsnprintf(msg_.data() + len_, room, fmt, ap);
    va_end(ap);
    if (n > 0)
        len_ += std::min(static_cast<std::size_t>(n), room - 1);
}

Wsk_err *Wsk_err::format_msg(int code, int syserr, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vformat_msg(code, syserr, fmt, ap);
    va_end(ap);
    return this;
}

Wsk_err *Wsk_err::vformat_msg(int code, int syserr, const char *fmt, va_list ap)
{
    // A null format leaves the earlier message and codes untouched.
    if (!fmt)
        return this;
    init(code, syserr, nullptr);
    std::size_t room = msg_.size() - len_;
    int n = std::vsnprintf(msg_.data() + len_, room, fmt, ap);
    if (n > 0)
        len_ += std::min(static_cast<std::size_t>(n), room - 1);
    // A text cut to the capacity still ends with its codes: they are what a reader needs.
    const std::size_t capacity = msg_.size(), text_end = len_;
    // The extra 256 bytes let the codes be written in full behind the text. If the total is too
    // long, the codes are moved left over the end of the text: with capacity 3072, text cut to
    // 3071 and 20 bytes of codes, they go to offset 3051 and the message again ends at 3071.
    msg_.resize(capacity + 256);
    add_codes();
    if (len_ >= capacity) {
        // The codes are copied out first because their old and new places may overlap, which
        // memcpy does not allow.
        std::string codes(msg_.data() + text_end, len_ - text_end);
        std::size_t keep = capacity - 1 > codes.size() ? capacity - 1 - codes.size() : 0;
        codes.resize(std::min(codes.size(), capacity - 1));
        std::memcpy(msg_.data() + keep, codes.data(), codes.size());
        len_ = keep + codes.size();
        msg_[len_] = '\0';
    }
    msg_.resize(capacity);
    return this;
}

void Wsk_err::add_codes()
{
    append(libutil_text(UTIL_ERROR_CODE_SUFFIX), code_);
    if (syserr_ == 0)
        append("\n");
    else if (syserr_ > 0 && syserr_ <= EHWPOISON)  // the last error number the C library knows
        append(libutil_text(UTIL_SYSTEM_ERROR_SUFFIX), std::strerror(syserr_), syserr_);
    else
        append(libutil_text(UTIL_UNKNOWN_ERRNO_SUFFIX), syserr_);
}

void Wsk_err::print()
{
    if (printed_)
        return;
    // Standard output is flushed first so that what the program printed earlier appears before the
    // message.
    std::fflush(stdout);
    std::fprintf(output_, "%s", msg_.data());
    std::fflush(output_);
    printed_ = true;
}

std::unique_ptr<Wsk_err> Wsk_err::copy() const
{
    // The copy starts as not printed, so it can be printed even if the original already was.
    auto e = std::make_unique<Wsk_err>();
    e->code_ = code_;
    e->syserr_ = syserr_;
    e->msg_ = msg_;
    e->len_ = len_;
    return e;
}

Wsk_warning::Wsk_warning() { output_ = stdout; }

void Wsk_warning::add_codes() { append(libutil_text(UTIL_WARNING_CODE_SUFFIX), code()); }

Wsk_errp wsk_make_err(int code, int syserr, const char *fmt, ...)
{
    auto e = std::make_unique<Wsk_err>();
    va_list ap;
    va_start(ap, fmt);
    e->vformat_msg(code, syserr, fmt, ap);
    va_end(ap);
    return e;
}

void wsk_issue_warning(int code, int syserr, const char *fmt, ...)
{
    Wsk_warning w;
    va_list ap;
    va_start(ap, fmt);
    w.vformat_msg(code, syserr, fmt, ap);
    va_end(ap);
    w.print();
}

// Reads errno, so it has to be called straight after the failing operation, before another call
// can change it.
Wsk_errp fprintf_err_message(const char *filename)
{
    return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_WRITING_FAILED), filename);
}

bool wsk_no_room(int syserr)
{
    return syserr == ENOSPC || syserr == EDQUOT || syserr == EROFS;
}

Wsk_errp fprintf_close_err_message(const char *filename)
{
    return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_CLOSING_FAILED), filename);
}

Wsk_errp fprintf_N_check(FILE *stream, const char *filename, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = std::vfprintf(stream, fmt, ap);
    va_end(ap);
    if (n < 0)
        return fprintf_err_message(filename);
    return nullptr;
}

Wsk_errp fputs_N_check(const char *text, FILE *stream, const char *filename)
{
    if (std::fputs(text, stream) == EOF)
        return fprintf_err_message(filename);
    return nullptr;
}

Wsk_errp fclose_N_check(FILE *stream, const char *filename)
{
    // Buffered data may reach the file only here, so a full disk can first show up at the close.
    // The stream is gone even when this fails and must not be used again.
    if (std::fclose(stream) != 0)
        return fprintf_close_err_message(filename);
    return nullptr;
}
