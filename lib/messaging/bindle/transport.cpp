/*
 * Creates stream and datagram sockets for both ends of a connection and moves bytes over them.
 * Transport_make() builds a transport; a stream server then calls svc_register() to bind and
 * listen, and Port_new() accepts, binds or connects and hands back a port that owns its
 * descriptor. Each port counts itself in its transport's ports_, which limits how many may exist
 * and makes destroying a transport with live ports a panic, so ports must go first. Failures in
 * setting up sockets leave a text in the transport, while failures on a port are warned or traced
 * and may mark it disconnected.
 */
#include "transport.h"

#include "bindle.h"
#include "bindle_log.h"
#include "gerr.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Shared by all transports of the process and read at each svc_register() and Port_new(), so
// turning it off leaves existing ports working.
bool internet_switch = false;
// Longest error text in characters, without the terminating NUL.
constexpr size_t max_error = 255;

// Keeps programs started by this process from inheriting the socket, which would hold the
// connection open after the port is closed. A failure only warns, because the socket itself still
// works.
void close_on_exec(int fd)
{
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        GErr::warn("fcntl(close-on-exec) failed -- %s", GErr::sysmsg());
}

// Turns off the delay TCP applies to small writes, so a short message goes out without waiting for
// earlier data to be acknowledged. Failure costs only latency and is therefore just a warning.
void no_delay(int fd)
{
    int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        GErr::warn("setsockopt(TCP_NODELAY) failed -- %s", GErr::sysmsg());
}

bool set_non_blocking(int fd, bool on, const char *who)
{
    // The current flags are read first so that only O_NONBLOCK changes; writing a bare value would
    // clear the other status flags.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
        GErr::warn("%s::non_blocking(): fcntl(F_SETFL) failed -- %s", who, GErr::sysmsg());
        return false;
    }
    return true;
}

// A UNIX-domain socket address for a path. A path longer than the address holds is reached
// through its directory: the directory is held open and the address names the file below
// "/proc/self/fd/N", which the kernel resolves to that directory. The object must outlive the
// bind, connect or send that uses the address.
class UnixAddress {
public:
    UnixAddress() = default;
    UnixAddress(const UnixAddress &) = delete;
    UnixAddress &operator=(const UnixAddress &) = delete;
    ~UnixAddress() { release(); }

    // Fills the address for PATH; false with the reason in WHY when it cannot be reached.
    bool set(const char *path, std::string &why)
    {
        // Drops a directory held from an earlier call, so the object can be reused for another
        // path.
        release();
        un_ = sockaddr_un{};
        un_.sun_family = AF_UNIX;
        const size_t len = std::strlen(path);
        // Strictly less, because the terminating NUL must fit too: with the 108-byte sun_path of
        // Linux, 107 characters are used directly and 108 go through the directory.
        if (len < sizeof un_.sun_path)
            return fill(path, len);
        const char *slash = std::strrchr(path, '/');
        // For a file directly below the root the part before the slash is empty, so "/" is named
        // explicitly.
        const std::string dir = slash == path ? std::string("/") : std::string(path, slash ? slash - path : 0);
        const char *file = slash ? slash + 1 : path;
        char near[sizeof un_.sun_path + 32];
        // A long path with no slash, or one ending in a slash, leaves the descriptor at -1 and
        // ends in the error below.
        if (slash && *file)
            dir_fd_ = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int n = dir_fd_ < 0 ? -1 : std::snprintf(near, sizeof near, "/proc/self/fd/%d/%s", dir_fd_, file);
        // The short form must fit as well. With descriptor 7 the prefix "/proc/self/fd/7/" takes
        // 16 characters, which leaves 91 for the file name when sun_path has 108 bytes.
        if (n < 0 || static_cast<size_t>(n) >= sizeof un_.sun_path) {
            release();
            why = "socket path too long for a socket address (set TMPDIR or TLBINDLE_BASE to a shorter "
                  "directory): \"" + std::string(path) + "\"";
            return false;
        }
        return fill(near, static_cast<size_t>(n));
    }

