/*
 * Formats text into new heap strings by way of one shared temporary file. mprintf, or stropen
 * followed by strclose, writes from the start of that file and reads back as many bytes as the
 * write position shows. Because the stream is shared, an mprintf between stropen and strclose
 * would overwrite the text being collected.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ut_support.h"

namespace {

FILE *string_file = nullptr;

FILE *open_string_file()
{
    if (!string_file) {
        string_file = tmpfileInTmp();
        if (!string_file) {
            std::perror("maybe_open_string_file");
            std::exit(1);
        }
    }
    std::rewind(string_file);
    return string_file;
}

char *flush_string_file()
{
    // The file is not truncated between uses, so the position marks the end of the new text:
    // "short" after a 502-byte text gives 5.
    long length = std::ftell(string_file);
    if (length < 0) {
        std::perror("flush_string_file failed [ftell]");
        std::exit(1);
    }
    char *text = static_cast<char *>(std::calloc(static_cast<std::size_t>(length) + 1, 1));
    std::rewind(string_file);
    if (!text || std::fread(text, 1, static_cast<std::size_t>(length), string_file) != static_cast<std::size_t>(length)) {
        std::perror("flush_string_file failed [fread]");
        std::exit(1);
    }
    return text;
}

}  // namespace

FILE *tmpfileInTmp()
{
    char name[] = "/tmp/utrowsXXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0) {
        ::unlink(name);
        // The umask can be read only by setting it, hence the immediate restore. A mask of 022
        // gives mode 0644.
        mode_t mask = ::umask(0777);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        if (FILE *f = ::fdopen(fd, "w+"))
            return f;
        ::close(fd);
    }
    return std::tmpfile();
}

char *mprintf(const char *format, ...)
{
    FILE *f = open_string_file();
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
    return flush_string_file();
}

FILE *stropen() { return open_string_file(); }

char *strclose() { return flush_string_file(); }
