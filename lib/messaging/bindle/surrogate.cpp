/*
 * Finds a service's address, opens a port to it, exchanges the "HELLO" and then lets the notifier
 * deliver its messages. The address comes from a child, from the service manager with auto-start
 * or from a plain lookup, and these ways meet in connect(const NetAddr &). An asynchronous connect
 * may return before the address is known; svc_available_at or child_available then resumes it.
 * connect_fail stores the reason before it calls svc_available(false). Port and transport are
 * released together in prim_disconnect, which must run before another connect.
 */
#include "surrogate.h"

#include "bindle.h"
#include "bindle_log.h"
#include "gerr.h"
#include "pending_slave.h"
#include "surrogate_info.h"
#include "surrogate_sm.h"

#include <cerrno>
#include <unistd.h>

const char *connect_fail_text(ConnectFail reason)
{
    switch (reason) {
    case ConnectFail::none:
        return "no failure";
    case ConnectFail::wait_failure:
        return "wait(2) failure";
    case ConnectFail::not_registered:
        return "service not registered";
    case ConnectFail::network:
        return "network failure";
    case ConnectFail::handshake:
        return "handshake failure";
    case ConnectFail::disconnect:
        return "disconnect";
    case ConnectFail::rude_disconnect:
        return "rude disconnect";
    case ConnectFail::cannot_auto_start:
        return "cannot auto-start server";
    case ConnectFail::no_authorisation:
        return "no authorisation";
    case ConnectFail::no_sm:
        return "cannot get to 'sm'";
    case ConnectFail::version_mismatch:
        return "BINDLE version mismatch";
    }
    return "unknown reason";
}

namespace {
const char *or_null(const char *s) { return s ? s : "<null>"; }
} // namespace

Surrogate::Surrogate(Notifier *notifier, unsigned flags) : Messenger(notifier), flags_(flags)
{
    // Asynchronous answers arrive through the notifier's callbacks, so the mode cannot work
    // without one.
    if (asynchronous() && !notifier)
        GErr::panic("Surrogate::Surrogate(): must have notifier with ASYNC");
    // The parent's sockets exist before the caller starts the child.
    if (flags_ & Surrogate_CONNECT_CHILD)
        pending_ = std::make_unique<PendingSlave>(*this);
}

Surrogate::~Surrogate()
{
    // The handler's callers still use the object after the handler returns; delete_safe puts the
    // deletion off until then.
    if (in_handler_)
        GErr::panic("Surrogate::~Surrogate(): should use Surrogate::delete_safe() instead from within message handlers");
    // disconnect returns early when not connected, so prim_disconnect follows to release whatever
    // is left. In a destructor both calls run this class's versions, not a subclass's.
    disconnect();
    prim_disconnect();
    relinquish_sm();
    pending_.reset();
}

void Surrogate::auto_start_executable(const char *path)
{
    if (!(flags_ & Surrogate_AUTO_START)) {
        GErr::warn("Surrogate::auto_start_executable(): Surrogate not auto-starting -- executable ignored");
        return;
    }
    start_.set_executable(path);
}

void Surrogate::auto_start_argv(const std::vector<std::string> &argv)
{
    if (!(flags_ & Surrogate_AUTO_START)) {
        GErr::warn("Surrogate::auto_start_argv(): Surrogate not auto-starting -- argv ignored");
        return;
    }
    start_.set_argv(argv);
}

void Surrogate::auto_start_env(const char *name, const char *value) { start_.add_env(name, value); }

bool Surrogate::get_sm(const char *host)
{
    // The manager proxy is made once and reused, as relinquish_sm only closes its connection.
    // sm_credential_ owns the copy because auth takes a bare pointer.
    if (!sm_) {
        sm_ = std::make_unique<SurSurrogateSM>(notifier_, Surrogate_AUTO_START, *this);
        sm_credential_ = Auth::make_copy(auth());
        sm_->auth(sm_credential_.get());
    }
    BINDLE_TRACE(LogBindle, "Surrogate::get_sm(): Trying to connect to sm.");
    if (sm_->connect(host))
        return true;
    if (host)
        GErr::warn("Surrogate::get_sm(): cannot connect to 'sm' on '%s' -- %s", host, sm_->connect_fail_str());
    else
        GErr::warn("Surrogate::get_sm(): cannot connect to 'sm' -- %s", sm_->connect_fail_str());
    return false;
}