    const sockaddr *addr() const { return reinterpret_cast<const sockaddr *>(&un_); }
    socklen_t len() const { return len_; }

    // May be called repeatedly, since the descriptor is reset to -1. Once called, an address that
    // went through a directory no longer resolves, so call it only after the bind, connect or
    // send.
    void release()
    {
        if (dir_fd_ >= 0)
            close(dir_fd_);
        dir_fd_ = -1;
    }

private:
    bool fill(const char *path, size_t len)
    {
        // The caller has checked that len is below the size of sun_path, so the copied NUL fits;
        // the address length counts that NUL.
        std::memcpy(un_.sun_path, path, len + 1);
        len_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + len + 1);
        return true;
    }

    sockaddr_un un_{};
    socklen_t len_ = 0;
    // Directory that the "/proc/self/fd" form depends on, or -1 when the path fitted directly.
    int dir_fd_ = -1;
};

// A port over a socket descriptor, for streams and datagrams alike. rcv() and the snd calls loop
// until the full count has moved; the cl_ calls move one datagram each and insist on a
// connectionless transport.
class PortSocket : public Port {
public:
    PortSocket(int fd, Transport *transport) : Port(fd, transport)
    {
        struct ucred cred;
        socklen_t len = sizeof cred;
        sockaddr_storage local;
        socklen_t local_len = sizeof local;
        // Peer credentials exist only for UNIX-domain sockets. When the kernel reports no process,
        // as for an unconnected socket, the peer stays unset and has_peer_cred() is false.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &local_len) == 0 && local.ss_family == AF_UNIX &&
            getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid > 0)
            set_peer(cred.uid, cred.pid);
    }

    bool non_blocking(bool on) override
    {
        if (!set_non_blocking(fd(), on, "PortSocket"))
            return false;
        // Recorded only after the descriptor has really changed, because rcv() and send_all() use
        // it to decide whether EAGAIN means "wait and retry".
        non_blocking_ = on;
        return true;
    }

    bool snd(const void *bytes, size_t n) override
    {
        // An empty write is refused, not treated as a success, so callers with nothing to send
        // must not call this.
        if (n < 1) {
            GErr::warn("PortSocket::snd(): write of %d bytes -- dropped", static_cast<int>(n));
            return false;
        }
        iovec part{const_cast<void *>(bytes), n};
        return send_all(&part, 1);
    }

    bool snd_parts(const void *head, size_t n, const void *body, size_t m) override
    {
        // An empty body is left out of the count, which keeps send_all()'s rule of no empty parts
        // and lets BODY be null when m is 0. The casts are needed because iovec has no const form;
        // sendmsg() only reads the data.
        iovec parts[2] = {{const_cast<void *>(head), n}, {const_cast<void *>(body), m}};
        return send_all(parts, m == 0 ? 1 : 2);
    }

    bool rcv(void *buffer, size_t n) override
    {
        char *p = static_cast<char *>(buffer);
        // Bytes read ahead came off the socket earlier and must be delivered first to keep the
        // stream in order. Asked for 10 with 4 read ahead, this takes 4 and the loop reads the
        // other 6.
        size_t from_ahead = take_ahead(p, n);
        p += from_ahead;
        size_t left = n - from_ahead;
        while (left > 0) {
            ssize_t got = read(fd(), p, left);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && non_blocking_) {
                // The limit applies to each silent stretch, not to the whole receive: any bytes
                // that arrive start a new wait, so a slow but steady peer is not cut off.
                if (wait_for(POLLIN))
                    continue;
                BINDLE_TRACE(LogBindle, "PortSocket::rcv() peer silent -- disconnected");
                mark_disconnected();
                return false;
            }
            // A read of 0 is the peer's orderly close. Since left is above 0 here, the message is
            // incomplete and the port is given up.
            if (got == 0 || (got < 0 && errno == EBADMSG)) {
                BINDLE_TRACE(LogBindle, "PortSocket::rcv() unexpected disconnect");
                mark_disconnected();
                return false;
            }
            // Reached only when the port was not put in non-blocking mode through non_blocking().
            // The receive fails but the port is not marked disconnected.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            if (got < 0) {
                // A reset connection is as gone as a closed one.
                GErr::warn("PortSocket::rcv(): read() failed -- %d %s", errno, GErr::sysmsg());
                mark_disconnected();
                return false;
            }
            if (static_cast<size_t>(got) > left) {
                GErr::warn("PortSocket::rcv(): read() received _more_ than requested");
                return false;
            }
            p += got;
            left -= static_cast<size_t>(got);
        }
        return true;
    }

    size_t receivable() override
    {
        int queued = 0;
        // If the query fails, only the read-ahead is counted; with 3 bytes ahead and 5 queued in
        // the socket the answer is 8.
        if (ioctl(fd(), FIONREAD, &queued) != 0 || queued < 0)
            queued = 0;
        return ahead_size() + static_cast<size_t>(queued);
    }

    bool read_ahead() override
    {
        // Storage is reclaimed only when everything read ahead has been taken; otherwise new bytes
        // are appended behind the rest. Either way the vector may move, so pointers from ahead()
        // do not survive this call.
        if (ahead_at_ == ahead_.size()) {
            ahead_.clear();
            ahead_at_ = 0;
        }
        // Reads until the socket is empty, which needs a non-blocking descriptor: on a blocking
        // one the last read would wait for the peer. With 5000 bytes queued, reads of 4096 and 904
        // are followed by EAGAIN, which gives true.
        for (;;) {
            size_t at = ahead_.size();
            ahead_.resize(at + 4096);
            ssize_t got = read(fd(), ahead_.data() + at, 4096);
            // Trims the block to what arrived, or removes it on close or error. Shrinking
            // allocates nothing, so errno from read() is still valid for the tests below.
            ahead_.resize(at + static_cast<size_t>(got > 0 ? got : 0));
            if (got > 0)
                continue;
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    int cl_rcv(void *buffer, size_t size) override
    {
        if (!transport() || !transport()->connectionless())
            GErr::panic("PortSocket::cl_rcv(): not a connectionless port");
        for (;;) {
            ssize_t got = recvfrom(fd(), buffer, size, 0, nullptr, nullptr);
            // A size of 0 is an empty datagram, not a closed peer. A datagram larger than the
            // buffer is cut to its size and the rest is lost.
            if (got >= 0)
                return static_cast<int>(got);
            if (errno == EINTR)
                continue;
            // Having no datagram waiting also returns -1 but leaves the port usable; callers tell
            // the two cases apart with disconnected().
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                GErr::warn("PortSocket::cl_rcv() recvfrom() failed -- %s", GErr::sysmsg());
                mark_disconnected();
            }
            return -1;
        }
    }

    bool cl_snd(const void *bytes, size_t n, const NetAddr &to) override
    {
        if (!transport() || !transport()->connectionless())
            GErr::panic("PortSocket::cl_snd(): not a connectionless port");
        const char *path = to.full_path();
        if (to.type() != NetType_UNIX || !path) {
            GErr::warn("PortSocket::cl_snd(): bad NetAddr type");
            return false;
        }
        // Lives until the function returns, so a directory opened for a long path stays open
        // through every retry of sendto().
        UnixAddress addr;
        std::string why;
        if (!addr.set(path, why)) {
            GErr::warn("PortSocket::cl_snd(): %s", why.c_str());
            return false;
        }
        for (;;) {
            // MSG_NOSIGNAL turns a vanished receiver into an error return instead of a SIGPIPE
            // that could end the process.
            ssize_t done = sendto(fd(), bytes, n, MSG_NOSIGNAL, addr.addr(), addr.len());
            if (done >= 0)
                return true;
            if (errno == EINTR)
                continue;
            GErr::warn("PortSocket::cl_snd(): sendto() failed -- %s", GErr::sysmsg());
            mark_disconnected();
            return false;
        }
    }

private:
    // Sends every byte of the COUNT parts (none of them empty) with as few calls as the socket
    // allows.
    bool send_all(iovec *parts, int count)
    {
        size_t left = 0;
        for (int i = 0; i < count; ++i)
            left += parts[i].iov_len;
        // Keeps the full size for the warning, as left shrinks while sending.
        const size_t n = left;
        msghdr msg{};
        // The loop changes the array in place, which is why callers pass local iovecs; the data
        // they point to is untouched.
        msg.msg_iov = parts;
        msg.msg_iovlen = static_cast<size_t>(count);
        while (left > 0) {
            ssize_t done = sendmsg(fd(), &msg, MSG_NOSIGNAL);
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && non_blocking_) {
                // As in rcv(), the limit is per wait: every partial write that gets through allows
                // another full one.
                if (wait_for(POLLOUT))
                    continue;
                GErr::warn("PortSocket::snd(): peer reads nothing -- fd=%d dropped", fd());
                mark_disconnected();
                return false;
            }
            if (done < 0) {
                GErr::warn("PortSocket::snd(): write() failed -- %s", GErr::sysmsg());
                GErr::warn("PortSocket::snd(): sz=%d fd=%d.", static_cast<int>(n), fd());
                return false;
            }
            size_t sent = static_cast<size_t>(done);
            if (sent > left) {
                GErr::warn("PortSocket::snd(): write() sent more than requested");
                return false;
            }
            left -= sent;
            // Skips the parts sent completely, then moves into the one cut short. With parts of 8
            // and 100 bytes and 50 sent, the first is dropped, 42 come off the second, and the
            // next call sends its remaining 58.
            while (msg.msg_iovlen > 0 && sent >= msg.msg_iov->iov_len) {
                sent -= msg.msg_iov->iov_len;
                ++msg.msg_iov;
                --msg.msg_iovlen;
            }
            if (msg.msg_iovlen > 0) {
                msg.msg_iov->iov_base = static_cast<char *>(msg.msg_iov->iov_base) + sent;
                msg.msg_iov->iov_len -= sent;
            }
        }
        return true;
    }

    // Waits until the socket is ready for EVENTS, at most io_timeout_ms; false when it is not.
    bool wait_for(short events)
    {
        pollfd p{fd(), events, 0};
        for (;;) {
            int n = poll(&p, 1, io_timeout_ms);
            if (n < 0 && errno == EINTR)
                continue;
            // A hangup or socket error also counts as ready; the caller's retried read() or
            // sendmsg() then reports it. An interrupted poll starts again with the full time.
            return n > 0;
        }
    }

    // Mirrors the mode last set through non_blocking(); a new port starts out as blocking.
    bool non_blocking_ = false;
};

