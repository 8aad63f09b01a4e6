/*
 * Runs the serving end of a connection: a listening transport accepts ports, each port becomes a
 * ServiceClient, and notifier callbacks drive both. Input is read ahead without blocking and
 * handled message by message; the first accepted HELLO lets the service add its own decoders.
 * Handlers may disconnect their client at any time, since the object itself is freed later, in
 * Service::sweep(). A service must listen before it publishes its address, to the manager or to a
 * parent process.
 */
#include "service.h"

#include "bindle.h"
#include "bindle_log.h"
#include "gerr.h"
#include "pending_slave.h"
#include "surrogate_info.h"
#include "surrogate_sm.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// ---- ServiceClient

ServiceClient::ServiceClient(Service &service, std::unique_ptr<Port> port)
    : Messenger(service.notifier()), service_(service), port_owned_(std::move(port))
{
    set_port(port_owned_.get());
    decoder_register("HELLO", [this](MsgRcv *m) { hello(*m); });
    if (notifier_)
        notifier_->cb_register(port_owned_->fd(), readable, this);
}

ServiceClient::~ServiceClient()
{
    // The registered work procedure holds a pointer to this object and must not outlive it.
    if (work_cookie_ && notifier_)
        notifier_->wp_deregister(work_cookie_);
    work_cookie_ = nullptr;
    prim_disconnect();
}

int ServiceClient::protocol_version() { return service_.protocol_version(); }

AuthStyle ServiceClient::auth_style() { return Bindle::bindle.auth_style(); }

void ServiceClient::hello(MsgRcv &msg)
{
    SurrogateInfo greeting;
    if (!greeting.decode(msg)) {
        // The refusal is sent first because prim_disconnect() destroys the port it travels on.
        MsgSndError refusal(this, "DISCONNECT");
        send(refusal);
        prim_disconnect();
        return;
    }
    // Only a proxy of this user may talk to the service.
    if (port_owned_->has_peer_cred() && port_owned_->peer_uid() != getuid()) {
        BINDLE_TRACE(LogBindle, "ServiceClient::hello(): peer uid %d refused", static_cast<int>(port_owned_->peer_uid()));
        MsgSndError refusal(this, "NOAUTH");
        send(refusal);
        prim_disconnect();
        return;
    }
    MsgSnd ack(this, "HELLO");
    ack.p_int(protocol_version());
    reply(ack);
    // A repeated HELLO is acknowledged again, but the service's decoders are registered only once.
    if (!greeted_) {
        greeted_ = true;
        service_.client_setup(*this);
    }
}

void ServiceClient::disconnect()
{
    if (!connected())
        return;
    MsgSndError bye(this, "DISCONNECT");
    send(bye);
    prim_disconnect();
}

void ServiceClient::readable(int, uint16_t, void *self)
{
    auto *client = static_cast<ServiceClient *>(self);
    // Sweeping comes last because it may destroy this very client; nothing may touch it
    // afterwards.
    client->take_input();
    client->service_.sweep();
}

// Handles every whole message read ahead; a part of one waits for its rest, at most
// Port::io_timeout_ms. A closed peer is seen by the receive that finds no whole message.
void ServiceClient::take_input()
{
    bool open = port_owned_->read_ahead();
    // Tested anew each round, as a handler may have dropped the port. With two and a half messages
    // read ahead, two are handled and the half stays for the next call. After the peer has closed,
    // one extra handle_message() meets the end of input.
    while (port_owned_ && connected()) {
        bool whole = MsgRcv::frame_in(port_owned_->ahead(), port_owned_->ahead_size());
        if (!whole && open)
            break;
        handle_message(auth_style());
        if (!whole)
            break;
    }
    // The clock starts when bytes are first left over and is cleared only when none remain, so a
    // client sending byte by byte gains no extra time.
    if (!port_owned_ || !port_owned_->ahead_size())
        partial_since_.reset();
    else if (!partial_since_)
        partial_since_ = std::chrono::steady_clock::now();
}

bool ServiceClient::stalled(std::chrono::steady_clock::time_point now) const
{
    return partial_since_ && now - *partial_since_ > std::chrono::milliseconds(Port::io_timeout_ms);
}

void ServiceClient::work(int, uint16_t, void *self)
{
    auto *client = static_cast<ServiceClient *>(self);
    client->handle_workproc();
    client->service_.sweep();
}

