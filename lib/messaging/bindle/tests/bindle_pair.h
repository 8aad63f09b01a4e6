// Two processes over one UNIX-domain connection: the test runs one side, a forked child the
// other; every wait has a deadline.
#ifndef BINDLE_PAIR_H
#define BINDLE_PAIR_H

#include "bindle_test_base.h"
#include "messenger.h"
#include "transport.h"

#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A messenger over a given port, its work procedure on a poll notifier.
class PortMessenger : public Messenger {
public:
    PortMessenger(Port *port, AuthStyle style) : Messenger(&notifier_), style_(style) { set_port(port); }
    void disconnect() override { prim_disconnect(); }
    int protocol_version() override { return 0; }
    AuthStyle auth_style() override { return style_; }
    void raw_rcv(const char *text) override
    {
        raws.push_back(text ? text : "<null>");
        Messenger::raw_rcv(text);
    }
    void raw_rcv_sync(const char *text) override
    {
        raws.push_back(text ? text : "<null>");
        Messenger::raw_rcv_sync(text);
    }
    // Waits at most the time for input, then handles one message.
    bool handle_next(int ms = 5000)
    {
        pollfd p{port_->fd(), POLLIN, 0};
        if (poll(&p, 1, ms) != 1)
            return false;
        handle_message(style_);
        return true;
    }
    bool work_pending() const { return work_cookie_ != nullptr; }
    std::vector<std::string> raws;

protected:
    void wp_register_help() override
    {
        if (!work_cookie_)
            work_cookie_ = notifier_.wp_register([](int, uint16_t, void *self) {
                static_cast<PortMessenger *>(self)->handle_workproc();
            }, this);
    }
    void prim_disconnect() override { port_ = nullptr; }

private:
    NotifierPoll notifier_;
    AuthStyle style_;
};

// Runs the child side (its exit code is its verdict) against the test's side; returns the
// child's exit code, or -1 when it did not end in time.
inline int run_pair(const std::function<void(Port *)> &mine, const std::function<int(Port *)> &child)
{
    bindle_test_base();
    auto server = Transport_make(nullptr, true, NetAddrUnix::any, false);
    if (!server->svc_register())
        return -2;
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        auto client = Transport_make(nullptr, false, server->address(), false);
        auto port = client->Port_new();
        _exit(port ? child(port.get()) : 100);
    }
    {
        auto port = server->Port_new();
        if (port)
            mine(port.get());
    }
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// The text of an "ERROR" reply.
inline std::string error_text(MsgRcv &reply)
{
    if (!reply.is("ERROR"))
        return "not an error: " + std::string(reply.name() ? reply.name() : "<null>");
    MsgRcv copy(reply);
    copy.prepare();
    Auth::make_from_msg(copy);
    const char *text = copy.p_zstr();
    return text ? text : "<null>";
}

#endif
