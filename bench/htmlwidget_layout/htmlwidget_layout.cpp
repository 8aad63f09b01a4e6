// A generated 20 MB build log in the markup the build GUI makes (a bold command line, a pre
// block with "&lt;" escapes and a link per compiler message, "<p>" per line) is written to a
// temporary file; HTMLParse plus FormatAll on in-memory fonts is timed against reading the
// file into memory and counting its newlines. Prints seconds per MB of both and their ratio.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "html_layout_fixture.h"

namespace {

constexpr size_t target_bytes = 20u << 20;

std::string build_log()
{
    std::string log;
    for (int unit = 0; log.size() < target_bytes; ++unit) {
        const std::string file = "src/unit" + std::to_string(unit) + ".c";
        log += "<b>cc -O2 -Wall -c -o unit" + std::to_string(unit) + ".o " + file + "</b><p>\n<pre>\n";
        for (int line = 1; line <= 8; ++line) {
            const std::string where = file + ":" + std::to_string(line * 7) + ":5";
            log += "<a href=\"editor:" + where + ":warning:cast\">" + where +
                   ": warning: comparison of &lt;int&gt; with &lt;unsigned&gt;</a>\n"
                   "   if (count &lt; limit) {\n";
        }
        log += "</pre><p>make[1]: leaving directory 'src'<p>\n";
    }
    return log;
}

template <class F> double seconds(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main()
{
    const std::string log = build_log();
    const auto path = std::filesystem::temp_directory_path() / ("htmlwidget_layout." + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << log;
    const double mb = static_cast<double>(log.size()) / (1 << 20);

    size_t newlines = 0;
    const double read_s = seconds([&] {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (char c : bytes)
            newlines += c == '\n';
    });
    std::filesystem::remove(path);

    LayoutFixture f;
    int height = 0;
    const double layout_s = seconds([&] {
        int width = 800;
        height = f.layout(log, width);
    });
    std::printf("%.1f MB, %zu lines, document %d pixels high\n", mb, newlines, height);
    std::printf("read and count: %.4f s/MB\nparse and lay out: %.4f s/MB\nratio: %.1f\n", read_s / mb,
                layout_s / mb, layout_s / read_s);
    return 0;
}
