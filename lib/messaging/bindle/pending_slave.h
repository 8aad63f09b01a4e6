// Child mode: a proxy waits for the child it started to announce its address on one of the
// parent's two sockets ("bindle.parent.<pid>.socketP" for datagrams, "bindle.master.<pid>.socketP"
// for 1024-byte records), named after this process and alive while any proxy waits.
#ifndef BINDLE_PENDING_SLAVE_H
#define BINDLE_PENDING_SLAVE_H

#include "netaddr.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

class Surrogate;

class PendingSlave {
public:
    static constexpr size_t record_size = 1024;
    // "bindle.<kind>.<pid>.socketP".
    static std::string socket_name(const char *kind, pid_t pid);

    explicit PendingSlave(Surrogate &owner);
    ~PendingSlave();
    PendingSlave(const PendingSlave &) = delete;
    PendingSlave &operator=(const PendingSlave &) = delete;

    // Waits for the child (a synchronous proxy) or starts listening for it (an asynchronous one:
    // the empty address, not done). True when an address is in hand; done: the wait is over.
    bool wait(pid_t pid, NetAddr &address, bool &done);

    static PendingSlave *by_pid(pid_t pid);
    // Files an announcement: the record it belongs to, or none (a ready child is kept).
    static PendingSlave *by_msg(const char *text);

    Surrogate &owner() const { return owner_; }
    bool announced() const { return announced_; }
    const NetAddr &address() const { return address_; }

private:
    static void dgram_readable(int fd, uint16_t events, void *);
    static void master_readable(int fd, uint16_t events, void *);
    // Hands an announcement for a waiting asynchronous proxy to it.
    static void pass_on(PendingSlave *slave);
    void async_register();

    bool announced_ = false;
    NetAddr address_;
    Surrogate &owner_;
    pid_t pid_ = 0;
    bool async_ = false;
};

// A child that announced itself before its proxy waited (newest first).
struct ReadySlave {
    NetAddr address;
    pid_t pid;

    // The record of PID, or none.
    static ReadySlave *by_pid(pid_t pid);
    // Takes the announced address of the child and drops its record: false when it has not
    // announced.
    static bool take(pid_t pid, NetAddr &address);
};

#endif
