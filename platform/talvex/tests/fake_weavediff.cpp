// weavediff [OPTION...] -T PROCID: a stand-in merge tool for tests. It announces itself to
// PROCID, handles the merge tool's requests (logging each and answering it handled, or failed
// with the status the test set) and does what the test writes, a line at a time, into the
// FIFO $FAKE_WEAVEDIFF_DIR/ctl:
//   loaded             sends Loaded with the four names of the last Load or Load_RO
//   saved P C [TEXT]   writes TEXT (default "merged by weavediff") and a newline into the
//                      merged file (weavediff.out in the working directory when the Load
//                      named none), then sends Saved with the four names, P and C
//   quitted [SECONDS]  sends Quitted and ends, SECONDS later
//   fail OP STATUS     answers the requests of OP that follow failed with STATUS (0: handled)
//   exit               ends without a word
// Everything it does is appended to $FAKE_WEAVEDIFF_DIR/log, one JSON line each; the first
// records its arguments and working directory.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tv.h"
#include "tv_json.h"

namespace {

std::string dir, starter;
std::vector<std::string> names(4);  // ancestor, child, parent, merged of the last Load
std::vector<bool> null_names = {true, true, true, true};
std::map<std::string, int> failures;  // the status to answer an operation with

void log(const std::string &line)
{
    std::ofstream(dir + "/log", std::ios::app) << line << "\n";
}

[[noreturn]] void die(const std::string &what, int status)
{
    log("{\"event\": \"error\", \"what\": " + tv_json_string(what) + ", \"status\": " + std::to_string(status) + "}");
    std::exit(3);
}

Tv_message *notice(const char *op)
{
    Tv_message *m = tv_pnotice_create(TV_SESSION, op);
    tv_message_address_set(m, TV_HANDLER);
    tv_message_handler_set(m, starter.c_str());
    return m;
}

void add_names(Tv_message *m)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        tv_message_arg_add(m, TV_IN, "string", null_names[i] ? nullptr : names[i].c_str());
}

void send(Tv_message *m, const std::string &what)
{
    if (Tv_status st = tv_message_send(m))
        die(what, st);
    tv_message_destroy(m);
    log("{\"event\": \"sent\", \"what\": " + tv_json_string(what) + "}");
}

void remember_load(Tv_message *m)
{
    static const int positions[] = {2, 6, 7, 8};
    for (std::size_t i = 0; i < names.size(); ++i) {
        Tv_string v(tv_message_arg_val(m, positions[i]));
        null_names[i] = !v;
        names[i] = v ? v.get() : "";
    }
}

void on_request(Tv_message *m)
{
    log("{\"event\": \"request\", \"message\": " + tv_json_message(m) + "}");
    Tv_string op(tv_message_op(m));
    std::string name = op ? op.get() : "";
    if (name == "Morvane_Weavediff_Load" || name == "Morvane_Weavediff_Load_RO")
        remember_load(m);
    if (name == "Morvane_Weavediff_Version")
        tv_message_arg_val_set(m, 0, "weavediff (stand-in)");
    if (int status = failures[name])
        tv_message_fail(m, status);
    else
        tv_message_reply(m);
    tv_message_destroy(m);
    if (name == "Morvane_Weavediff_Quit")
        std::exit(0);
}

