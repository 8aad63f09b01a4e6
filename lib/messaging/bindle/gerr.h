// The messaging library's error reporter: warnings through a callback, fatal errors and panics
// on standard error or, in a daemon, the system log.
#ifndef BINDLE_GERR_H
#define BINDLE_GERR_H

#include <cstdarg>

class GErr {
public:
    using Callback = void (*)(const char *text, void *client_data);
    // Where daemon-mode messages go; the default hands them to syslog as plain strings.
    using SyslogSink = void (*)(const char *text);

    static void isdaemon(const char *identity);
    static void init();
    static void out(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
    static void string_out(const char *text);
    [[noreturn]] static void exit(int code);
    [[noreturn]] static void fatal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
    [[noreturn]] static void vfatal(const char *fmt, va_list ap);
    [[noreturn]] static void panic(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
    static void warn(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
    static const char *sysmsg(int error_number = 0);
    static const char *hostmsg();
    static void set_cleanup_cb(Callback cb, void *client_data);
    static void set_warning_cb(Callback cb, void *client_data);
    static void set_syslog_sink(SyslogSink sink);

private:
    static void vout(const char *fmt, va_list ap);
};

#define BINDLE_ASSERT(e) \
    ((e) ? (void)0 : GErr::panic("assertion %s failed \"%s\":%d", #e, __FILE__, __LINE__))

#endif
