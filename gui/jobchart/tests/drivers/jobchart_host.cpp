// Test host of the jobs chart plug-in: loads the staged libJobloom.so.1 as the build GUI does,
// stacks SLOTS forms in its window (name "Jobchart Host") and runs one command a line from
// standard input (or the FIFO named by -commands) against the chart of a slot, answering each
// with one line on standard output:
//
//   jobchart_host PLUGIN [-slots N] [-commands FIFO] [Xt options]
//   new SLOT HOST...         a chart with one row per HOST           -> ok
//   destroy SLOT                                                     -> ok
//   start SLOT HOST TIME NAME  a job whose user data is NAME         -> row N
//   stop SLOT ROW STATUS | update SLOT T | elapsed SLOT T | viewable SLOT T
//   scroll SLOT T | units SLOT U | call SLOT NAME                    -> ok
//   callback SLOT on|off                                             -> ok
//   where SLOT WIDGET        root geometry of the chart's widget      -> at X Y W H, then ok
//
// The user callback prints "clicked NAME". "ready" follows the start-up.
#include <Xm/Form.h>
#include <Xm/Xm.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../plugin_loader.h"

namespace {
XtAppContext app;
Widget shell;
JobloomPlugin plugin;
std::vector<Widget> slots;
std::map<int, void *> charts;
std::deque<std::string> names;  // user data of the jobs: stable addresses
std::string pending;

void settle()
{
    Display *d = XtDisplay(shell);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int idle = 0;
    while (idle < 3 && std::chrono::steady_clock::now() < limit) {
        XSync(d, False);
        if (XtAppPending(app)) {
            XtAppProcessEvent(app, XtIMAll);
            idle = 0;
        } else {
            ++idle;
            usleep(10000);
        }
    }
}

void clicked(void *data)
{
    std::printf("clicked %s\n", static_cast<const char *>(data));
    std::fflush(stdout);
}

const char *keep(const std::string &name)
{
    names.push_back(name);
    return names.back().c_str();
}

std::string run(const std::string &line)
{
    std::istringstream in(line);
    std::string cmd;
    int slot = -1;
    in >> cmd >> slot;
    if (slot < 0 || slot >= static_cast<int>(slots.size()))
        return "error slot";
    void *chart = charts.count(slot) ? charts[slot] : nullptr;
    if (cmd == "new") {
        std::vector<std::string> hosts;
        for (std::string h; in >> h;)
            hosts.push_back(h);
        std::vector<char *> labels;
        for (auto &h : hosts)
            labels.push_back(h.data());
        charts[slot] = plugin.chartConstructor(slots[slot], labels.data(), static_cast<int>(labels.size()));
        return charts[slot] ? "ok" : "error chart";
    }
    if (cmd == "destroy") {
        plugin.chartDestructor(chart);
        charts.erase(slot);
        return "ok";
    }
    if (cmd == "start") {
        std::string host, name;
        float t = 0;
        in >> host >> t >> name;
        return "row " + std::to_string(plugin.startJobTracking(chart, host.data(), t,
                                                                const_cast<char *>(keep(name))));
    }
    if (cmd == "where") {
        std::string name;
        in >> name;
        Widget w = XtNameToWidget(slots[slot], ("*" + name).c_str());
        if (!w)
            return "error widget";
        Position x, y;
        Dimension width, height;
        XtTranslateCoords(w, 0, 0, &x, &y);
        XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
        std::ostringstream out;
        out << "at " << x << " " << y << " " << width << " " << height << "\nok";
        return out.str();
    }
    std::string arg;
    in >> arg;
    const float value = std::strtof(arg.c_str(), nullptr);
    if (cmd == "stop") {
        int status = 0;
        in >> status;
        plugin.stopJobTracking(chart, std::atoi(arg.c_str()), status);
    } else if (cmd == "update") {
        plugin.updateActiveJobs(chart, value);
    } else if (cmd == "elapsed") {
        plugin.setElapsedTime(chart, value);
    } else if (cmd == "viewable") {
        plugin.setViewableTime(chart, value);
    } else if (cmd == "scroll") {
        plugin.scrollToTime(chart, value);
    } else if (cmd == "units") {
        plugin.setTimeUnits(chart, std::atoi(arg.c_str()));
    } else if (cmd == "call") {
        plugin.callUserCallback(chart, const_cast<char *>(keep(arg)));
    } else if (cmd == "callback") {
        plugin.setUserCallback(chart, arg == "on" ? clicked : nullptr);
    } else {
        return "error command";
    }
    return "ok";
}

void readInput(XtPointer, int *fd, XtInputId *id)
{
    char buf[4096];
    const ssize_t n = read(*fd, buf, sizeof buf);
    if (n <= 0) {
        XtRemoveInput(*id);
        return;
    }
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        const std::string answer = run(line);
        settle();
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
}
}  // namespace

int main(int argc, char **argv)
{
    shell = XtVaOpenApplication(&app, "JobchartHost", nullptr, 0, &argc, argv, nullptr,
                                applicationShellWidgetClass, XmNtitle, "Jobchart Host", nullptr);
    if (argc < 2) {
        std::fprintf(stderr, "usage: jobchart_host PLUGIN [-slots N] [-commands FIFO]\n");
        return 2;
    }
    const std::string error = plugin.load(argv[1]);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int count = 1;
    int input = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "-slots") == 0) {
            count = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "-commands") == 0) {
            // Read and write, so the FIFO never reads as ended between two writers.
            input = open(argv[i + 1], O_RDWR);
            if (input < 0) {
                std::perror(argv[i + 1]);
                return 1;
            }
        }
    }
    Widget top = XtVaCreateManagedWidget("top", xmFormWidgetClass, shell, XmNwidth, 600, XmNheight, 340 * count,
                                         XmNfractionBase, count, nullptr);
    for (int i = 0; i < count; ++i)
        slots.push_back(XtVaCreateManagedWidget(("slot" + std::to_string(i)).c_str(), xmFormWidgetClass, top,
                                                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                                XmATTACH_FORM, XmNtopAttachment, XmATTACH_POSITION,
                                                XmNtopPosition, i, XmNbottomAttachment, XmATTACH_POSITION,
                                                XmNbottomPosition, i + 1, nullptr));
    XtRealizeWidget(shell);
    XtAppAddInput(app, input, reinterpret_cast<XtPointer>(XtInputReadMask), readInput, nullptr);
    settle();
    std::printf("ready\n");
    std::fflush(stdout);
    XtAppMainLoop(app);
}
