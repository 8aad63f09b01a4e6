// A generated 50,000-line make log (compile lines, compiler messages that become links,
// make's directory notes) goes through the build output 100 lines a read, as the window gets
// it: once with the view's update after every read (each update hands the widget the whole
// document), once without. Prints the time per line of the last stretch at 10,000, 25,000 and
// 50,000 lines for both, and their ratio. Needs DISPLAY.
#include <Xm/Form.h>
#include <Xm/Xm.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BuildOutputHTML.h"
#include "HREFResolver.h"
#include "HTMLView.h"

namespace {

constexpr int total_lines = 50000;
constexpr int lines_per_read = 100;
const int milestones[] = {10000, 25000, 50000};

std::vector<std::string> make_log()
{
    std::vector<std::string> log;
    for (int unit = 0; static_cast<int>(log.size()) < total_lines; ++unit) {
        const std::string file = "unit" + std::to_string(unit) + ".c";
        log.push_back("cc -O2 -Wall -c -o unit" + std::to_string(unit) + ".o " + file + "\n");
        for (int n = 1; n <= 3; ++n)
            log.push_back("\"" + file + "\", line " + std::to_string(n * 7) + ": warning: comparison\n");
        log.push_back("make[1]: Leaving directory '/src/lib'\n");
    }
    log.resize(total_lines);
    return log;
}

class Owner : public BuildOutputOwner {
public:
    void warn(const std::string &) override {}
    void bell(int) override {}
    std::string buildDirectory() override { return "/src"; }
};

// Seconds per line of each stretch up to the milestones.
std::vector<double> run(Widget form, const std::vector<std::string> &log, bool update)
{
    Owner owner;
    HREFResolver resolver;
    HTML view(form, &resolver, ".");
    BuildOutputHTML output(owner, view, resolver);
    output.appendText("<HTML><B>make</B><PRE>");
    std::vector<double> perLine;
    auto start = std::chrono::steady_clock::now();
    int from = 0;
    for (int i = 0; i < total_lines; ++i) {
        output.processLine(log[i]);
        if (update && (i + 1) % lines_per_read == 0)
            output.update();
        for (int m : milestones)
            if (i + 1 == m) {
                auto now = std::chrono::steady_clock::now();
                perLine.push_back(std::chrono::duration<double>(now - start).count() / (m - from));
                start = now;
                from = m;
            }
    }
    return perLine;
}

}  // namespace

int main(int argc, char **argv)
{
    XtAppContext app;
    Widget shell = XtVaAppInitialize(&app, "BuildscopeOutputBench", nullptr, 0, &argc, argv, nullptr, nullptr);
    if (!shell)
        return 1;
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, XmNwidth, 600, XmNheight, 400, nullptr);
    XtRealizeWidget(shell);
    const std::vector<std::string> log = make_log();
    const std::vector<double> with = run(form, log, true);
    const std::vector<double> without = run(form, log, false);
    std::printf("%8s %16s %16s %8s\n", "lines", "update s/line", "no update s/line", "ratio");
    for (size_t i = 0; i < with.size(); ++i)
        std::printf("%8d %16.3e %16.3e %8.1f\n", milestones[i], with[i], without[i], with[i] / without[i]);
    return 0;
}
