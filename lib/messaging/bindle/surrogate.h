// The client-side proxy of a named service in another process: connects with the "HELLO"
// handshake, receives the service's messages through a notifier and tells why a connect failed.
#ifndef BINDLE_SURROGATE_H
#define BINDLE_SURROGATE_H

#include "exe_info.h"
#include "messenger.h"
#include "netaddr.h"
#include "transport.h"

#include <memory>

enum : unsigned {
    // Connect to a child process the caller starts itself.
    Surrogate_CONNECT_CHILD = 0x01,
    // Carried to the service as the greeting's peer flag.
    Surrogate_PEER_FLAG = 0x02,
    // Have the service manager start the service program when it is not registered.
    Surrogate_AUTO_START = 0x10,
    // connect returns at once; the result arrives through svc_available (needs a notifier).
    Surrogate_CONNECT_ASYNC = 0x20,
};

enum class ConnectFail {
    none,
    wait_failure,
    not_registered,
    network,
    handshake,
    disconnect,
    rude_disconnect,
    cannot_auto_start,
    no_authorisation,
    no_sm,
    version_mismatch,
};

const char *connect_fail_text(ConnectFail reason);

class SurSurrogateSM;
class PendingSlave;

class Surrogate : public Messenger {
public:
    Surrogate(Notifier *notifier, unsigned flags);
    ~Surrogate() override;

    virtual const char *svc_name() = 0;
    virtual int required_service_version() { return protocol_version(); }
    // The result of a connect attempt.
    virtual void svc_available(bool success);

    // The start request of an auto-starting proxy.
    void auto_start_executable(const char *path);
    void auto_start_argv(const std::vector<std::string> &argv);
    void auto_start_env(const char *name, const char *value);
    const ExeInfo &start_request() const { return start_; }

    // Looks the service up through the service manager of the host (nullptr: this machine) and
    // connects to it; process id and qualifier go to the service manager.
    bool connect(const char *host, int pid, const char *qualifier);
    bool connect(int pid, const char *qualifier) { return connect(nullptr, pid, qualifier); }
    // The handshake with the service at a known address.
    bool connect(const NetAddr &address);
    const char *connect_fail_str() const { return connect_fail_text(fail_); }
    ConnectFail connect_failure() const { return fail_; }

    void disconnect() override;
    // An asynchronous answer of the service manager, and a child's announcement (empty: none).
    void svc_available_at(const NetAddr &address);
    void child_available(const NetAddr &address);
    bool asynchronous() const { return flags_ & Surrogate_CONNECT_ASYNC; }
    Notifier *notifier() const { return notifier_; }
    void shutdown();
    void halt();
    NetAddr inet_address(int flag);

    Port *port() override { return port_owned_.get(); }
    void auth(Auth *credential) override;
    Auth *auth() override;
    AuthStyle auth_style() override;
    Auth *credential() override { return auth(); }

    // Deletes the proxy (made with new) now, or after the message being handled.
    void delete_safe();

protected:
    void wp_register_help() override;
    void prim_disconnect() override;
    void connect_fail(ConnectFail reason);
    unsigned flags() const { return flags_; }

private:
    bool handshake_failed(MsgRcv &reply);
    static void port_readable(int fd, uint16_t events, void *self);
    static void work(int fd, uint16_t events, void *self);
    // After a callback: true when the proxy deleted itself.
    bool deleted_if_pending();
    bool get_sm(const char *host);
    void relinquish_sm();
    NetAddr address(const char *host, int pid, const char *qualifier);
    // Child mode: the child's address; false when the wait failed.
    bool child_address(int pid, NetAddr &where);
    NetAddr auto_start_address(const char *host, int pid, const char *qualifier);

    unsigned flags_;
    ExeInfo start_;
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<Port> port_owned_;
    ConnectFail fail_ = ConnectFail::none;
    bool delete_pending_ = false;
    AuthStyle style_ = Auth_UNSET;
    bool fail_recorded_ = false;
    std::unique_ptr<Auth> own_credential_;
    std::unique_ptr<Auth> sm_credential_;
    std::unique_ptr<SurSurrogateSM> sm_;
    std::unique_ptr<PendingSlave> pending_;
    bool connect_called_ = false;
};

#endif
