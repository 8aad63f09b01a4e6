// Drives proxies, services and children for the black-box tests; prints what it sees, the
// library's warnings as "warning: TEXT". Steps run in order:
//   bindle_client [-r PROGRAM] STEP ...
//   -r PROGRAM            the run directory is PROGRAM's (as wsk_find_run_dir_init finds it)
//   -w PROGRAM            the start-up of the code-management programs (wsk_init): mask 0 here
//   connect NAME          a plain proxy of NAME: "connect 1" or "connect 0 <failure>"
//   auto NAME EXE [ARG..] an auto-starting proxy (argv {EXE, ARG..}, this environment); "--" ends
//   async NAME EXE [ARG..] the same, asynchronous: runs until the answer arrives
//   raw TEXT              a "RAW_SYNC" round trip on the last proxy: "raw 1" or "raw 0"
//   at ADDRESS            a plain proxy connects to the address (the handshake only)
//   call NAME [T:V ..] ;  NAME reply-required on the last proxy, with fields of type T (s string,
//                         z null string, i int, b byte, h short, H unsigned short): "call OK NAME INT"
//   tell NAME [T:V ..] ;  the same one-way
//   expect NAME           waits (10 s at most) for a notice NAME: "got NAME INT"
//   sm-dump | sm-halt     the manager's dump ("dump N M") or synchronous halt ("halt 1")
//   serve NAME            a service registering NAME; answers "RAW_SYNC", never "SLOW"; runs
//                         until it is killed or gets "SHUTDOWN"
//   child MODE            a child-mode proxy and a forked child: dgram, stream, early (announced
//                         before connect), exit3, oldform (two proxies waiting), async (two
//                         asynchronous proxies, each told of its own child)
//   rseeksm HOST          "rseeksm 1 <address>" or "rseeksm 0"
#include "bindle.h"
#include "pending_slave.h"
#include "service.h"
#include "surrogate_sm.h"
#include "wsk_startup.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The library's text without the program's prefix.
void print_warning(const char *text, void *)
{
    const char *prefix = std::strstr(text, "warning: ");
    std::printf("warning: %s\n", prefix ? prefix + std::strlen("warning: ") : text);
}

class Proxy : public Surrogate {
public:
    Proxy(Notifier *notifier, unsigned flags, std::string name)
        : Surrogate(notifier, flags), name_(std::move(name))
    {
    }
    const char *svc_name() override { return name_.c_str(); }
    int protocol_version() override { return 1; }
    void svc_available(bool success) override
    {
        answered = true;
        std::printf("available %d\n", success);
    }
    void rude_disconnect() override { std::printf("rude disconnect\n"); }
    bool answered = false;

private:
    std::string name_;
};

void report(Surrogate &proxy, bool ok)
{
    if (ok)
        std::printf("connect 1\n");
    else
        std::printf("connect 0 %s\n", proxy.connect_fail_str());
}

// Appends fields "T:V" up to ";".
void add_fields(MsgSnd &msg, int argc, char **argv, int &i)
{
    while (i + 1 < argc && std::strcmp(argv[i + 1], ";") != 0) {
        std::string field = argv[++i];
        std::string value = field.size() > 2 ? field.substr(2) : "";
        switch (field[0]) {
        case 's':
            msg.p_zstr(value.c_str());
            break;
        case 'z':
            msg.p_zstr(nullptr);
            break;
        case 'i':
            msg.p_int(std::stoi(value));
            break;
        case 'b':
            msg.p_uchar(static_cast<unsigned char>(std::stoi(value)));
            break;
        case 'h':
            msg.p_short(static_cast<short>(std::stoi(value)));
            break;
        case 'H':
            msg.p_ushort(static_cast<unsigned short>(std::stoi(value)));
            break;
        }
    }
    ++i;
}

void forward_environment(Surrogate &proxy)
{
    for (char **e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq != std::string::npos)
            proxy.auto_start_env(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1);
    }
}

class EchoService : public Service {
public:
    using Service::Service;
    void client_setup(ServiceClient &c) override
    {
        c.decoder_register("SLOW", [](MsgRcv *m) { m->reply_deferred(true); });
        c.decoder_register("SHUTDOWN", [this](MsgRcv *) { stopping = true; });
    }
    void client_gone(ServiceClient &) override { stopping = stopping || stop_when_alone; }
    // Runs until "SHUTDOWN"; the socket file goes with the service.
    void serve()
    {
        while (!stopping && notifier()->dispatch(nullptr)) {
        }
    }
    bool stopping = false;
    bool stop_when_alone = false;
};

// The child of child mode: a service that announces itself to its parent.
void serve_child(pid_t parent, const std::string &mode)
{
    // A parent that ends (the fatal old-form case) takes the child along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    NotifierPoll notifier;
    EchoService service(&notifier, "child", 1);
    service.stop_when_alone = true;
    if (!service.listen())
        _exit(1);
    if (mode == "oldform") {
        NetAddrUnix to(Bindle::bindle.base(), PendingSlave::socket_name("parent", parent).c_str());
        auto transport = Transport_make(nullptr, false, to, true);
        auto port = transport->Port_new();
        port->cl_snd(service.address().str(), std::strlen(service.address().str()) + 1, to);
    } else {
        service.announce_to_parent(parent, mode == "stream");
    }
    alarm(10);
    service.serve();
}

