// Transports make sockets for servers and clients; ports are the connected or bound socket
// ends that carry the bytes.
#ifndef BINDLE_TRANSPORT_H
#define BINDLE_TRANSPORT_H

#include "netaddr.h"

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class Transport;

class Port {
public:
    Port(int fd, Transport *transport);
    virtual ~Port();
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    virtual bool non_blocking(bool on) = 0;
    // Writes all n bytes.
    virtual bool snd(const void *bytes, size_t n) = 0;
    // Writes the n bytes at HEAD, then the m bytes at BODY (m may be 0), in one write where the
    // port can.
    virtual bool snd_parts(const void *head, size_t n, const void *body, size_t m)
    {
        return snd(head, n) && (m == 0 || snd(body, m));
    }
    // Reads exactly n bytes, the read-ahead first; a non-blocking port waits for the rest up to
    // io_timeout_ms and is then disconnected.
    virtual bool rcv(void *buffer, size_t n) = 0;
    // Moves what the socket holds now into the read-ahead without waiting; false when the peer
    // has closed its end or the read failed (the read-ahead stays).
    virtual bool read_ahead() = 0;
    // How many bytes a receive can take now without waiting (the read-ahead at least).
    virtual size_t receivable() { return ahead_size(); }
    // The bytes read ahead and not yet received.
    const unsigned char *ahead() const { return ahead_.data() + ahead_at_; }
    size_t ahead_size() const { return ahead_.size() - ahead_at_; }
    static constexpr int io_timeout_ms = 30000;
    // One datagram in: its size, or -1.
    virtual int cl_rcv(void *buffer, size_t size) = 0;
    virtual bool cl_snd(const void *bytes, size_t n, const NetAddr &to) = 0;

    int fd() const { return fd_; }
    bool disconnected() const { return disconnected_; }
    void mark_disconnected() { disconnected_ = true; }
    const char *name() const { return name_; }
    Transport *transport() const { return transport_; }
    // The peer of a UNIX-domain stream, as the kernel reports it.
    bool has_peer_cred() const { return peer_pid_ > 0; }
    uid_t peer_uid() const { return peer_uid_; }
    pid_t peer_pid() const { return peer_pid_; }

protected:
    void set_peer(uid_t uid, pid_t pid)
    {
        peer_uid_ = uid;
        peer_pid_ = pid;
    }
    // Up to N bytes of the read-ahead into P; their count.
    size_t take_ahead(void *p, size_t n);

    std::vector<unsigned char> ahead_;
    size_t ahead_at_ = 0;

private:
    int fd_;
    bool disconnected_ = false;
    char name_[16];
    Transport *transport_;
    uid_t peer_uid_ = static_cast<uid_t>(-1);
    pid_t peer_pid_ = -1;
};

class Transport {
public:
    static constexpr const char *internet_disabled = "Transport: Internet connections are not enabled";

    virtual ~Transport();
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    virtual bool svc_register() = 0;
    virtual bool non_blocking(bool on) = 0;

    // A new port: an accepted connection or the bound socket of a server, the connection of a
    // client; nullptr with an error text when refused or failed.
    std::unique_ptr<Port> Port_new();
    void Port_delete(std::unique_ptr<Port> port) { port.reset(); }

    const char *error() const { return error_.c_str(); }
    void error(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    const NetAddr &address() const { return address_; }
    bool server() const { return server_; }
    bool connectionless() const { return connectionless_; }
    bool registered() const { return registered_; }
    int server_fd() const { return server_fd_; }
    int ports() const { return ports_; }

    // Internet transports are made only when the program has turned this on.
    static void enable_internet(bool on);

protected:
    Transport(bool server, const NetAddr &address, bool connectionless);
    virtual std::unique_ptr<Port> get_port_svc() = 0;
    virtual std::unique_ptr<Port> get_port_clt() = 0;
    virtual std::unique_ptr<Port> make_port(int fd) = 0;
    bool internet_refused();

    bool server_;
    bool connectionless_;
    NetAddr address_;
    bool registered_ = false;
    std::string error_;
    int server_fd_ = -1;

private:
    friend class Port;
    int ports_ = 0;
};

// type "socket" (or nullptr) is the only one.
std::unique_ptr<Transport> Transport_make(const char *type, bool server, const NetAddr &address,
                                          bool connectionless);

#endif
