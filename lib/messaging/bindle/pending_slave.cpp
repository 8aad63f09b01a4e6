/*
 * Collects the addresses that child servers announce and hands each to the proxy waiting for that
 * process. Announcements arrive as datagrams or as records on a stream socket, both shared by all
 * PendingSlave objects and open while at least one exists. wait() either polls both sockets itself
 * or registers them with a notifier, which later delivers through child_available(). In both cases
 * by_msg() finds the record by process id; announcements of processes without a record go to the
 * ready list, where ReadySlave finds them.
 */
#include "pending_slave.h"

#include "bindle.h"
#include "bindle_log.h"
#include "gerr.h"
#include "surrogate.h"
#include "transport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What every proxy in child mode shares.
struct Children {
    std::list<PendingSlave *> pending; // newest first
    std::list<ReadySlave> ready;       // newest first
    std::unique_ptr<Transport> dgram;
    std::unique_ptr<Port> dgram_port;
    std::unique_ptr<Transport> master;
    // Raised by async_register(), lowered by the destructor; at zero the sockets leave the
    // notifier.
    int async_waiting = 0;
    // Set while the sockets are registered with it, otherwise null.
    Notifier *notifier = nullptr;
};

Children &children()
{
    // Created on first use, so it does not depend on the order in which static objects are set up.
    static Children c;
    return c;
}

std::string in_base(const std::string &name) { return std::string(Bindle::bindle.base()) + "/" + name; }

void create_sockets()
{
    Children &c = children();
    for (const char *kind : {"parent", "master"}) {
        // Removes files left under the same names by an earlier process with this id, which would
        // be in the way of the new sockets.
        std::string name = PendingSlave::socket_name(kind, getpid());
        unlink(in_base(name).c_str());
        // Drops the final P, so that both spellings are removed: "bindle.parent.77.socketP" and
        // "bindle.parent.77.socket".
        name.pop_back();
        unlink(in_base(name).c_str());
    }
    NetAddrUnix dgram_at(Bindle::bindle.base(), PendingSlave::socket_name("parent", getpid()).c_str());
    c.dgram = Transport_make(nullptr, true, dgram_at, true);
    c.dgram_port = c.dgram ? c.dgram->Port_new() : nullptr;
    // The datagram socket is required, whereas a missing master socket below gives just a warning.
    // That is why the other functions test the master before using it and the datagram port not.
    if (!c.dgram_port)
        GErr::fatal("PendingSlave::PendingSlave(): could not get Port for child synchronization -- %s",
                    c.dgram ? c.dgram->error() : "no transport");
    NetAddrUnix master_at(Bindle::bindle.base(), PendingSlave::socket_name("master", getpid()).c_str());
    c.master = Transport_make(nullptr, true, master_at, false);
    if (!c.master || !c.master->svc_register())
        GErr::warn("PendingSlave::PendingSlave(): no master socket -- %s", c.master ? c.master->error() : "");
    else
        c.master->non_blocking(true);
}

// A text received from a child: up to its NUL, never beyond what came.
std::string received_text(const char *bytes, size_t n) { return std::string(bytes, strnlen(bytes, n)); }

// One 1024-byte record of a connection waiting on the master socket; false when none waits.
bool read_master_record(std::string &text, bool &failed)
{
    Children &c = children();
    // Tells a connection whose record could not be read (true with failed set) from no connection
    // at all (false).
    failed = false;
    if (!c.master || !c.master->registered())
        return false;
    auto conn = c.master->Port_new();
    if (!conn)
        return false;
    // The listening side does not block, but once a child has connected, its whole record is
    // waited for.
    conn->non_blocking(false);
    char record[PendingSlave::record_size];
    if (!conn->rcv(record, sizeof record)) {
        failed = true;
        return true;
    }
    text = received_text(record, sizeof record);
    return true;
}

void parse_into(NetAddr &address, const std::string &text)
{
    // A text that does not parse leaves the address unchanged; the child still counts as
    // announced.
    if (!address.parse(text.c_str()))
        GErr::warn("PendingSlave::by_msg(): bad child NetAddr '%s'", text.c_str());
}

} // namespace

