// The server side of a named service: listens on a socket, answers each proxy's "HELLO" (only a
// proxy of this user on a UNIX-domain stream is let in), dispatches the requests of every
// connected proxy, registers with the service manager and announces itself to a parent.
#ifndef BINDLE_SERVICE_H
#define BINDLE_SERVICE_H

#include "messenger.h"
#include "netaddr.h"
#include "transport.h"

#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <string>

class Service;

// One connected proxy.
class ServiceClient : public Messenger {
public:
    ServiceClient(Service &service, std::unique_ptr<Port> port);
    ~ServiceClient() override;

    void disconnect() override;
    int protocol_version() override;
    AuthStyle auth_style() override;
    Port *port() override { return port_owned_.get(); }
    bool greeted() const { return greeted_; }
    pid_t peer_pid() const { return port_owned_ ? port_owned_->peer_pid() : -1; }

protected:
    void wp_register_help() override;
    void prim_disconnect() override;

private:
    friend class Service;
    static void readable(int fd, uint16_t events, void *self);
    void take_input();
    // Whether a part of a message has waited past the timeout at NOW.
    bool stalled(std::chrono::steady_clock::time_point now) const;
    static void work(int fd, uint16_t events, void *self);
    void hello(MsgRcv &msg);

    Service &service_;
    std::unique_ptr<Port> port_owned_;
    bool greeted_ = false;
    std::optional<std::chrono::steady_clock::time_point> partial_since_;  // a partial message waits
};

class Service {
public:
    Service(Notifier *notifier, const char *name, int protocol_version);
    virtual ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    // Binds the address (a new socket in the base directory by default) and accepts proxies.
    bool listen(const NetAddr &where = NetAddrUnix::any);
    const NetAddr &address() const;
    const char *name() const { return name_.c_str(); }
    int protocol_version() const { return protocol_version_; }
    Notifier *notifier() const { return notifier_; }
    const std::list<std::unique_ptr<ServiceClient>> &clients() const { return clients_; }

    // Announces the address to this machine's service manager (started when absent).
    bool sm_register(const char *qualifier);
    // Announces the address to the parent that waits for this child (datagram or a 1024-byte
    // record on its master socket).
    bool announce_to_parent(pid_t parent, bool by_stream = false);

    // A new proxy said "HELLO": its decoders go here.
    virtual void client_setup(ServiceClient &) {}
    virtual void client_gone(ServiceClient &) {}

private:
    friend class ServiceClient;
    static void acceptable(int fd, uint16_t events, void *self);
    // Deletes the clients that have gone, outside their callbacks.
    void sweep();

    Notifier *notifier_;
    std::string name_;
    int protocol_version_;
    std::unique_ptr<Transport> transport_;
    std::list<std::unique_ptr<ServiceClient>> clients_;
};

#endif
