// Trace log: named categories switched on by a control file, with serial numbers, time stamps
// and source positions. Plain functions, usable from C.
#ifndef BINDLE_LOG_H
#define BINDLE_LOG_H

#include <stdarg.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { LOG_SERIAL = 1, LOG_TIMESTAMP = 2, LOG_SRCLOC = 4 };

// One category: its handle is NULL while the category is off and points to the entry while on.
typedef struct log_category {
    const char *name;
    struct log_category **handle;
    unsigned flags;
} log_category;

// A map of categories: the cookie "log_cookie", then entries ending with an empty one.
typedef struct log_map {
    const char *cookie;
    log_category *entries;
} log_map;

#define LOG_COOKIE "log_cookie"
enum { LOG_MAX_MAPS = 10 };

extern log_category *LogBindle;
extern log_category *LogBindleMsgBytes;
extern log_category *LogAuth;
extern log_category *LogSurSM;
extern log_category *LogSM;

void _log_link(log_map *map);
void _log_print(log_category *cat, const char *file, int line);
void _log_format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void log_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void log_vprintf(const char *fmt, va_list ap);
void log_start(const char *path, FILE *echo);
void log_echo(int on);
void log_finish(void);
void log_enable(const char *name, unsigned set, unsigned clear);
void log_disable(const char *name);
int log_enable_from_file(const char *path);
void log_init(const char *prefix, const char *control_file, const char *log_file);
void log_dump(void);
const char *log_timestamp(void);
void log_set_flags(unsigned flags);
unsigned log_get_flags(void);
void log_set_file_max(int n);
// Serial number at which log_serial_breakpoint (an empty function for a debugger) is called.
extern int log_serial_bpt;
void log_serial_breakpoint(void);

#ifdef __cplusplus
}
#endif

// A trace line in a category, tested before anything is formatted.
#define BINDLE_TRACE(cat, ...)                    \
    do {                                          \
        if (cat) {                                \
            _log_print((cat), __FILE__, __LINE__); \
            _log_format(__VA_ARGS__);             \
        }                                         \
    } while (0)

#endif