// Transport for UNIX-domain and IPv4 sockets. A listening server keeps its socket in server_fd_
// and accepts ports from it, while a datagram server's only socket belongs to its port.
class TransportSocket : public Transport {
public:
    TransportSocket(bool server, const NetAddr &address, bool connectionless)
        : Transport(server, address, connectionless)
    {
    }

    ~TransportSocket() override
    {
        // Runs before the base destructor checks for remaining ports. Only servers remove a socket
        // file; a client's address names a file that belongs to its server.
        if (server_fd_ >= 0)
            close(server_fd_);
        if (server_)
            cleanup();
    }

    bool svc_register() override;
    bool non_blocking(bool on) override
    {
        // Affects the listening socket only, so it fails until svc_register() has succeeded. Ports
        // have their own mode.
        return server_fd_ >= 0 && set_non_blocking(server_fd_, on, "TransportSocket");
    }

protected:
    std::unique_ptr<Port> get_port_svc() override;
    std::unique_ptr<Port> get_port_clt() override;
    std::unique_ptr<Port> make_port(int fd) override { return std::make_unique<PortSocket>(fd, this); }

private:
    bool convert_addr(int fd);
    bool unix_path(const char *path);
    void cleanup();
    int family() const { return address_.type() == NetType_INET ? AF_INET : AF_UNIX; }
    const sockaddr *sockaddr_ptr() const
    {
        return address_.type() == NetType_UNIX ? unix_.addr() : reinterpret_cast<const sockaddr *>(&addr_);
    }
    socklen_t sockaddr_len() const { return address_.type() == NetType_UNIX ? unix_.len() : addr_len_; }