void child_mode(const std::string &mode)
{
    NotifierPoll notifier;
    bool async = mode == "async";
    unsigned flags = Surrogate_CONNECT_CHILD | (async ? unsigned(Surrogate_CONNECT_ASYNC) : 0u);
    std::vector<std::unique_ptr<Proxy>> proxies;
    proxies.push_back(std::make_unique<Proxy>(&notifier, flags, "child"));
    if (mode == "oldform" || async)
        proxies.push_back(std::make_unique<Proxy>(&notifier, flags, "child"));
    pid_t parent = getpid();
    std::vector<pid_t> children;
    for (size_t n = 0; n < (async ? proxies.size() : 1); ++n) {
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            if (mode != "exit3")
                serve_child(parent, mode == "async" ? (n ? "stream" : "dgram") : mode);
            _exit(mode == "exit3" ? 3 : 0);
        }
        children.push_back(pid);
    }
    if (mode == "early")
        sleep(1);
    for (size_t n = 0; n < children.size(); ++n)
        report(*proxies[n], proxies[n]->connect(children[n], nullptr));
    alarm(10);
    for (auto &proxy : proxies)
        while (async && !proxy->answered && notifier.dispatch(nullptr)) {
        }
    alarm(0);
    for (size_t n = 0; n < children.size(); ++n) {
        Proxy &proxy = *proxies[n];
        if (proxy.connected()) {
            std::printf("raw %d\n", proxy.raw_snd_sync("child"));
            proxy.disconnect();
        } else {
            kill(children[n], SIGTERM);
        }
        waitpid(children[n], nullptr, 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Bindle::bindle.set_warning_cb(print_warning, nullptr);
    NotifierPoll notifier;
    std::unique_ptr<Proxy> proxy;
    for (int i = 1; i < argc; ++i) {
        std::string step = argv[i];
        auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : ""; };
        if (step == "-r") {
            wsk_find_run_dir_init(next());
        } else if (step == "-w") {
            wsk_init(next());
        } else if (step == "connect") {
            proxy = std::make_unique<Proxy>(&notifier, 0, next());
            report(*proxy, proxy->connect(0, proxy->svc_name()));
        } else if (step == "auto" || step == "async") {
            bool async = step == "async";
            proxy = std::make_unique<Proxy>(&notifier, Surrogate_AUTO_START | (async ? unsigned(Surrogate_CONNECT_ASYNC) : 0u),
                                            next());
            std::vector<std::string> args{next()};
            while (i + 1 < argc && std::strcmp(argv[i + 1], "--") != 0)
                args.push_back(next());
            next();
            proxy->auto_start_executable(args[0].c_str());
            proxy->auto_start_argv(args);
            forward_environment(*proxy);
            bool ok = proxy->connect(0, proxy->svc_name());
            report(*proxy, ok);
            while (async && ok && !proxy->answered && notifier.dispatch(nullptr)) {
            }
        } else if (step == "raw") {
            std::printf("raw %d\n", proxy && proxy->raw_snd_sync(next()));
        } else if (step == "at") {
            proxy = std::make_unique<Proxy>(&notifier, 0, "at");
            NetAddr where;
            where.parse(next());
            report(*proxy, proxy->connect(where));
        } else if (step == "call" || step == "tell") {
            MsgSnd request(proxy.get(), next());
            add_fields(request, argc, argv, i);
            if (step == "tell") {
                proxy->send(request);
                continue;
            }
            MsgRcv reply;
            bool ok = proxy->send_receive(request, reply);
            int value = 0;
            reply.p_int(value);
            std::printf("call %d %s %d\n", ok, reply.name() ? reply.name() : "<null>", value);
        } else if (step == "expect") {
            std::string name = next();
            bool seen = false;
            proxy->decoder_register(name.c_str(), [&](MsgRcv *m) {
                int value = 0;
                m->p_int(value);
                m->ignore_rest();
                std::printf("got %s %d\n", name.c_str(), value);
                seen = true;
            });
            alarm(10);
            while (!seen && proxy->connected() && notifier.dispatch(nullptr)) {
            }
            alarm(0);
        } else if (step == "sm-dump" || step == "sm-halt") {
            struct Dumper : SurrogateSM {
                Dumper() : SurrogateSM(nullptr, 0) {}
                void dump(const SmDump &d) override
                {
                    std::printf("dump %zu %zu\n", d.clients.size(), d.services.size());
                    for (const ClientInfo &s : d.services)
                        std::printf("service %s %s %d\n", s.name.value_or("").c_str(), s.address.str(), s.pid);
                }
            } sm;
            if (!sm.connect()) {
                std::printf("sm 0 %s\n", sm.connect_fail_str());
                continue;
            }
            if (step == "sm-halt") {
                std::printf("halt %d\n", sm.synchronous_halt());
                continue;
            }
            sm.SurrogateSM::dump();
            MsgRcv answer;
            if (sm.receive(answer))
                sm.handle_message_help(sm.auth_style(), answer);
            sm.disconnect();
        } else if (step == "serve") {
            EchoService service(&notifier, next(), 1);
            if (!service.listen() || !service.sm_register(service.name()))
                return 1;
            std::printf("serving %s\n", service.address().str());
            alarm(60);
            service.serve();
        } else if (step == "child") {
            child_mode(next());
        } else if (step == "rseeksm") {
            NetAddr where;
            bool ok = rseeksm(next(), nullptr, false, where);
            std::printf("rseeksm %d %s\n", ok, where.str() ? where.str() : "");
        } else {
            std::fprintf(stderr, "bindle_client: unknown step '%s'\n", step.c_str());
            return 64;
        }
    }
    return 0;
}