void Surrogate::relinquish_sm()
{
    if (sm_)
        sm_->disconnect();
}

NetAddr Surrogate::address(const char *host, int pid, const char *qualifier)
{
    if (!get_sm(host)) {
        BINDLE_TRACE(LogBindle, "Surrogate::address(): get_sm(%s) return NetAddr::none", host ? host : "<null>");
        return NetAddr();
    }
    NetAddr where = sm_->svc_address(svc_name(), pid, qualifier, flags_);
    // An empty address keeps the manager connected: in asynchronous mode the answer is still to
    // come over this connection, and svc_available_at closes it then.
    if (!(where == NetAddr::none))
        relinquish_sm();
    BINDLE_TRACE(LogBindle, "Surrogate::address(): %s is at '%s'", svc_name() ? svc_name() : "<null>",
                 where.str() ? where.str() : "<null>");
    return where;
}

NetAddr Surrogate::auto_start_address(const char *host, int pid, const char *qualifier)
{
    if (!get_sm(host)) {
        BINDLE_TRACE(LogBindle, "Surrogate::connect(): get_sm(%s) return NetAddr::none", or_null(host));
        // The recorded failure lets connect tell this empty address from one that is merely not
        // known yet.
        connect_fail(ConnectFail::no_sm);
        return NetAddr();
    }
    start_.service = svc_name() ? std::optional<std::string>(svc_name()) : std::nullopt;
    start_.pid = pid;
    start_.qualifier = qualifier ? std::optional<std::string>(qualifier) : std::nullopt;
    start_.flags = flags_;
    NetAddr where = sm_->svc_address_or_auto_start(start_);
    if (!asynchronous())
        relinquish_sm();
    BINDLE_TRACE(LogBindle, "Surrogate::connect(): %s auto-start address '%s'", or_null(svc_name()), or_null(where.str()));
    return where;
}

bool Surrogate::child_address(int pid, NetAddr &where)
{
    if (!pid)
        GErr::fatal("Surrogate::connect(): Need to provide a pid");
    // pending_ is made only in the constructor and dropped after use, so a second call could have
    // nothing to wait on.
    if (connect_called_)
        GErr::fatal("Surrogate::connect(): should only be called once per construction if Surrogate_CONNECT_CHILD is used");
    connect_called_ = true;
    if (ReadySlave::take(pid, where)) {
        pending_.reset();
        return true;
    }
    bool done = false;
    // The two results are separate: ok false is a failed wait, while done false keeps pending_ so
    // that the address can still come through child_available.
    bool ok = pending_->wait(pid, where, done);
    if (done)
        pending_.reset();
    if (!ok)
        connect_fail(ConnectFail::wait_failure);
    return ok;
}

bool Surrogate::connect(const char *host, int pid, const char *qualifier)
{
    if (connected())
        return true;
    fail_recorded_ = false;
    NetAddr where;
    if (flags_ & Surrogate_CONNECT_CHILD) {
        if (!child_address(pid, where))
            return false;
    } else if (flags_ & Surrogate_AUTO_START) {
        where = auto_start_address(host, pid, qualifier);
        if (fail_recorded_)
            return false;
    } else {
        where = address(host, pid, qualifier);
    }
    BINDLE_TRACE(LogBindle, "Surrogate::connect(): %s is at '%s'", or_null(svc_name()), or_null(where.str()));
    if (!(where == NetAddr::none))
        return connect(where);
    // An empty address is no failure here: the attempt goes on when the manager or the child
    // reports, and true means only that it is under way.
    if (asynchronous()) {
        BINDLE_TRACE(LogBindle, "Surrogate::connect(): ASYNC return");
        return true;
    }
    // With flags 0x10 an empty address gives cannot_auto_start, with flags 0 not_registered.
    connect_fail(flags_ & Surrogate_AUTO_START ? ConnectFail::cannot_auto_start : ConnectFail::not_registered);
    return false;
}

void Surrogate::svc_available_at(const NetAddr &where)
{
    relinquish_sm();
    // An answer that comes when the proxy is already connected is dropped, as connect would panic
    // on the existing transport.
    if (!connected())
        connect(where);
}

void Surrogate::child_available(const NetAddr &where)
{
    pending_.reset();
    if (where == NetAddr::none)
        svc_available(false);
    else
        connect(where);
}