    // Holds the Internet address; UNIX-domain addresses live in unix_, and sockaddr_ptr() and
    // sockaddr_len() choose between them by type.
    sockaddr_storage addr_{};
    socklen_t addr_len_ = 0;
    UnixAddress unix_;
    // Set once bind() has created the socket file, so cleanup() never removes a file this
    // transport did not bind.
    bool bound_file_ = false;
};

bool TransportSocket::unix_path(const char *path)
{
    std::string why;
    if (!unix_.set(path, why)) {
        error("Transport::convert_addr(): %s", why.c_str());
        return false;
    }
    return true;
}

// The socket address a server binds: a file in the base directory when the address names
// none, the loopback interface for the Internet.
bool TransportSocket::convert_addr(int fd)
{
    addr_ = sockaddr_storage{};
    switch (address_.type()) {
    case NetType_NONE:
        GErr::fatal("Transport::convert_addr(): no network type");
    case NetType_UNIX:
        if (!address_.full_path()) {
            char name[64];
            // Process id and descriptor keep names apart among live sockets: process 4321 with
            // descriptor 5 gets "bindle.4321.5.socket". The path is stored in address_, so
            // address() can tell clients where to connect.
            std::snprintf(name, sizeof name, "bindle.%d.%d.socket", static_cast<int>(getpid()), fd);
            NetAddrUnix in_base(Bindle::bindle.base(), name);
            address_.str(in_base.str());
        }
        return unix_path(address_.full_path());
    case NetType_INET: {
        sockaddr_in *in = reinterpret_cast<sockaddr_in *>(&addr_);
        in->sin_family = AF_INET;
        // The host in the address is not consulted, so connections from other machines cannot
        // reach the server. With port 0 the kernel picks a free one.
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in->sin_port = htons(static_cast<uint16_t>(address_.port()));
        addr_len_ = sizeof *in;
        return true;
    }
    }
    return false;
}

