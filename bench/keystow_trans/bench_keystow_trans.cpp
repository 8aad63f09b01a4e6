// The output path of keystowtool's Transactions window. First, display-free: 10 MB of output
// made of per-file lines, summaries and metadata lines through the line buffer and the line
// counting, against splitting the same text at newlines. Then, with DISPLAY: a program
// printing 20,000 lines followed from an Xt timer into the Transaction Output window as the
// runner does (every pipe read to empty, lines assembled, counted, appended), against the
// same program's output copied to a file by cat. Prints both times and their ratios.
#include <Xm/Xm.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "timed_run.h"
#include "ks_trans_run.h"
#include "ks_trans_shell.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()> &f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string sample_output(std::size_t bytes)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) {
        switch (i % 4) {
        case 0: out += "create: src/module" + std::to_string(i) + "/file.c\n"; break;
        case 1: out += "update: include/header" + std::to_string(i) + ".h\n"; break;
        case 2: out += "update: Keystow_wsdata/nametable\n"; break;
        default: out += "Ferrying in contents changes: 1\n"; break;
        }
    }
    return out;
}

// False when the two ways count differently.
bool bench_counting()
{
    const std::string text = sample_output(10u << 20);
    std::size_t lines_split = 0;
    const double split = seconds([&] {
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            ++lines_split;
    });
    Ks_trans_counts counts;
    std::size_t lines = 0;
    const double assembled = seconds([&] {
        Ks_line_buffer buffer;
        auto sink = [&](const std::string &line) {
            ++lines;
            ks_ferryin_line(line, false, counts);
        };
        for (std::size_t at = 0; at < text.size(); at += 65536)
            buffer.feed(text.data() + at, std::min<std::size_t>(65536, text.size() - at), sink);
        buffer.flush(sink);
    });
    std::printf("10 MB, %zu lines: assembly and counting %.3f s, newline split %.3f s, ratio %.1f\n", lines,
                assembled, split, assembled / split);
    if (lines == lines_split)
        return true;
    std::printf("line counts differ: %zu against %zu\n", lines, lines_split);
    return false;
}

struct Follow {
    Ks_child child;
    Ks_line_buffer buffer;
    Ks_trans_counts counts;
    output_shell_c *out;
    XtAppContext app;
    bool done = false;
    int status = 0;
};

void tick(XtPointer data, XtIntervalId *)
{
    auto *f = static_cast<Follow *>(data);
    std::string chunk;
    const Ks_child::Read r = f->child.read_available(chunk);
    auto sink = [f](const std::string &line) {
        ks_ferryin_line(line, false, f->counts);
        f->out->update_output(line);
    };
    f->buffer.feed(chunk.data(), chunk.size(), sink);
    if (r == Ks_child::Read::end) {
        f->buffer.flush(sink);
        while (!f->child.reap(f->status))
            usleep(1000);
        f->done = true;
        return;
    }
    XtAppAddTimeOut(f->app, r == Ks_child::Read::more ? 0 : 100, tick, f);
}

// False when the program or its copy by cat fails.
bool bench_window(int argc, char **argv)
{
    XtAppContext app;
    Widget top = XtVaAppInitialize(&app, "XKeystowBench", nullptr, 0, &argc, argv, nullptr, nullptr);
    XtRealizeWidget(top);
    output_shell_c out(top);
    out.show();
    const std::string program = "i=0; while [ $i -lt 20000 ]; do echo \"update: src/dir/file$i.c\"; i=$((i+1)); done";
    Follow f;
    f.out = &out;
    f.app = app;
    const double window = seconds([&] {
        f.child.start({"/bin/sh", "-c", program});
        XtAppAddTimeOut(app, 0, tick, &f);
        while (!f.done)
            XtAppProcessEvent(app, XtIMAll);
    });
    const double copy = bench::timed_run({"/bin/sh", "-c", "(" + program + ") | cat > /dev/null"}, ".");
    if (f.status != 0 || copy < 0) {
        std::printf("20,000 lines: %s failed\n", f.status != 0 ? "the followed program" : "the copy by cat");
        return false;
    }
    std::printf("20,000 lines: output window %.3f s, cat %.3f s, ratio %.1f\n", window, copy, window / copy);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    bool counted = bench_counting();
    if (!std::getenv("DISPLAY")) {
        std::printf("no DISPLAY: the output window run is left out\n");
        return counted ? 0 : 1;
    }
    return bench_window(argc, argv) && counted ? 0 : 1;
}
