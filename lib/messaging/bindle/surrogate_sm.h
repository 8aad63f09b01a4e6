// The proxy of the per-user service manager: finds services by name and registers them.
#ifndef BINDLE_SURROGATE_SM_H
#define BINDLE_SURROGATE_SM_H

#include "exe_info.h"
#include "surrogate.h"

class SurrogateSM : public Surrogate {
public:
    static constexpr const char *socket_name = "bindle.sm.socket";

    SurrogateSM(Notifier *notifier, unsigned flags);

    const char *svc_name() override { return nullptr; }
    int protocol_version() override { return 0; }
    // An unsolicited "DUMP" and a later address answer.
    virtual void dump(const SmDump &) {}
    virtual void svc_ready(const NetAddr &) {}

    // The service manager of this machine, in the socket directory.
    static NetAddr address();
    // The manager of another host is not looked up: only this machine's is reached.
    bool connect(const char *host = nullptr);
    NetAddr svc_address(const char *service, int pid, const char *qualifier, unsigned flags);
    NetAddr svc_address_or_auto_start(const ExeInfo &request);
    void svc_register(const char *service, int pid, const char *qualifier, const NetAddr &where);
    void dump();
    // Stops the service manager and waits until its process is gone.
    bool synchronous_halt();
    bool worth_trying_again() const;

private:
    NetAddr address_reply(MsgSnd &request);
};

#endif
