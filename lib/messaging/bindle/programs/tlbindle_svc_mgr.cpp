// tlbindle_svc_mgr: the per-user service manager. Keeps the addresses that services register,
// answers look-ups on "bindle.sm.socket" in the socket directory, starts a missing service from
// a proxy's start request and answers that proxy once the service has registered.
//   tlbindle_svc_mgr [-daemon]
#include "bindle.h"
#include "bindle_log.h"
#include "exe_info.h"
#include "gerr.h"
#include "service.h"
#include "surrogate_sm.h"
#include "wsk_exec.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Registered {
    NetAddr address;
    int pid = 0;
    std::string qualifier;
};

// A proxy waiting for a service to register: answered then (a deferred reply, or a later
// message to an asynchronous proxy).
struct Waiter {
    // Not owned. client_gone() drops the entries of a client before Service::sweep() frees it, so
    // this pointer must not be kept anywhere that call does not clean up.
    ServiceClient *client;
    std::string service;
    bool reply;
    // Process id of the child this very request launched, or 0 when the request joined a start
    // already under way. reap() finds the failed service through it, and the joined waiters are
    // then answered by service name.
    pid_t started;
};

int child_pipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but write one byte that wakes the notifier; the real
// work happens in reap(). When the pipe is full the byte is dropped without harm, as the unread
// ones already make it readable.
void note_child(int)
{
    char c = 0;
    (void)!write(child_pipe[1], &c, 1);
}

class Manager : public Service {
public:
    explicit Manager(Notifier *notifier) : Service(notifier, "sm", 0) {}

    bool stopping = false;

    void client_setup(ServiceClient &c) override
    {
        // A plain look-up passes 0 as the started pid, so it waits only if another request is
        // already starting that service. The skipped fields still have to be consumed in order, or
        // erroneous() would not cover the whole request.
        c.decoder_register("SM_SVC_ADDRESS", [this, &c](MsgRcv *m) {
            const char *name = m->p_zstr();
            m->skip_int();
            m->skip_zstr();
            m->skip_int();
            if (!m->erroneous())
                answer_or_wait(c, *m, name ? name : "", 0);
        });
        c.decoder_register("SM_SVC_ADDRESS_OR_AUTO_START", [this, &c](MsgRcv *m) {
            ExeInfo request;
            if (request.decode(*m))
                auto_start(c, *m, request);
        });
        // A second registration under the same name replaces the first. The entry is stored before
        // the waiters are answered, so look-ups that follow find the same address.
        c.decoder_register("SM_SVC_REGISTER", [this](MsgRcv *m) {
            const char *name = m->p_zstr();
            Registered entry;
            entry.address.decode(*m);
            entry.pid = m->p_int();
            const char *qualifier = m->p_zstr();
            if (m->erroneous() || !name)
                return;
            entry.qualifier = qualifier ? qualifier : "";
            BINDLE_TRACE(LogBindle, "tlbindle_svc_mgr: '%s' registered at '%s'", name, entry.address.str());
            services_[name] = entry;
            answer_waiters(name, entry.address);
        });
        c.decoder_register("SM_DUMP", [this, &c](MsgRcv *) { dump(c); });
        // The reply carries the manager's pid and goes out before the flag is set, because main()
        // leaves its loop once the current dispatch returns.
        c.decoder_register("SYNCHRONOUS_HALT", [this, &c](MsgRcv *) {
            MsgSnd answer(&c, "SYNCHRONOUS_HALT");
            answer.p_int(getpid());
            c.reply(answer);
            stopping = true;
        });
        for (const char *stop : {"SHUTDOWN", "HALT"})
            c.decoder_register(stop, [this](MsgRcv *) { stopping = true; });
    }

    void client_gone(ServiceClient &c) override
    {
        waiters_.remove_if([&c](const Waiter &w) { return w.client == &c; });
    }

