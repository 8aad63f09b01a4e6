/*
 * Reads a comment line by line from standard input, showing prompts only on a terminal, and
 * prepares comment text for use inside single quotes.
 */
#include "wsk_comment.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "libutil_cat.h"
#include "wsk_list.h"

void wsk_read_comment(Wsk_strlist *lines)
{
    bool tty = isatty(fileno(stdin));
    if (tty) {
        std::fputs(libutil_text(UTIL_COMMENT_PROMPT), stdout);
        std::fflush(stdout);
    }
    char buf[1024];
    while (true) {
        if (tty) {
            std::fputs("> ", stdout);
            std::fflush(stdout);
        }
        if (!std::fgets(buf, sizeof buf, stdin))
            break;
        std::size_t len = std::strlen(buf);
        if (len > 0 && buf[len - 1] == '\n')
            buf[--len] = '\0';
        if (len == 0 || std::strcmp(buf, ".") == 0)
            break;
        lines->add_copy(buf);
    }
    if (tty) {
        std::fputs("<\n", stdout);
        std::fflush(stdout);
    }
}

char *wsk_quote_comment(const char *comment, char *out, int size)
{
    if (size <= 0)
        return out;
    int n = 0;
    for (const char *p = comment; *p; ++p) {
        if (*p == '\'') {
            // An expanded quote takes 4 bytes and is written whole or not at all. Both limits stop
            // the text at size - 2 at the latest: with size 10, a quote at n = 4 still fits and
            // ends at 8, but at n = 5 the loop stops. The terminator always has room.
            if (size - n <= 5)
                break;
            std::memcpy(out + n, "'\\''", 4);
            n += 4;
        } else {
            if (n >= size - 2)
                break;
            out[n++] = *p;
        }
    }
    out[n] = '\0';
    return out;
}

int wsk_empty_line(const char *text)
{
    for (const char *p = text; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return 0;
    return 1;
}