bool TransportSocket::svc_register()
{
    if (!server_)
        GErr::panic("Transport::svc_register(): not a server");
    if (address_.type() == NetType_NONE) {
        error("Transport::svc_register(): no NetType specified in address");
        return false;
    }
    if (internet_refused())
        return false;
    int fd = socket(family(), SOCK_STREAM, 0);
    if (fd < 0) {
        error("Transport::svc_register(): socket() failed -- %s", GErr::sysmsg());
        return false;
    }
    close_on_exec(fd);
    // For failures after socket(): the error text is already set, and server_fd_ and registered_
    // are still untouched, so closing the local descriptor is enough.
    auto give_up = [&] {
        close(fd);
        return false;
    };
    if (!convert_addr(fd))
        return give_up();
    // A socket file left by an earlier server would make bind() fail with "address in use", even
    // if nobody listens on it.
    if (address_.type() == NetType_UNIX)
        unlink(address_.full_path());
    const bool bound = bind(fd, sockaddr_ptr(), sockaddr_len()) == 0;
    // The kernel resolved the path during bind(), so the directory is no longer needed whichever
    // way it went.
    unix_.release();
    if (!bound) {
        error("Transport::svc_register(): bind(\"%s\") failed -- %s", address_.str(), GErr::sysmsg());
        return give_up();
    }
    // Set before listen(), so the file is also removed at destruction if listen() fails.
    bound_file_ = address_.type() == NetType_UNIX;
    // Without a host in the address, the bound address is read back and stored. That yields the
    // port the kernel picked and gives clients the host that get_port_clt() requires.
    if (address_.type() == NetType_INET && !address_.host()) {
        sockaddr_in actual{};
        socklen_t len = sizeof actual;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&actual), &len) != 0) {
            error("Transport::svc_register(): getsockname() failed -- %s", GErr::sysmsg());
            return give_up();
        }
        char host[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &actual.sin_addr, host, sizeof host);
        address_ = NetAddrInet(host, ntohs(actual.sin_port));
    }
    BINDLE_TRACE(LogBindle, "TransportSocket::svc_register(): addr '%s'", address_.str());
    if (listen(fd, 99) != 0) {
        error("Transport::svc_register(): listen() failed -- %s", GErr::sysmsg());
        return give_up();
    }
    // Published only after every step has succeeded, so a valid server_fd_ always means a
    // listening socket.
    server_fd_ = fd;
    registered_ = true;
    return true;
}

