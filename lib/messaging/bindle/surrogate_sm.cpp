#include "surrogate_sm.h"

#include "bindle.h"
#include "bindle_log.h"
#include "gerr.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
constexpr unsigned sm_flags = Surrogate_PEER_FLAG;
constexpr int halt_wait_seconds = 5;

unsigned applicable(unsigned flags)
{
    if (flags & ~sm_flags)
        GErr::warn("SurrogateSM::SurrogateSM(): inapplicable flags ignored");
    return flags & sm_flags;
}
} // namespace

SurrogateSM::SurrogateSM(Notifier *notifier, unsigned flags) : Surrogate(notifier, applicable(flags))
{
    decoder_register("DUMP", [this](MsgRcv *m) {
        SmDump d;
        if (d.decode(*m))
            dump(d);
    });
    decoder_register("SM_SVC_ADDRESS", [this](MsgRcv *m) {
        NetAddr where;
        if (where.decode(*m))
            svc_ready(where);
    });
}

NetAddr SurrogateSM::address() { return NetAddrUnix(Bindle::bindle.base(), socket_name); }

bool SurrogateSM::connect(const char *host)
{
    return connected() || Surrogate::connect(host ? NetAddr() : address());
}

NetAddr SurrogateSM::address_reply(MsgSnd &request)
{
    MsgRcv reply;
    NetAddr where;
    if (send_receive(request, reply) && reply.is("SM_SVC_ADDRESS") && where.decode(reply))
        return where;
    GErr::warn("SurrogateSM::svc_address(): bad reply '%s'", reply.name() ? reply.name() : "<null>");
    return NetAddr();
}

NetAddr SurrogateSM::svc_address(const char *service, int pid, const char *qualifier, unsigned flags)
{
    MsgSnd request(this, "SM_SVC_ADDRESS");
    request.p_zstr(service);
    request.p_int(pid);
    request.p_zstr(qualifier);
    request.p_uint(flags);
    return address_reply(request);
}

NetAddr SurrogateSM::svc_address_or_auto_start(const ExeInfo &start)
{
    MsgSnd request(this, "SM_SVC_ADDRESS_OR_AUTO_START");
    start.encode(request);
    return address_reply(request);
}

void SurrogateSM::svc_register(const char *service, int pid, const char *qualifier, const NetAddr &where)
{
    MsgSnd msg(this, "SM_SVC_REGISTER");
    msg.p_zstr(service);
    where.encode(msg);
    msg.p_int(pid);
    msg.p_zstr(qualifier);
    send(msg);
}

void SurrogateSM::dump()
{
    MsgSnd msg(this, "SM_DUMP");
    send(msg);
}

bool SurrogateSM::synchronous_halt()
{
    MsgSnd request(this, "SYNCHRONOUS_HALT");
    MsgRcv reply;
    int pid = 0;
    if (!send_receive(request, reply) || !reply.is("SYNCHRONOUS_HALT") || !reply.p_int(pid) || pid <= 0) {
        GErr::warn("SurrogateSM::synchronous_halt(): bad reply '%s'", reply.name() ? reply.name() : "<null>");
        return false;
    }
    disconnect();
    for (int i = 0; i < halt_wait_seconds; ++i) {
        if (kill(pid, 0) != 0) {
            if (errno == ESRCH)
                return true;
            GErr::warn("SurrogateSM::synchronous_halt(): kill errno=%d", errno);
            return false;
        }
        sleep(1);
    }
    GErr::warn("SurrogateSM::synchronous_halt(): 'tlbindle_svc_mgr' (pid %d) is still around after %d seconds", pid,
               halt_wait_seconds);
    return false;
}

bool SurrogateSM::worth_trying_again() const
{
    return connect_failure() != ConnectFail::no_authorisation && connect_failure() != ConnectFail::version_mismatch;
}
