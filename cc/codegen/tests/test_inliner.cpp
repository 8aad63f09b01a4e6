// Inline-template files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "inliner.h"
#include "quarn.h"
#include "ysupport.h"

namespace {
// Writes TEXT to a fresh temporary file and returns its path; the caller removes the file.
std::string file_with(const std::string &text)
{
    // mkstemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char path[] = "/tmp/inlXXXXXX";
    int fd = mkstemp(path);
    FILE *f = fdopen(fd, "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
}

// A lookup gives an offset into the string pool, negative if there is no such template. The body
// is read from there up to its terminating NUL.
std::string body(const char *name)
{
    long at = yLookupTemplate(name);
    return at < 0 ? "(none)" : ystring_pool().c_str() + at;
}
}

// The directives may be indented, blanks around the comma are optional, the count may be
// hexadecimal or have a leading zero, and text after it is ignored. Lines outside a template are
// skipped, and the last .end needs no newline. Adding a file only registers it; the templates are
// there after yInlinerReadFiles.
TEST(Inliner, TemplatesOfTwoFiles)
{
    yRefreshQuarn();
    std::string a = file_with("ignored\n  .inline f,0x10\n\tmovl 4(%esp),%eax\n\n.end\n.inline f,2\nsecond\n.end\n");
    std::string b = file_with(".inline _g$1, 010 trailing\n  addl %eax,%eax\n.end");
    yInlinerAddFile(a);
    yInlinerAddFile(b);
    yInlinerReadFiles();
    EXPECT_EQ(body("f"), "\tmovl 4(%esp),%eax\n\n");  // the first definition wins
    EXPECT_EQ(body("_g$1"), "  addl %eax,%eax\n");
    EXPECT_EQ(body("h"), "(none)");
    yInlinerCleanup();
    EXPECT_EQ(body("f"), "(none)");
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST(InlinerDeath, Errors)
{
    const struct { const char *text, *message; } cases[] = {
        {".inline f 2\n.end\n", "',' expected"},
        {".inline 9f,2\n.end\n", "identifier expected"},
        {".inline\n", "identifier expected"},
        {".inline f,\n.end\n", "argument count expected"},
        {".inline f,1\n.inline g,1\n", "inline routines cannot be nested"},
        {".end\n", ".end without matching .inline"},
        {".inline f,1\nbody\n", ".inline without matching .end"},
    };
    // The body runs in a child process. If the reader accepts the text, the child exits with 0 and
    // the expectation of 1 fails.
    for (const auto &c : cases) {
        std::string path = file_with(c.text);
        EXPECT_EXIT(
            {
                yInlinerCleanup();
                yInlinerAddFile(path);
                yInlinerReadFiles();
                std::exit(0);
            },
            testing::ExitedWithCode(1), std::string("^") + c.message + "\n\n$")
            << c.text;
        // The parent removes the file, as the child has exited inside the reader.
        std::remove(path.c_str());
    }
    EXPECT_EXIT(
        {
            yInlinerAddFile("/nonexistent/x.il");
            yInlinerReadFiles();
        },
        testing::ExitedWithCode(1), "^cannot open inline file '/nonexistent/x.il'\n");
}