void on_command(const std::string &line)
{
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "loaded") {
        Tv_message *m = notice("Morvane_Weavediff_Loaded");
        add_names(m);
        send(m, line);
    } else if (cmd == "saved") {
        int parent = 0, child = 0;
        in >> parent >> child;
        std::string text;
        std::getline(in >> std::ws, text);
        const std::string merged = null_names[3] ? "weavediff.out" : names[3];
        std::ofstream(merged) << (text.empty() ? "merged by weavediff" : text) << "\n";
        Tv_message *m = notice("Morvane_Weavediff_Saved");
        add_names(m);
        tv_message_iarg_add(m, TV_IN, "integer", parent);
        tv_message_iarg_add(m, TV_IN, "integer", child);
        send(m, line);
    } else if (cmd == "quitted") {
        Tv_message *m = notice("Morvane_Weavediff_Quitted");
        tv_message_arg_add(m, TV_IN, "string", null_names[0] ? nullptr : names[0].c_str());
        tv_message_arg_add(m, TV_IN, "string", nullptr);
        for (std::size_t i = 1; i < names.size(); ++i)
            tv_message_arg_add(m, TV_IN, "string", names[i].c_str());
        send(m, line);
        unsigned seconds = 0;
        in >> seconds;
        sleep(seconds);
        std::exit(0);
    } else if (cmd == "fail") {
        std::string op;
        int status = 0;
        in >> op >> status;
        failures[op] = status;
        log("{\"event\": \"fail\", \"op\": " + tv_json_string(op) + ", \"status\": " + std::to_string(status) + "}");
    } else if (cmd == "exit") {
        log("{\"event\": \"exit\"}");
        std::exit(0);
    }
}

// Sockets the process got from its parent (the bus connection must not be one).
int inherited_sockets()
{
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        n += std::filesystem::read_symlink(e.path(), ec).string().compare(0, 7, "socket:") == 0;
    }
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *d = std::getenv("FAKE_WEAVEDIFF_DIR");
    int t = 1;
    while (t + 1 < argc && std::strcmp(argv[t], "-T") != 0)
        ++t;
    if (!d || t + 1 >= argc) {
        std::fprintf(stderr, "usage: FAKE_WEAVEDIFF_DIR=dir weavediff [option...] -T procid\n");
        return 2;
    }
    dir = d;
    starter = argv[t + 1];
    std::string args;
    for (int i = 0; i < argc; ++i)
        args += std::string(i ? ", " : "") + tv_json_string(argv[i]);
    int inherited = inherited_sockets();
    Tv_string procid(tv_open());
    if (!procid)
        die("tv_open", tv_pointer_error(nullptr));
    Tv_string session(tv_default_session());
    tv_session_join(session.get());
    Tv_pattern *p = tv_pattern_create();
    tv_pattern_category_set(p, TV_HANDLE);
    tv_pattern_scope_add(p, TV_SESSION);
    tv_pattern_class_add(p, TV_REQUEST);
    for (const char *op : {"Morvane_Weavediff_Load", "Morvane_Weavediff_Load_RO", "Morvane_Weavediff_Set_LFtr",
                           "Morvane_Weavediff_Unload", "Morvane_Weavediff_Save", "Morvane_Weavediff_Version",
                           "Morvane_Weavediff_Quit"})
        tv_pattern_op_add(p, op);
    if (Tv_status st = tv_pattern_register(p))
        die("tv_pattern_register", st);
    log("{\"event\": \"started\", \"argv\": [" + args + "], \"cwd\": " +
        tv_json_string(std::filesystem::current_path().string()) + ", \"procid\": " + tv_json_string(procid.get()) +
        ", \"pid\": " + std::to_string(getpid()) + ", \"inherited_sockets\": " + std::to_string(inherited) + "}");
    send(notice("Morvane_Weavediff_Started"), "started");
    int ctl = open((dir + "/ctl").c_str(), O_RDWR | O_CLOEXEC);
    if (ctl < 0)
        die("open ctl", 0);
    std::string pending;
    for (;;) {
        pollfd fds[] = {{tv_fd(), POLLIN, 0}, {ctl, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents) {
            Tv_message *m = tv_message_receive();
            if (!m && tv_pointer_error(m) != TV_OK)
                die("tv_message_receive", tv_pointer_error(m));
            if (m)
                on_request(m);
        }
        if (fds[1].revents & POLLIN) {
            char buf[512];
            ssize_t n = read(ctl, buf, sizeof buf);
            if (n > 0)
                pending.append(buf, std::size_t(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                on_command(line);
            }
        }
    }
}
