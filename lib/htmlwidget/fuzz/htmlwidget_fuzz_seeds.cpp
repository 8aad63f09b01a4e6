// Writes the seed corpus of the fuzz target into the directory given: the parser's table
// documents, a slice of build output in the markup the build GUI makes, and XPM files.
#include <cstdio>
#include <fstream>
#include <string>

#include "html_parse_cases.h"
#include "html_xpm_cases.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int written = 0;
    auto seed = [&](const std::string &name, const std::string &bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        ++written;
    };
    for (const ParseCase &c : parse_cases())
        seed(c.name, c.document);
    seed("build_output",
         "<b>cc -c -o main.o main.c</b><p>\n<pre>\n"
         "<a href=\"editor:main.c:12:5:error:expected &lt;;&gt;\">main.c:12:5: error: "
         "expected &lt;;&gt; before &lt;return&gt;</a>\n"
         "   12 |     x = 1\n      |          ^\n"
         "<a href=\"editor:util.h:3:1:warning:unused\">util.h:3:1: warning: "
         "\xe2\x80\x98unused\xe2\x80\x99 defined but not used</a>\n"
         "</pre><p>make: *** [Makefile:4: main.o] Error 1<p>\n<hr>Failed<br>\n");
    seed("xpm1_icon", xpm1_icon);
    seed("xpm3_background", xpm3_background);
    seed("xpm3_truncated", std::string(xpm3_background).substr(0, 40));
    for (const XpmCase &c : broken_xpm1_cases())
        seed(std::string("xpm1_") + c.name, c.text);
    std::printf("%d seeds written\n", written);
    return 0;
}
