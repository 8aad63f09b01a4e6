/*
 * Turns the typed check-in text into the comment file and writes that file. lt_comment_file_text
 * prepares the string and lt_write_comment puts it on disk, reporting failure as a message, not an
 * exception.
 */
#include "lt_comment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "wsk_comment.h"

std::string lt_comment_file_text(const std::string &text)
{
    std::size_t quotes = 0;
    for (char c : text)
        quotes += c == '\'';
    // A quote grows from one character to four, so "it's" needs 7 characters plus the terminator,
    // and 9 are reserved.
    std::vector<char> quoted(quotes * 3 + text.size() + 2);
    wsk_quote_comment(text.c_str(), quoted.data(), static_cast<int>(quoted.size()));
    std::string out = quoted.data();
    if (out.empty() || out.back() != '\n')
        out += '\n';
    return out;
}

std::string lt_write_comment(const std::string &path, const std::string &contents)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    int error = f ? 0 : errno;
    if (f) {
        if (std::fwrite(contents.data(), 1, contents.size(), f) != contents.size() || std::fflush(f) != 0)
            error = errno;
        // An earlier write error is kept.
        if (std::fclose(f) != 0 && !error)
            error = errno;
    }
    if (!error)
        return {};
    char message[2048];
    std::snprintf(message, sizeof message, "Can't write the comment file \"%s\":\n%s", path.c_str(),
                  std::strerror(error));
    return message;
}