void Surrogate::svc_available(bool success)
{
    BINDLE_TRACE(LogBindle, "Surrogate::svc_available(success %d)", success);
    if (asynchronous())
        GErr::fatal("Surrogate::svc_available(): needs to be defined in subclass if CONNECT_ASYNC is used");
}

void Surrogate::connect_fail(ConnectFail reason)
{
    // cannot_auto_start may replace an earlier reason: SurrogateSM::connect can record network
    // first and then this one. svc_available(false) runs for both.
    if (fail_recorded_ && reason != ConnectFail::cannot_auto_start)
        GErr::warn("Surrogate::connect_fail(): called multiple times");
    fail_ = reason;
    fail_recorded_ = true;
    svc_available(false);
}

// The steps build on each other: transport, port, peer check, greeting, callback. A failing step
// undoes the earlier ones, so transport_ is empty again and another attempt passes the first
// check.
bool Surrogate::connect(const NetAddr &address)
{
    if (transport_)
        GErr::panic("Surrogate::connect(NetAddr): already has a transport");
    fail_recorded_ = false;
    if (address == NetAddr::none) {
        connect_fail(ConnectFail::not_registered);
        return false;
    }
    transport_ = Transport_make(nullptr, false, address, false);
    if (!transport_) {
        BINDLE_TRACE(LogBindle, "Surrogate::connect(NetAddr): Transport_make() failed");
        connect_fail(ConnectFail::network);
        return false;
    }
    // Cleared so that an old ENOENT is not mistaken for a missing socket file, and saved below
    // before the trace can change it. ENOENT means that nothing exists at the address, hence
    // not_registered.
    errno = 0;
    port_owned_ = transport_->Port_new();
    if (!port_owned_) {
        int error = errno;
        BINDLE_TRACE(LogBindle, "Surrogate::connect(NetAddr): Port_new('%s') failed -- %s", address.str(),
                     transport_->error());
        transport_.reset();
        connect_fail(error == ENOENT ? ConnectFail::not_registered : ConnectFail::network);
        return false;
    }
    set_port(port_owned_.get());
    // Only a server of this user may hear what this program sends.
    if (port_owned_->has_peer_cred() && port_owned_->peer_uid() != getuid()) {
        prim_disconnect();
        connect_fail(ConnectFail::no_authorisation);
        return false;
    }

    SurrogateInfo greeting{(flags_ & Surrogate_PEER_FLAG) != 0, protocol_version()};
    if (Auth *credential = auth())
        credential->pre_greeting();
    MsgSnd hello(this, "HELLO");
    greeting.encode(hello);
    hello.p_int(required_service_version());
    BINDLE_TRACE(LogBindle, "Surrogate::connect(): send_receive(HELLO,ack)");
    MsgRcv reply;
    if (!send_receive(hello, reply) || !reply.response())
        return handshake_failed(reply);
    // Both ends keep to the older minor version: 4 here against 2 in the reply's header gives 2.
    minor_version_ = std::min<int>(Msg::vminor(), reply.header_vminor());
    if (reply.more())
        peer_version_ = reply.p_int();
    // Registered only once the handshake is through, so port_readable is not called for a link
    // that gets refused.
    if (notifier_ && port_owned_)
        notifier_->cb_register(port_owned_->fd(), port_readable, this);
    svc_available(true);
    return true;
}

// Turns the refusal's name into a ConnectFail, tears the link down and reports it. An unknown
// reply stays at handshake, and so do the two TOO_OLD replies, which also hand over the peer's
// version.
bool Surrogate::handshake_failed(MsgRcv &reply)
{
    ConnectFail reason = ConnectFail::handshake;
    if (reply.is("DISCONNECT")) {
        reason = ConnectFail::disconnect;
    } else if (reply.is("RUDE_DISCONNECT")) {
        reason = ConnectFail::rude_disconnect;
    } else if (reply.is("VMAJOR_MISMATCH")) {
        // Read in separate statements, as the order in which call arguments are evaluated is
        // unspecified and the order of the reads decides which number is which.
        int mine = reply.p_int();
        int peer = reply.p_int();
        GErr::warn("Surrogate::connect(): my VMAJOR %d  peer VMAJOR %d", mine, peer);
        reason = ConnectFail::version_mismatch;
    } else if (reply.is("NOAUTH")) {
        reason = ConnectFail::no_authorisation;
    } else if (reply.is("SUR_TOO_OLD") || reply.is("SVC_TOO_OLD")) {
        int version = 0;
        if (reply.p_int(version))
            peer_version_ = version;
    }
    // What the broken link left queued belongs to the failed attempt.
    if (queue_)
        while (queue_->remove())
            ;
    // A work callback still registered would run for the queue emptied above.
    if (work_cookie_ && notifier_)
        notifier_->wp_deregister(work_cookie_);
    work_cookie_ = nullptr;
    prim_disconnect();
    connect_fail(reason);
    return false;
}