std::unique_ptr<Port> TransportSocket::get_port_svc()
{
    // Datagrams have no connections to accept, so the port receives the bound socket itself and
    // closes it when destroyed. This path does not need svc_register().
    if (connectionless_) {
        int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        if (fd < 0) {
            error("Transport::get_port_svc(): socket() failed -- %s", GErr::sysmsg());
            return nullptr;
        }
        close_on_exec(fd);
        if (address_.type() != NetType_UNIX) {
            close(fd);
            error("Transport::get_port_svc(): datagrams need a UNIX-domain address");
            return nullptr;
        }
        if (!convert_addr(fd)) {
            close(fd);
            return nullptr;
        }
        unlink(address_.full_path());
        const bool bound = bind(fd, sockaddr_ptr(), sockaddr_len()) == 0;
        unix_.release();
        if (!bound) {
            error("Transport::get_port_svc(): bind(\"%s\") failed -- %s", address_.str(), GErr::sysmsg());
            unlink(address_.full_path());
            close(fd);
            return nullptr;
        }
        bound_file_ = true;
        return make_port(fd);
    }
    int fd = accept4(server_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        // On a non-blocking server this means no connection is waiting: nullptr comes back and the
        // previous error text stays, so the text alone does not prove a failure.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            error("Transport::get_port_svc: accept() failed -- %s\n", GErr::sysmsg());
        return nullptr;
    }
    if (address_.type() == NetType_INET)
        no_delay(fd);
    // Under Linux an accepted socket does not inherit non-blocking mode from the listener, which
    // matches the port's initial state.
    return make_port(fd);
}

std::unique_ptr<Port> TransportSocket::get_port_clt()
{
    addr_ = sockaddr_storage{};
    switch (address_.type()) {
    case NetType_NONE:
        GErr::fatal("Transport::get_port_clt(): no NetAddr type");
    case NetType_UNIX:
        if (!address_.full_path()) {
            error("Transport::Port_new(): no address specified");
            return nullptr;
        }
        if (!unix_path(address_.full_path()))
            return nullptr;
        break;
    case NetType_INET: {
        BINDLE_TRACE(LogBindle, "Transport::get_port(): inet '%s' %d", address_.host() ? address_.host() : "<null>",
                     address_.port());
        sockaddr_in *in = reinterpret_cast<sockaddr_in *>(&addr_);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(address_.port()));
        if (!address_.host() || inet_pton(AF_INET, address_.host(), &in->sin_addr) != 1) {
            error("Transport::get_port_clt(): bad Internet host '%s'", address_.host() ? address_.host() : "");
            return nullptr;
        }
        addr_len_ = sizeof *in;
        break;
    }
    }
    int fd = socket(family(), connectionless_ ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        error("Transport::get_port_clt(): socket() failed -- %s", GErr::sysmsg());
        return nullptr;
    }
    close_on_exec(fd);
    // A datagram client is neither bound nor connected: cl_snd() names the receiver each time, and
    // the address checked above is not attached to the socket.
    if (!connectionless_) {
        if (address_.type() == NetType_INET)
            no_delay(fd);
        int rc;
        while ((rc = connect(fd, sockaddr_ptr(), sockaddr_len())) != 0 && errno == EINTR) {
        }
        unix_.release();
        if (rc != 0) {
            error("Transport::get_port_clt(): connect() failed -- %s", GErr::sysmsg());
            close(fd);
            return nullptr;
        }
    }
    unix_.release();
    return make_port(fd);
}