    // Reaps the started services; one that ended before registering answers its waiters.
    void reap()
    {
        char drain[64];
        // Emptying the pipe comes before waitpid(): a child that ends in between writes a fresh
        // byte and causes another call. In the opposite order its wake-up could be swallowed.
        while (read(child_pipe[0], drain, sizeof drain) > 0) {
        }
        int status;
        pid_t pid;
        // Several exits can merge into one SIGCHLD, so this collects until no ended child is left;
        // WNOHANG keeps it from blocking on those still running. A service that registered has no
        // waiters any more, and its exit passes silently.
        while ((pid = waitpid(-1, &status, WNOHANG)) > 0)
            for (const Waiter &w : waiters_)
                if (w.started == pid) {
                    GErr::warn("tlbindle_svc_mgr: '%s' (pid %d) ended before registering", w.service.c_str(),
                               static_cast<int>(pid));
                    // The call erases entries of the list being walked, among them the one W
                    // refers to. Hence the copied name and the break straight after.
                    answer_waiters(std::string(w.service), NetAddr());
                    break;
                }
    }

private:
    // A registered address whose socket file is gone is forgotten.
    const Registered *find(const std::string &name)
    {
        auto it = services_.find(name);
        if (it == services_.end())
            return nullptr;
        struct stat st;
        const char *path = it->second.address.full_path();
        if (it->second.address.type() == NetType_UNIX && (!path || stat(path, &st) != 0)) {
            services_.erase(it);
            return nullptr;
        }
        // Points into the map, so it is good only until this entry is erased.
        return &it->second;
    }

    // Sends WHERE as the deferred or immediate reply, or as an ordinary message to an asynchronous
    // proxy. An empty address tells the proxy that the service is not available.
    static void answer(ServiceClient &c, bool reply, const NetAddr &where)
    {
        MsgSnd msg(&c, "SM_SVC_ADDRESS");
        where.encode(msg);
        if (reply)
            c.reply(msg);
        else
            c.send(msg);
    }

    // Answers now when the service is known or nobody is starting it; else waits for it.
    void answer_or_wait(ServiceClient &c, MsgRcv &m, const std::string &name, pid_t started)
    {
        bool reply = m.reply_required();
        if (const Registered *known = find(name)) {
            answer(c, reply, known->address);
            return;
        }
        // Example: the first request for a service forks pid 4711 and waits with started 4711. A
        // second one arrives with 0, finds that waiter by name and waits too, instead of getting
        // an empty address.
        bool being_started = started != 0;
        for (const Waiter &w : waiters_)
            being_started = being_started || (w.service == name && w.started);
        if (!being_started) {
            answer(c, reply, NetAddr());
            return;
        }
        // Marks the request as answered later; answer_waiters() sends the reply once the service
        // registers or its process ends.
        if (reply)
            m.reply_deferred(true);
        waiters_.push_back({&c, name, reply, started});
    }

