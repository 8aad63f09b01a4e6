/*
 * Prints a progress line from a signal handler, so the program being timed needs no calls of its
 * own. Enabling copies the format, settles the interval and arms a one-shot alarm; each alarm adds
 * the interval to the elapsed seconds, writes the formatted minutes and arms the next. The
 * interval, elapsed time and message are shared between the handler and the enable and disable
 * calls, which therefore clear the message pointer before freeing it.
 */
#include "wsk_heartbeat.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "wsk_path_util.h"

namespace {
volatile int interval_s = -1;
volatile double elapsed_s = 0;
char *message = nullptr;  // owned; read by the handler

// Appends C to OUT while there is room (one byte stays for the terminator).
void put(char *out, int size, int &len, char c)
{
    if (len < size - 1)
        out[len] = c;
    // Counted even when C did not fit, so the final length tells the caller how much room the
    // whole text needs.
    ++len;
}

// Rounds by scaling to an integer: 2.25 with one decimal becomes 22.5 + 0.5 = 23, split into 2 and
// 3 and printed as "2.3".
void put_fixed(char *out, int size, int &len, double value, int prec, int width, bool left, bool zero)
{
    if (prec > 9)
        prec = 9;
    char digits[64];
    int n = 0;
    bool neg = value < 0;
    if (neg)
        value = -value;
    unsigned long long scale = 1;
    for (int i = 0; i < prec; ++i)
        scale *= 10;
    if (value > 1e15)
        value = 1e15;
    unsigned long long scaled = static_cast<unsigned long long>(value * scale + 0.5);
    unsigned long long ip = scaled / scale, fp = scaled % scale;
    // Built backwards: fraction, point, integer part.
    for (int i = 0; i < prec; ++i) {
        digits[n++] = static_cast<char>('0' + fp % 10);
        fp /= 10;
    }
    if (prec > 0)
        digits[n++] = '.';
    do {
        digits[n++] = static_cast<char>('0' + ip % 10);
        ip /= 10;
    } while (ip);
    int total = n + (neg ? 1 : 0);
    int pad = width > total ? width - total : 0;
    if (!left && !zero)
        for (; pad > 0; --pad)
            put(out, size, len, ' ');
    if (neg)
        put(out, size, len, '-');
    // Zeros go between sign and digits: -1.5 with width 6 and one decimal gives "-001.5".
    if (!left && zero)
        for (; pad > 0; --pad)
            put(out, size, len, '0');
    while (n > 0)
        put(out, size, len, digits[--n]);
    // Padding is left over here only for left alignment; the loops above have used it up
    // otherwise.
    for (; pad > 0; --pad)
        put(out, size, len, ' ');
}

void heartbeat_handler(int)
{
    // The write below may change errno, which the interrupted code may be about to read.
    int saved_errno = errno;
    int iv = interval_s;
    elapsed_s = elapsed_s + iv;
    if (message) {
        char line[1024];
        int n = wsk_heartbeat_format(line, sizeof line, message, elapsed_s / 60.0);
        // The formatted length may exceed the buffer; only the bytes really stored are written.
        int len = n < static_cast<int>(sizeof line) ? n : static_cast<int>(sizeof line) - 1;
        if (len > 0)
            wsk_write_fully(STDOUT_FILENO, line, static_cast<std::size_t>(len));
    }
    // An alarm fires once, so each tick must arm the next.
    if (iv > 0)
        ::alarm(static_cast<unsigned>(iv));
    errno = saved_errno;
}
}

int wsk_heartbeat_format(char *out, int size, const char *format, double value)
{
    int len = 0;
    bool used = false;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            put(out, size, len, *p);
            continue;
        }
        const char *start = p++;
        if (*p == '%') {
            put(out, size, len, '%');
            continue;
        }
        bool left = false, zero = false;
        for (; *p && std::strchr("-+ #0", *p); ++p) {
            if (*p == '-')
                left = true;
            if (*p == '0')
                zero = true;
        }
        int width = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            width = width * 10 + (*p - '0');
        int prec = 6;
        if (*p == '.') {
            prec = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                prec = prec * 10 + (*p - '0');
        }
        while (*p == 'l' || *p == 'L')
            ++p;
        // VALUE serves the first floating conversion only, and e and g print in fixed notation
        // too.
        if (*p && std::strchr("fFgGeE", *p) && !used) {
            put_fixed(out, size, len, value, prec, width, left, zero);
            used = true;
            continue;
        }
        // Anything else is copied as it stands.
        for (const char *q = start; q <= p && *q; ++q)
            put(out, size, len, *q);
        // The format ended inside a conversion; the loop's increment would step past the
        // terminator.
        if (!*p)
            break;
    }
    if (size > 0)
        out[len < size ? len : size - 1] = '\0';
    return len;
}

void wsk_heartbeat_enable(int interval, const char *env_var, const char *format)
{
    if (interval_s > 0)
        wsk_heartbeat_disable();
    elapsed_s = 0;
    interval_s = -1;
    char *old = message;
    message = nullptr;
    std::free(old);
    if (format) {
        std::size_t n = std::strlen(format);
        message = static_cast<char *>(std::malloc(n + 1));
        if (message)
            std::memcpy(message, format, n + 1);
    }
    if (!env_var)
        return;
    int iv = interval;
    // A value of 0, or text without a leading number, turns the alarm off; -5 falls back to
    // INTERVAL.
    if (const char *v = std::getenv(env_var)) {
        iv = std::atoi(v);
        if (iv < 0)
            iv = interval;
    }
    interval_s = iv;
    if (iv <= 0)
        return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = heartbeat_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGALRM, &sa, nullptr);
    ::alarm(static_cast<unsigned>(iv));
}

void wsk_heartbeat_disable()
{
    ::alarm(0);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    // Ignored rather than reset to the default action, which would end the process on a late
    // alarm.
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, nullptr);
    char *m = message;
    message = nullptr;
    std::free(m);
    interval_s = -1;
}