void ServiceClient::wp_register_help()
{
    if (!work_cookie_ && notifier_)
        work_cookie_ = notifier_->wp_register(work, this);
}

// Can be called repeatedly. The descriptor is deregistered while the port still exists to name it,
// and the messenger's pointer is cleared so that it does not refer to the destroyed port.
void ServiceClient::prim_disconnect()
{
    if (port_owned_) {
        if (notifier_)
            notifier_->cb_deregister(port_owned_->fd());
        port_owned_.reset();
    }
    set_port(nullptr);
}

// ---- Service

Service::Service(Notifier *notifier, const char *name, int protocol_version)
    : notifier_(notifier), name_(name ? name : ""), protocol_version_(protocol_version)
{
}

Service::~Service()
{
    // Clients go first, while the service they refer to is still intact. client_gone() is not
    // called on this path.
    clients_.clear();
    if (transport_ && notifier_)
        notifier_->cb_deregister(transport_->server_fd());
}

bool Service::listen(const NetAddr &where)
{
    transport_ = Transport_make(nullptr, true, where, false);
    if (!transport_ || !transport_->svc_register()) {
        GErr::warn("Service::listen(): couldn't register -- %s", transport_ ? transport_->error() : "no transport");
        transport_.reset();
        return false;
    }
    // Lets the accept loop in acceptable() end when no connection is pending.
    transport_->non_blocking(true);
    if (notifier_)
        notifier_->cb_register(transport_->server_fd(), acceptable, this);
    return true;
}

const NetAddr &Service::address() const { return transport_ ? transport_->address() : NetAddr::none; }

void Service::acceptable(int, uint16_t, void *self)
{
    auto *service = static_cast<Service *>(self);
    while (auto port = service->transport_->Port_new()) {
        // a client that sends part of a message must not hold up the others
        port->non_blocking(true);
        // Held by pointer because the notifier keeps the client's address, which must not move
        // when the vector grows.
        service->clients_.push_back(std::make_unique<ServiceClient>(*service, std::move(port)));
    }
}

void Service::sweep()
{
    auto now = std::chrono::steady_clock::now();
    // Stalled clients are only disconnected here; the second pass frees them. A client inside a
    // handler is left alone in both, since its frames are still on the stack.
    for (auto &c : clients_)
        if (!c->in_handler() && c->stalled(now))
            c->prim_disconnect();
    for (auto it = clients_.begin(); it != clients_.end();) {
        if ((*it)->connected() || (*it)->in_handler()) {
            ++it;
            continue;
        }
        // Called before the erase so that a subclass can drop its pointers to the client, as the
        // manager does with its waiters.
        client_gone(**it);
        it = clients_.erase(it);
    }
}

bool Service::sm_register(const char *qualifier)
{
    // Starts the manager if none is running. The connection serves this one registration and is
    // closed again.
    SurrogateSM sm(nullptr, Surrogate_AUTO_START);
    if (!sm.connect()) {
        GErr::warn("Service::sm_register(): cannot connect to 'sm' -- %s", sm.connect_fail_str());
        return false;
    }
    sm.svc_register(name(), getpid(), qualifier, address());
    sm.disconnect();
    return true;
}

bool Service::announce_to_parent(pid_t parent, bool by_stream)
{
    char text[PendingSlave::record_size];
    // The pid follows the address as eight hex digits: pid 1234 gives "000004d2". Overlong text is
    // cut but stays terminated, so the copies below fit the record.
    std::snprintf(text, sizeof text, "%s %08x", address().str(), static_cast<unsigned>(getpid()));
    NetAddrUnix to(Bindle::bindle.base(), PendingSlave::socket_name(by_stream ? "master" : "parent", parent).c_str());
    auto transport = Transport_make(nullptr, false, to, !by_stream);
    auto port = transport ? transport->Port_new() : nullptr;
    if (!port) {
        GErr::warn("Service::announce_to_parent(): cannot reach '%s' -- %s", to.str(),
                   transport ? transport->error() : "no transport");
        return false;
    }
    if (!by_stream)
        return port->cl_snd(text, std::strlen(text) + 1, to);
    // A stream has no boundaries, so the full 1024 bytes go out, zero-filled after the text.
    char record[PendingSlave::record_size] = {};
    std::memcpy(record, text, std::strlen(text) + 1);
    return port->snd(record, sizeof record);
}
