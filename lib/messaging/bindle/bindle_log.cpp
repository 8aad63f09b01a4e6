// Trace log state and the control file reader.
#include "bindle_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

// These handles are the on/off switches: null while the category is off, else the address of its
// entry, as log_enable and log_disable set them.
log_category *LogBindle;
log_category *LogBindleMsgBytes;
log_category *LogAuth;
log_category *LogSurSM;
log_category *LogSM;
int log_serial_bpt;

namespace {

// Constant-initialized, so the library's start-up may use it before any dynamic initializer.
log_category library_categories[] = {
    {"LogBindle", &LogBindle, 0},     {"LogBindleMsgBytes", &LogBindleMsgBytes, 0},
    {"LogAuth", &LogAuth, 0},         {"LogSurSM", &LogSurSM, 0},
    {"LogSM", &LogSM, 0},             {nullptr, nullptr, 0},
};

struct LogState {
    log_map *maps[LOG_MAX_MAPS];
    int nmaps;
    FILE *file;
    FILE *echo;
    // Echoing needs both this flag and a stream in echo; either alone prints nothing there.
    bool log_echoing;
    // Number of the next line that shows a serial; _log_print advances it.
    int serial;
    unsigned log_flags; // apply to every category
    int log_file_max;   // source names longer than this are shown by their tail
};
LogState state = {{}, 0, nullptr, nullptr, false, 0, 0, 10};

template <class F> void each_category(F f)
{
    for (int m = 0; m < state.nmaps; ++m)
        for (log_category *c = state.maps[m]->entries; c->name; ++c)
            f(*c);
}

log_category *find_category(const char *name)
{
    // Maps are searched in the order they were linked, and the first entry with the name wins.
    log_category *found = nullptr;
    each_category([&](log_category &c) {
        if (!found && std::strcmp(c.name, name) == 0)
            found = &c;
    });
    return found;
}

void all_off()
{
    // Clears the handles alone; the flags of each category survive and apply again when it is
    // enabled.
    each_category([](log_category &c) { *c.handle = nullptr; });
}

// The old file is removed and a new one made, never following a link nor reusing a file.
void open_log_file(const char *path)
{
    if (state.file) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    // An existing file would make O_EXCL fail, so the name is removed first; a failure to remove
    // it shows up in open.
    unlink(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        std::fprintf(stderr, "log_start(): couldn't open \"%s\" -- %s\n", path, std::strerror(errno));
        std::exit(1);
    }
    state.file = f;
}

template <class F> void to_streams(F f)
{
    if (state.file)
        f(state.file);
    if (state.log_echoing && state.echo)
        f(state.echo);
}

void finish_line(const char *fmt, va_list ap)
{
    to_streams([&](FILE *s) {
        va_list aq;
        // The callback can run for the file and again for the echo, and a va_list cannot be read
        // twice, so each run works on its own copy.
        va_copy(aq, ap);
        std::vfprintf(s, fmt, aq);
        va_end(aq);
        std::fputc('\n', s);
        std::fflush(s);
    });
}

void set_option_line(const char *path, char **words, int n)
{
    for (int i = 1; i < n; ++i) {
        if (std::strcmp(words[i], "-stdout") == 0) {
            state.echo = stdout;
            state.log_echoing = true;
        } else if (std::strcmp(words[i], "-file") == 0) {
            if (i + 1 >= n) {
                std::fprintf(stderr, "log_enable_from_file(\"%s\") option -file expects filename\n", path);
                continue;
            }
            open_log_file(words[++i]);
        } else {
            std::fprintf(stderr, "log_enable_from_file(\"%s\") bad option '%s'\n", path, words[i]);
        }
    }
}

void set_category_line(char **words, int n)
{
    unsigned set = 0, clear = 0;
    static const struct { const char *word; unsigned flag; } flag_words[] = {
        {"SERIAL", LOG_SERIAL}, {"TIMESTAMP", LOG_TIMESTAMP}, {"SRCLOC", LOG_SRCLOC}};
    for (int i = 1; i < n; ++i) {
        bool negate = words[i][0] == '-';
        const char *w = words[i] + (negate ? 1 : 0);
        // Words other than these three are ignored. "LogSM SERIAL -SRCLOC" turns LogSM on, sets
        // its serial flag and clears its source location flag.
        for (const auto &fw : flag_words)
            if (std::strcmp(w, fw.word) == 0)
                (negate ? clear : set) |= fw.flag;
    }
    log_enable(words[0], set, clear);
}

} // namespace