void Surrogate::disconnect()
{
    // Until connect has been called pending_ has to survive, because a later connect needs the
    // parent's sockets.
    if (!connected()) {
        // An asynchronous child connect stops waiting.
        if (asynchronous() && connect_called_)
            pending_.reset();
        return;
    }
    BINDLE_TRACE(LogBindle, "Surrogate::disconnect() send(DISCONNECT)");
    MsgSndError bye(this, "DISCONNECT");
    send(bye);
    prim_disconnect();
}

void Surrogate::shutdown()
{
    MsgSnd msg(this, "SHUTDOWN");
    send(msg);
}

void Surrogate::halt()
{
    MsgSnd msg(this, "HALT");
    send(msg);
}

NetAddr Surrogate::inet_address(int flag)
{
    MsgSnd request(this, "INET_ADDRESS");
    request.p_int(flag);
    MsgRcv reply;
    if (send_receive(request, reply) && reply.is("INET_ADDRESS")) {
        NetAddr address;
        if (address.decode(reply))
            return address;
    }
    GErr::warn("Surrogate::inet_address(): bad reply '%s'", reply.name() ? reply.name() : "<null>");
    return NetAddr();
}

// The program-wide style is fetched on first use and then fixed for this proxy, so a credential of
// another style has to be given before that. A null credential counts as Auth_NONE.
AuthStyle Surrogate::auth_style()
{
    if (style_ == Auth_UNSET)
        style_ = Bindle::bindle.auth_style();
    return style_;
}

void Surrogate::auth(Auth *credential)
{
    AuthStyle style = credential ? credential->style() : Auth_NONE;
    if (style_ != Auth_UNSET && style != style_)
        GErr::panic("Surrogate::auth(): credential of style %d on a proxy of style %d", style, style_);
    style_ = style;
    Messenger::auth(credential);
}

Auth *Surrogate::auth()
{
    if (!credential_ && !own_credential_ && auth_style() != Auth_NONE) {
        // Made once and attached, as a credential the program gives is.
        own_credential_ = Auth::make_from_style(auth_style());
        Messenger::auth(own_credential_.get());
    }
    return credential_;
}

void Surrogate::delete_safe()
{
    if (in_handler_)
        delete_pending_ = true;
    else
        delete this;
}

// After true the object is gone, so a caller may not touch it again; both callbacks make this
// their last step.
bool Surrogate::deleted_if_pending()
{
    if (!delete_pending_)
        return false;
    delete this;
    return true;
}

void Surrogate::port_readable(int fd, uint16_t, void *self)
{
    auto *proxy = static_cast<Surrogate *>(self);
    if (!proxy || !proxy->port_owned_ || proxy->port_owned_->fd() != fd)
        GErr::panic("Surrogate: callback for descriptor %d is not the proxy's", fd);
    proxy->handle_message(proxy->auth_style());
    proxy->deleted_if_pending();
}

void Surrogate::work(int, uint16_t, void *self)
{
    auto *proxy = static_cast<Surrogate *>(self);
    proxy->handle_workproc();
    proxy->deleted_if_pending();
}

void Surrogate::wp_register_help()
{
    if (!work_cookie_ && notifier_)
        work_cookie_ = notifier_->wp_register(work, this);
}

// The order matters: the descriptor is deregistered while the port can still name it, the
// messenger's pointer is cleared with the port gone, and the transport that made the port goes
// last. A repeated call finds nothing left to release.
void Surrogate::prim_disconnect()
{
    if (port_owned_) {
        if (notifier_)
            notifier_->cb_deregister(port_owned_->fd());
        port_owned_.reset();
    }
    set_port(nullptr);
    transport_.reset();
}
