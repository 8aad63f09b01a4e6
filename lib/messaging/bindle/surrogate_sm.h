// The proxy of the per-user service manager: finds services by name, registers them, starts
// the daemon tlbindle_svc_mgr when none answers, and finds the manager of another host.
#ifndef BINDLE_SURROGATE_SM_H
#define BINDLE_SURROGATE_SM_H

#include "exe_info.h"
#include "surrogate.h"

// How starting the daemon ended: its exit codes.
enum DaemonFail {
    DaemonFail_NONE = 3,
    DaemonFail_EXEC = 4,
    DaemonFail_FORK = 5,
    DaemonFail_WAITPID = 6,
    DaemonFail_SECONDARY_DIED = 7,
    DaemonFail_SETPGRP = 8,
    DaemonFail_NOT_YET_REACHABLE = 9,
    DaemonFail_SVC_REGISTER = 10,
    DaemonFail_DIED = 11,
};

const char *daemon_fail_text(int code);

class SurrogateSM : public Surrogate {
public:
    static constexpr const char *socket_name = "bindle.sm.socket";
    static constexpr const char *program = "tlbindle_svc_mgr";

    SurrogateSM(Notifier *notifier, unsigned flags);

    const char *svc_name() override { return nullptr; }
    int protocol_version() override { return 0; }
    // An unsolicited "DUMP" and a later address answer.
    virtual void dump(const SmDump &) {}
    virtual void svc_ready(const NetAddr &) {}

    // The service manager of this machine, in the socket directory.
    static NetAddr address();
    // The manager of the host (nullptr: this machine), started here when absent and allowed.
    bool connect(const char *host = nullptr);
    // The service forms: the manager has no process id or qualifier of its own.
    bool connect(const char *host, int, const char *) { return connect(host); }
    bool connect(int, const char *) { return connect(nullptr); }
    NetAddr svc_address(const char *service, int pid, const char *qualifier, unsigned flags);
    NetAddr svc_address_or_auto_start(const ExeInfo &request);
    void svc_register(const char *service, int pid, const char *qualifier, const NetAddr &where);
    void dump();
    // Stops the service manager and waits until its process is gone.
    bool synchronous_halt();
    bool worth_trying_again() const;
    // Starts the daemon of this machine; result holds its exit code.
    bool start(DaemonFail &result, const char *host = nullptr);

private:
    NetAddr address_reply(MsgSnd &request, bool asynchronous);
};

// The manager a service proxy uses for its look-ups: asynchronous answers go to the proxy.
class SurSurrogateSM : public SurrogateSM {
public:
    SurSurrogateSM(Notifier *notifier, unsigned flags, Surrogate &proxy)
        : SurrogateSM(notifier, flags), proxy_(proxy)
    {
    }
    void svc_ready(const NetAddr &where) override { proxy_.svc_available_at(where); }

private:
    Surrogate &proxy_;
};

// Asks the finder seeksm on the host (through rsh) for its service manager: true when it
// answered cleanly; the address stays empty when the host runs none.
bool rseeksm(const char *host, const char *unused, bool persistent, NetAddr &address);

#endif
