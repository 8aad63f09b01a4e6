// tgidemo [-options OPTIONS]: a window that takes part in tool integration as "KTRX_Test".
// Prints "init RESULT", "window 0xID", "bus LINK" (what /proc shows for the bus descriptor,
// when connected) and "ready" (the broker then has its patterns); every notice its callback
// sees as "notice TYPE sender=S silent=N force=N tool=T files=A,B count=N". Standard input, a line
// at a time: "refs [NAME...]" sends AddToolDataRefs, "launch COMMAND" starts a tool of the
// tool box ("launched CODE"), "quit" takes the program's exit path ("exit path", Stopped,
// exit 0).
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Tgi.h"
#include "TgiToolbox.h"

namespace {

void on_notice(Tgi_notice_record *r)
{
    std::string files;
    for (const std::string &f : r->fileNames)
        files += (files.empty() ? "" : ",") + f;
    std::printf("notice %d sender=%s silent=%d force=%d tool=%s files=%s count=%d\n", r->type, r->sender.c_str(),
                r->silent, r->force, r->toolName.c_str(), files.c_str(), r->fileCount);
    std::fflush(stdout);
}

void exit_path()
{
    std::printf("exit path\n");
    std::fflush(stdout);
    Tgi_quit();
    std::exit(0);
}

void command(const std::string &line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "refs") {
        std::vector<std::string> names;
        for (std::string n; in >> n;)
            names.push_back(n);
        std::vector<char *> ptrs;
        for (std::string &n : names)
            ptrs.push_back(n.data());
        std::printf("refs %d\n", Tgi_send_add_tool_refs("KTRX_Test", ptrs.data(), int(ptrs.size())));
    } else if (word == "launch") {
        std::string rest;
        std::getline(in >> std::ws, rest);
        TGI_Tool tool;
        tool.putCommand(rest.c_str());
        std::printf("launched %d\n", tool.launchNew(nullptr, 0, nullptr));
    } else if (word == "quit") {
        exit_path();
    }
    std::fflush(stdout);
}

void stdin_readable(XtPointer, int *fd, XtInputId *id)
{
    static std::string pending;
    char buf[512];
    ssize_t n = read(*fd, buf, sizeof buf);
    if (n <= 0) {
        XtRemoveInput(*id);
        return;
    }
    pending.append(buf, std::size_t(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        command(line);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const char *options = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-options") == 0)
            options = argv[i + 1];
    XtAppContext app;
    Widget shell = XtOpenApplication(&app, "Tgidemo", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                     nullptr, 0);
    XtVaSetValues(shell, XtNwidth, 200, XtNheight, 100, XtNtitle, "tgidemo", nullptr);
    XtRealizeWidget(shell);
    Tgi_set_quit_proc(exit_path);
    int result = Tgi_motif_init("KTRX", "KTRX_Test", "2.0", "4.0", options, app, shell);
    Tgi_register_msg_callback(on_notice);
    std::printf("init %d\nwindow 0x%lx\n", result, XtWindow(shell));
    if (Tgi_record().connected) {
        char link[256] = "";
        std::string fd = "/proc/self/fd/" + std::to_string(tv_fd());
        ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
        std::printf("bus %s\n", n > 0 ? std::string(link, std::size_t(n)).c_str() : "?");
        // The broker answers after reading every frame sent before: the patterns are in place.
        tv_client_count();
    }
    std::printf("ready\n");
    std::fflush(stdout);
    XtAppAddInput(app, 0, reinterpret_cast<XtPointer>(XtInputReadMask), stdin_readable, nullptr);
    XtAppMainLoop(app);
}