void TransportSocket::cleanup()
{
    const char *path = address_.full_path();
    if (!bound_file_ || address_.type() != NetType_UNIX || !path)
        return;
    BINDLE_TRACE(LogBindle, "Transport::cleanup(): unlink(\"%s\")", path);
    if (unlink(path) != 0)
        GErr::warn("Transport::cleanup(): unlink(\"%s\") failed -- %s", path, GErr::sysmsg());
}

} // namespace

// ---- Port

Port::Port(int fd, Transport *transport) : fd_(fd), transport_(transport)
{
    // The number is padded to two places, so descriptor 7 gives "fd  7"; the longest int still
    // fits in the 16 bytes.
    std::snprintf(name_, sizeof name_, "fd %2d", fd);
    if (transport_)
        ++transport_->ports_;
}

size_t Port::take_ahead(void *p, size_t n)
{
    // Only the position advances; the bytes stay in the vector until read_ahead() finds them all
    // taken. The count may be below n, and is 0 when nothing is left.
    size_t k = std::min(n, ahead_size());
    if (k == 0)
        return 0;
    std::memcpy(p, ahead(), k);
    ahead_at_ += k;
    return k;
}

Port::~Port()
{
    // Uses the transport, which must therefore outlive its ports. The lower count lets a client or
    // datagram transport make a new port.
    if (transport_)
        --transport_->ports_;
    if (fd_ >= 0)
        close(fd_);
}

// ---- Transport

Transport::Transport(bool server, const NetAddr &address, bool connectionless)
    : server_(server), connectionless_(connectionless), address_(address)
{
}

Transport::~Transport()
{
    if (ports_ > 0)
        GErr::panic("Transport::~Transport(): still have %d Ports", ports_);
}

void Transport::error(const char *fmt, ...)
{
    char text[max_error + 1];
    va_list ap;
    va_start(ap, fmt);
    // Longer texts are cut to max_error characters. Formatting into a local buffer first keeps
    // arguments valid even if they point into the old error text.
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    error_ = text;
}

void Transport::enable_internet(bool on) { internet_switch = on; }

// True means refused, with the reason in the error text. Addresses that are not of the Internet
// type pass regardless of the switch.
bool Transport::internet_refused()
{
    if (address_.type() != NetType_INET || internet_switch)
        return false;
    error("%s", internet_disabled);
    return true;
}

std::unique_ptr<Port> Transport::Port_new()
{
    // Checked before the server branch, so it also holds for datagram servers, whose single port
    // owns the bound socket. Stream servers have no limit; stream clients meet theirs below.
    if (connectionless_ && ports_ >= 1) {
        error("Transport::Port_new(): connectionless client can have only one port");
        return nullptr;
    }
    if (internet_refused())
        return nullptr;
    if (server_)
        return get_port_svc();
    if (ports_ >= 1) {
        error("Transport::Port_new(): client can have only one port");
        return nullptr;
    }
    if (address_.type() == NetType_NONE) {
        error("Transport::Port_new(): no address specified");
        return nullptr;
    }
    return get_port_clt();
}

std::unique_ptr<Transport> Transport_make(const char *type, bool server, const NetAddr &address,
                                          bool connectionless)
{
    // A null type selects sockets. No socket is opened here; that waits for svc_register() or
    // Port_new().
    if (type && std::strcmp(type, "socket") != 0)
        GErr::fatal("Transport_make(): unrecognized type '%s'", type);
    return std::make_unique<TransportSocket>(server, address, connectionless);
}