    void answer_waiters(const std::string &name, const NetAddr &where)
    {
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            if (it->service != name) {
                ++it;
                continue;
            }
            // The answer has to precede the erase, which destroys the waiter holding the client
            // and the reply flag.
            answer(*it->client, it->reply, where);
            it = waiters_.erase(it);
        }
    }

    // Forks only when the service is unknown, nobody is starting it and the request names a
    // program, so simultaneous requests share one child. If nothing was started the pid stays 0,
    // and answer_or_wait() replies with the known address, joins the running start or sends an
    // empty address.
    void auto_start(ServiceClient &c, MsgRcv &m, const ExeInfo &request)
    {
        std::string name = request.service.value_or("");
        pid_t started = 0;
        bool being_started = false;
        for (const Waiter &w : waiters_)
            being_started = being_started || (w.service == name && w.started);
        if (!find(name) && !being_started && request.executable && !request.executable->empty())
            started = start(request);
        answer_or_wait(c, m, name, started);
    }

    // Runs the service program with exactly the request's arguments and environment.
    static pid_t start(const ExeInfo &request)
    {
        std::vector<std::string> args = request.argv();
        // A request without arguments still gets an argv[0], the path of the program.
        if (args.empty())
            args.push_back(*request.executable);
        // These arrays point into the strings of args and env, so neither vector may change
        // between here and execve(). Both end with the null pointer that execve() requires.
        std::vector<char *> argv, envp;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env(request.env().begin(), request.env().end());
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid;
        {
            // The child keeps the user's mask through its exec.
            Wsk_child_umask_scope mask;
            pid = fork();
            if (pid == 0) {
                signal(SIGCHLD, SIG_DFL);
                execve(request.executable->c_str(), argv.data(), envp.data());
                GErr::warn("tlbindle_svc_mgr: cannot exec '%s' -- %s", request.executable->c_str(), GErr::sysmsg());
                // Reached only when execve() failed. _exit() skips the exit handlers and stdio
                // buffers copied from the manager; the parent then reaps this child and answers
                // its waiters with an empty address.
                _exit(127);
            }
        }
        if (pid < 0) {
            GErr::warn("tlbindle_svc_mgr: cannot fork -- %s", GErr::sysmsg());
            // Zero means "not started" to the callers, so the proxy is answered at once rather
            // than left waiting for a child that does not exist.
            return 0;
        }
        BINDLE_TRACE(LogBindle, "tlbindle_svc_mgr: started '%s' (pid %d)", request.executable->c_str(),
                     static_cast<int>(pid));
        return pid;
    }

    void dump(ServiceClient &c)
    {
        SmDump d;
        for (const auto &client : clients()) {
            ClientInfo &info = d.clients.emplace_back();
            info.pid = client->peer_pid();
            info.name = "client";
        }
        for (const auto &[name, entry] : services_) {
            ClientInfo &info = d.services.emplace_back();
            info.name = name;
            info.qualifier = entry.qualifier;
            info.address = entry.address;
            info.pid = entry.pid;
        }
        // Tells the receiver whether any proxy is still waiting for a service.
        d.first = !waiters_.empty();
        MsgSnd msg(&c, "DUMP");
        d.encode(msg);
        c.send(msg);
    }

    std::map<std::string, Registered> services_;
    std::list<Waiter> waiters_;
};

void reap_cb(int, uint16_t, void *manager) { static_cast<Manager *>(manager)->reap(); }

} // namespace

int main(int argc, char **argv)
{
    bool detach = argc > 1 && std::strcmp(argv[1], "-daemon") == 0;
    if (detach && !Bindle::bindle.daemon_init(SurrogateSM::program, "/"))
        return 0;
    {
        // Another manager already serving: nothing to do.
        SurrogateSM other(nullptr, 0);
        // The probe is made without Surrogate_AUTO_START, unlike the one in
        // Service::sm_register(). Finding a manager counts as success, so readiness is reported
        // here as well.
        if (other.connect()) {
            other.disconnect();
            Bindle::bindle.daemon_ready();
            return 0;
        }
    }
    NotifierPoll notifier;
    Manager manager(&notifier);
    if (!manager.listen(SurrogateSM::address()))
        return static_cast<int>(DaemonFail_SVC_REGISTER);
    // Non-blocking lets the drain loop in reap() end on an empty pipe and keeps the signal handler
    // from hanging. Close-on-exec keeps both ends out of the started services. The pipe must exist
    // before the handler is installed.
    if (pipe2(child_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        GErr::fatal("tlbindle_svc_mgr: pipe() failed -- %s", GErr::sysmsg());
    struct sigaction sa {};
    sa.sa_handler = note_child;
    // SA_NOCLDSTOP limits the signal to children that end; one that is merely stopped has nothing
    // to reap.
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);
    notifier.cb_register(child_pipe[0], reap_cb, &manager);
    // Writing to a proxy that has gone away then fails with an error instead of killing the
    // manager.
    signal(SIGPIPE, SIG_IGN);
    // Reported only after listen() has succeeded, so a process that waited for it can connect
    // straight away.
    Bindle::bindle.daemon_ready();
    while (!manager.stopping && notifier.dispatch(nullptr)) {
    }
    return 0;
}