std::string PendingSlave::socket_name(const char *kind, pid_t pid)
{
    // For "parent" and process 77 this gives "bindle.parent.77.socketP".
    return std::string("bindle.") + kind + "." + std::to_string(pid) + ".socketP";
}

PendingSlave::PendingSlave(Surrogate &owner) : owner_(owner)
{
    Children &c = children();
    // An empty list means that no sockets exist, so this test must come before the record is
    // added.
    if (c.pending.empty())
        create_sockets();
    c.pending.push_front(this);
}

PendingSlave::~PendingSlave()
{
    Children &c = children();
    // Goes first, as the test for the last record below relies on it.
    c.pending.remove(this);
    // The last asynchronous record takes the sockets out of the notifier. This must happen before
    // the ports are closed below, because their descriptors are needed for it.
    if (async_ && --c.async_waiting == 0 && c.notifier) {
        c.notifier->cb_deregister(c.dgram_port->fd());
        if (c.master && c.master->registered())
            c.notifier->cb_deregister(c.master->server_fd());
        c.notifier = nullptr;
    }
    if (c.pending.empty()) {
        // The port goes before the transport that made it.
        c.dgram_port.reset();
        c.dgram.reset();
        c.master.reset();
    }
}

PendingSlave *PendingSlave::by_pid(pid_t pid)
{
    for (PendingSlave *slave : children().pending)
        if (slave->pid_ == pid)
            return slave;
    return nullptr;
}

PendingSlave *PendingSlave::by_msg(const char *text)
{
    Children &c = children();
    std::string announcement = text ? text : "";
    // Newer children send "<address> <pid in hex>": "UN:/tmp/x 1f" is address "UN:/tmp/x" and
    // process 31. A text without a blank is an address alone.
    size_t blank = announcement.find(' ');
    PendingSlave *slave = nullptr;
    if (blank != std::string::npos) {
        std::string address = announcement.substr(0, blank);
        pid_t pid = static_cast<pid_t>(std::strtoul(announcement.c_str() + blank + 1, nullptr, 16));
        slave = pid ? by_pid(pid) : nullptr;
        if (!slave) {
            // No child has process id 0: a text that names none is dropped, never a panic.
            if (pid == 0) {
                GErr::warn("PendingSlave::by_msg(): no child pid in '%s'", announcement.c_str());
                return nullptr;
            }
            // A child that no record here waits for is remembered. The newest entry goes in front,
            // so it is found first if a process id occurs twice.
            c.ready.push_front({NetAddr(), pid});
            parse_into(c.ready.front().address, address);
            return nullptr;
        }
        announcement = address;
    } else {
        if (c.pending.empty())
            GErr::panic("PendingSlave::by_msg(): no pending slave for '%s'", announcement.c_str());
        // An address alone does not say which child sent it, so it can be assigned only while a
        // single record is pending.
        if (c.pending.size() > 1)
            GErr::fatal("PendingSlave::by_msg(): cannot deal with more than one pendinge slave if one of them is a "
                        "BINDLE 1.8 or older server");
        slave = c.pending.front();
    }
    // Lets a later wait() on this record return at once, even if another record's wait() read the
    // message.
    slave->announced_ = true;
    parse_into(slave->address_, announcement);
    return slave;
}

void PendingSlave::pass_on(PendingSlave *slave)
{
    // A null record, from a dropped or remembered announcement, is ignored. A synchronous one
    // keeps its address for its own wait(). The callee gets a copy, which stays good even if it
    // destroys the record.
    if (slave && slave->async_)
        slave->owner_.child_available(NetAddr(slave->address_));
}

void PendingSlave::async_register()
{
    Children &c = children();
    async_ = true;
    // The sockets are shared, so the call that finds the count at zero registers them for all.
    if (c.async_waiting++ > 0 || !owner_.notifier())
        return;
    c.notifier = owner_.notifier();
    c.notifier->cb_register(c.dgram_port->fd(), dgram_readable, nullptr);
    if (c.master && c.master->registered())
        c.notifier->cb_register(c.master->server_fd(), master_readable, nullptr);
}