extern "C" {

// Does nothing itself; a debugger can stop here when the line numbered log_serial_bpt is due.
void log_serial_breakpoint(void) {}

void _log_link(log_map *map)
{
    if (!map || !map->cookie || std::strcmp(map->cookie, LOG_COOKIE) != 0) {
        std::fprintf(stderr, "_log_link(): bad map. no magic cookie\n");
        std::exit(1);
    }
    // A map linked a second time returns before the loop below, which would switch its enabled
    // categories off again.
    for (int m = 0; m < state.nmaps; ++m)
        if (state.maps[m] == map)
            return;
    if (state.nmaps == LOG_MAX_MAPS) {
        std::fprintf(stderr, "_log_link(): too many maps. limit is %d\n", LOG_MAX_MAPS);
        std::exit(1);
    }
    state.maps[state.nmaps++] = map;
    for (log_category *c = map->entries; c->name; ++c)
        *c->handle = nullptr;
}

// Writes the head of a line without ending it; _log_format adds the message and the newline. The
// category is dereferenced, so it must not be null.
void _log_print(log_category *cat, const char *file, int line)
{
    if (log_serial_bpt && log_serial_bpt == state.serial)
        log_serial_breakpoint();
    unsigned flags = cat->flags | state.log_flags;
    if (file && std::strlen(file) > static_cast<size_t>(state.log_file_max)) {
        size_t len = std::strlen(file);
        // With the limit at 10, "bindle_log.cpp" has 14 characters and loses the first 3, leaving
        // "dle_log.cpp".
        file += len > 11 ? len - 11 : 0;
    }
    to_streams([&](FILE *s) {
        if (flags & LOG_SERIAL)
            std::fprintf(s, "%.5d ", state.serial);
        std::fprintf(s, "%-11s", cat->name);
        if (flags & LOG_SRCLOC)
            std::fprintf(s, "\"%s\":%d ", file ? file : "", line);
        if (flags & LOG_TIMESTAMP)
            std::fprintf(s, "%s: ", log_timestamp());
    });
    // Advanced after the streams were written, so file and echo show the same number; lines
    // without a serial do not count.
    if (flags & LOG_SERIAL)
        ++state.serial;
}

void _log_format(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    finish_line(fmt, ap);
    va_end(ap);
}

void log_vprintf(const char *fmt, va_list ap) { finish_line(fmt, ap); }

void log_printf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    finish_line(fmt, ap);
    va_end(ap);
}

void log_start(const char *path, FILE *echo)
{
    // The first destination stays: a file or stream that the control file's options have set makes
    // this call do nothing.
    if (state.file || state.echo)
        return;
    if (path)
        open_log_file(path);
    if (echo)
        state.echo = echo;
}

void log_echo(int on) { state.log_echoing = on != 0; }

void log_finish(void)
{
    // Only the file is closed, since the echo stream was not opened here. Clearing both lets
    // log_start choose again.
    if (state.file)
        std::fclose(state.file);
    state.file = nullptr;
    state.echo = nullptr;
}

void log_enable(const char *name, unsigned set, unsigned clear)
{
    log_category *c = find_category(name);
    if (!c) {
        std::fprintf(stderr, "log_enable('%s') unrecognized category\n", name);
        return;
    }
    // A flag named in both set and clear ends up cleared.
    c->flags = (c->flags | set) & ~clear;
    *c->handle = c;
}

void log_disable(const char *name)
{
    log_category *c = find_category(name);
    if (!c) {
        std::fprintf(stderr, "log_disable('%s') unrecognized category\n", name);
        return;
    }
    *c->handle = nullptr;
}

int log_enable_from_file(const char *path)
{
    if (!path)
        return 0;
    // A null path has left everything as it was; from here on all categories are off, even when
    // the file cannot be opened.
    all_off();
    FILE *f = std::fopen(path, "r");
    if (!f)
        return 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (char *hash = std::strchr(line, '#'))
            *hash = '\0';
        // Large enough: fgets gives at most 255 characters, which hold at most 128 words of one
        // character with their separators, and the array has 128 places.
        char *words[sizeof line / 2];
        int n = 0;
        char *save = nullptr;
        for (char *w = strtok_r(line, " \t\n", &save); w; w = strtok_r(nullptr, " \t\n", &save))
            words[n++] = w;
        if (n == 0)
            continue;
        if (std::strcmp(words[0], "options") == 0)
            set_option_line(path, words, n);
        else
            set_category_line(words, n);
    }
    std::fclose(f);
    return 1;
}

// Prefix "TLBINDLE" reads TLBINDLE_LOG_INPUT, TLBINDLE_LOG_OUTPUT and TLBINDLE_LOG_STDOUT, and the
// first two override the arguments. The control file is read before log_start, so its -file or
// -stdout option takes precedence over the log file given here.
void log_init(const char *prefix, const char *control_file, const char *log_file)
{
    bool to_stdout = false;
    if (prefix) {
        char var[64];
        std::snprintf(var, sizeof var, "%-.16s_LOG_INPUT", prefix);
        if (const char *v = std::getenv(var))
            control_file = v;
        std::snprintf(var, sizeof var, "%-.16s_LOG_OUTPUT", prefix);
        if (const char *v = std::getenv(var))
            log_file = v;
        std::snprintf(var, sizeof var, "%-.16s_LOG_STDOUT", prefix);
        to_stdout = std::getenv(var) != nullptr;
    }
    log_enable_from_file(control_file);
    log_start(log_file, to_stdout ? stdout : nullptr);
    if (to_stdout)
        log_echo(1);
}

void log_dump(void)
{
    each_category([](log_category &c) {
        std::printf("category '%s' %s", c.name, *c.handle ? "on" : "off");
        static const char *const names[] = {" SERIAL", " TIMESTAMP", " SRCLOC"};
        for (unsigned bit = 0; bit < 32; ++bit) {
            unsigned v = 1u << bit;
            if (!(c.flags & v))
                continue;
            if (bit < 3)
                std::fputs(names[bit], stdout);
            else
                std::printf(" %x", v);
        }
        std::putchar('\n');
    });
    std::fflush(stdout);
}

const char *log_timestamp(void)
{
    static char text[32];
    std::time_t now = std::time(nullptr);
    char full[32];
    ctime_r(&now, full);
    // Of "Thu Jan  1 00:00:00 1970" the first 19 characters are kept, which drops the year and the
    // newline. The static buffer is overwritten by the next call.
    std::memcpy(text, full, 19);
    text[19] = '\0';
    return text;
}

void log_set_flags(unsigned flags) { state.log_flags = flags; }
unsigned log_get_flags(void) { return state.log_flags; }
void log_set_file_max(int n) { state.log_file_max = n; }

} // extern "C"

// The library's own map, linked by the library's start-up.
log_map bindle_log_map = {LOG_COOKIE, library_categories};
