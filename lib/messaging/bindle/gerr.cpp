/*
 * Formats the library's messages and sends them to the trace log and then to standard error or,
 * once isdaemon() has been called, to the syslog sink. All of it rests on one static state record
 * without a lock. out(), exit(), fatal() and panic() end in vout(), which opens the system log on
 * first use; warnings take a separate path to their callback.
 */
#include "gerr.h"

#include "bindle.h"
#include "bindle_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>

namespace {

// The text goes in as an argument, so a percent sign in it is not taken as a conversion.
void syslog_error(const char *text) { syslog(LOG_ERR, "%s", text); }

struct ReporterState {
    const char *identity; // set in daemon mode
    bool initialized;
    GErr::Callback cleanup_cb;
    void *cleanup_cd;
    GErr::Callback warning_cb;
    void *warning_cd;
    GErr::SyslogSink sink;
};
ReporterState state = {nullptr, false, nullptr, nullptr, nullptr, nullptr, syslog_error};

constexpr size_t max_message = 1023;

std::string vformat(const char *fmt, va_list ap)
{
    char buf[max_message + 1];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

std::string program_prefix()
{
    const char *prog = Bindle::bindle.prog_name();
    return prog ? std::string(prog) + ": " : std::string();
}

} // namespace

void GErr::isdaemon(const char *identity)
{
    // Only the pointer is kept, so the caller's string must stay valid as long as messages may be
    // written.
    state.identity = identity ? identity : "bindle";
    // Clearing the flag makes the next init() call openlog() with the new identity.
    state.initialized = false;
}

void GErr::init()
{
    if (state.initialized)
        return;
    state.initialized = true;
    if (state.identity)
        openlog(state.identity, LOG_PID | LOG_CONS, LOG_LOCAL0);
}

void GErr::vout(const char *fmt, va_list ap)
{
    init();
    // The limit covers prefix and text together: a prefix of 6 characters leaves 1017 for the
    // text. The newline for standard error is added after the cut and is not lost.
    std::string text = (program_prefix() + vformat(fmt, ap)).substr(0, max_message);
    BINDLE_TRACE(LogBindle, "%s", text.c_str());
    if (state.identity) {
        state.sink(text.c_str());
    } else {
        text += '\n';
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
}

void GErr::out(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vout(fmt, ap);
    va_end(ap);
}

void GErr::string_out(const char *text) { out("%s", text); }

// The message goes out before the cleanup callback runs, and the callback gets the same text.
// std::exit() then runs the atexit handlers and static destructors.
void GErr::exit(int code)
{
    char text[64];
    std::snprintf(text, sizeof text, "Exiting. exit code %d", code);
    string_out(text);
    if (state.cleanup_cb)
        state.cleanup_cb(text, state.cleanup_cd);
    std::exit(code);
}

void GErr::vfatal(const char *fmt, va_list ap)
{
    out("fatal error: %s", vformat(fmt, ap).c_str());
    // This is GErr::exit(), not the library function, so a fatal error also runs the cleanup
    // callback.
    exit(2);
}

void GErr::fatal(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfatal(fmt, ap);
}

void GErr::panic(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    out("panic: %s", text.c_str());
    // abort() ends the process without the cleanup callback or static destructors, unlike fatal().
    std::abort();
}

void GErr::warn(const char *fmt, ...)
{
    // Without a callback a warning is dropped entirely; it does not reach the trace log either.
    if (!state.warning_cb)
        return;
    const char *prog = Bindle::bindle.prog_name();
    std::string text = prog ? std::string(prog) + ": warning: " : std::string("warning: ");
    va_list ap;
    va_start(ap, fmt);
    text += vformat(fmt, ap);
    va_end(ap);
    state.warning_cb(text.c_str(), state.warning_cd);
}

// An argument of 0 means the current errno, so call it before anything else can change errno.
const char *GErr::sysmsg(int error_number) { return std::strerror(error_number ? error_number : errno); }

const char *GErr::hostmsg() { return "(unknown h_errno)"; }

void GErr::set_cleanup_cb(Callback cb, void *client_data)
{
    state.cleanup_cb = cb;
    state.cleanup_cd = client_data;
}

void GErr::set_warning_cb(Callback cb, void *client_data)
{
    state.warning_cb = cb;
    state.warning_cd = client_data;
}

void GErr::set_syslog_sink(SyslogSink sink) { state.sink = sink ? sink : syslog_error; }