void PendingSlave::dgram_readable(int, uint16_t, void *)
{
    char bytes[record_size];
    int n = children().dgram_port->cl_rcv(bytes, sizeof bytes);
    if (n < 0)
        GErr::fatal("PendingSlave::cb_child_available(): msg rcv error -- %s", GErr::sysmsg());
    // The text is copied out of the buffer first, bounded by the number of bytes received, as the
    // sender may have left out the NUL.
    pass_on(by_msg(received_text(bytes, static_cast<size_t>(n)).c_str()));
}

void PendingSlave::master_readable(int, uint16_t, void *)
{
    std::string text;
    bool failed = false;
    // No connection is waiting after all, which is no error.
    if (!read_master_record(text, failed))
        return;
    if (failed)
        GErr::fatal("PendingSlave::cb_Child_available(): msg rcv error -- %s", GErr::sysmsg());
    pass_on(by_msg(text.c_str()));
}

bool PendingSlave::wait(pid_t pid, NetAddr &address, bool &done)
{
    Children &c = children();
    // True with done set means the address is filled in; true with done cleared means it will come
    // through child_available(); false means failure, such as a dead child.
    done = true;
    // The loop below alternates between two sockets and the child's state, so no read may block.
    if (!c.dgram_port->non_blocking(true))
        return false;
    // Only this record's announcement: another child's address is not this proxy's.
    if (announced_) {
        address = address_;
        return true;
    }
    if (pid == 0)
        GErr::panic("PendingSlave::wait(): no pid");
    // Set before any message is read, since by_msg() finds this record by it.
    pid_ = pid;
    if (owner_.asynchronous()) {
        async_register();
        address = NetAddr();
        done = false;
        return true;
    }
    for (;;) {
        BINDLE_TRACE(LogBindle, "PendingSlave::wait(): waiting for child ack ...");
        // As large as a stream record: an address in a long directory is longer than 128 bytes.
        char bytes[record_size];
        std::string text;
        int n = c.dgram_port->cl_rcv(bytes, sizeof bytes);
        if (n >= 0) {
            text = received_text(bytes, static_cast<size_t>(n));
        } else if (c.dgram_port->disconnected()) {
            return false;
        } else {
            // No datagram has come, so the master socket is tried next.
            bool failed = false;
            if (read_master_record(text, failed)) {
                if (failed)
                    return false;
            } else {
                int status = 0;
                pid_t got;
                // WNOHANG gives 0 while the child still runs; a call broken off by a signal is
                // repeated. The child's state is looked at when neither socket had a message, so
                // an announcement already read wins over an exit.
                while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
                }
                if (got < 0) {
                    GErr::warn("PendingSlave::wait(): waitpid() failed -- %s", GErr::sysmsg());
                    return false;
                }
                if (got == pid) {
                    if (WIFEXITED(status))
                        GErr::warn("child (pid %d) exited with %d", static_cast<int>(pid), WEXITSTATUS(status));
                    else if (WIFSIGNALED(status))
                        GErr::warn("child (pid %d) signaled with %d", static_cast<int>(pid), WTERMSIG(status));
                    else
                        GErr::warn("child (pid %d) died with wait status %x", static_cast<int>(pid), status);
                    return false;
                }
                // Nothing yet and the child is alive: try again in a second.
                sleep(1);
                continue;
            }
        }
        BINDLE_TRACE(LogBindle, "PendingSlave::wait(): netaddr is '%s'\n", text.c_str());
        // The message may belong to another child, since the sockets are shared. by_msg() then
        // files it under its own record or in the ready list, and the loop goes on waiting for
        // ours.
        PendingSlave *slave = by_msg(text.c_str());
        if (slave == this) {
            address = address_;
            return true;
        }
        pass_on(slave);
    }
}

ReadySlave *ReadySlave::by_pid(pid_t pid)
{
    for (ReadySlave &r : children().ready)
        if (r.pid == pid)
            return &r;
    return nullptr;
}

bool ReadySlave::take(pid_t pid, NetAddr &address)
{
    auto &ready = children().ready;
    for (auto it = ready.begin(); it != ready.end(); ++it)
        if (it->pid == pid) {
            // Copied before the erase destroys the entry. An announcement is thus handed out once;
            // a second take() finds nothing unless the process id was listed twice.
            address = it->address;
            ready.erase(it);
            return true;
        }
    return false;
}
