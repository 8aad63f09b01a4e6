/*
 * Holds the registrations of descriptors and work procedures and runs them from a blocking poll()
 * or select(). Deregistering marks an entry as deleted, and cleanup() erases it later, so that a
 * callback may deregister itself while a list is being walked. Each dispatch sweeps marked
 * entries, runs the work procedures, sweeps again if they removed something, then waits and calls
 * back for the ready descriptors. loop() repeats this until a dispatch reports false, a fallout is
 * seen or terminate() lowers the nesting level.
 */
#include "notifier.h"

#include "bindle_log.h"
#include "gerr.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/select.h>
#include <vector>

// A marker value that is no real function: it is compared with, and must not be called.
const NotifierCB Notifier_FALLOUT = reinterpret_cast<NotifierCB>(std::uintptr_t{1});

namespace {

// Turns a function pointer into what %p expects in the traces.
void *as_ptr(NotifierCB cb) { return reinterpret_cast<void *>(cb); }

} // namespace

// ---- Notifier

Notifier::~Notifier()
{
    // Forces the sweep, so that the lists below hold live entries and the warnings do not count
    // deleted ones.
    needs_cleanup_ = true;
    cleanup();
    if (callbacks_.empty() && workprocs_.empty())
        return;
    GErr::warn("Notifier::~Notifier(): There are callbacks still registered");
    if (!workprocs_.empty())
        GErr::warn("Notifier::~Notifier(): Workproc callbacks exist -- deregistering");
    if (!callbacks_.empty())
        GErr::warn("Notifier::~Notifier(): Regular callbacks exist");
}

bool Notifier::has_work() const
{
    // Marked entries stay in the list until the next sweep, so an empty() test would not do here.
    for (const CBInfo &w : workprocs_)
        if (!w.deleted)
            return true;
    return false;
}

CBInfo *Notifier::cb_register_help(int fd, uint16_t events, NotifierCB cb, void *client_data)
{
    // full() is virtual: the limit is that of the concrete notifier.
    if (full())
        GErr::fatal("Notifier::cb_register_help(): too many callbacks");
    if (cb == Notifier_FALLOUT && nfallouts_ > 0)
        GErr::fatal("Notifier::cb_register_help(): can only register 1 Notifier_FALLOUT callback");
    // A marked entry does not count as a duplicate, so a callback can deregister a descriptor and
    // register it again before the sweep.
    for (const CBInfo &c : callbacks_)
        if (!c.deleted && c.fd == fd)
            GErr::fatal("Notifier::cb_register_help(): dup callback for fd %d", fd);
    // A list keeps its elements in place, so the pointer returned below stays good while others
    // come and go. Adding at the front also keeps a walk already under way from meeting the new
    // entry.
    callbacks_.push_front(CBInfo{fd, events, cb, client_data, 0, false});
    ++ncallbacks_;
    if (cb == Notifier_FALLOUT)
        ++nfallouts_;
    BINDLE_TRACE(LogBindle, "Notifier::cb_register_help(fd %d cb %p)", fd, as_ptr(cb));
    return &callbacks_.front();
}

void Notifier::cb_deregister_help(int fd)
{
    for (CBInfo &c : callbacks_) {
        if (c.deleted || c.fd != fd)
            continue;
        BINDLE_TRACE(LogBindle, "Notifier::cb_deregister_help(fd %d cb %p)", fd, as_ptr(c.cb));
        // Must come before the reset below, which wipes cb.
        if (c.cb == Notifier_FALLOUT)
            --nfallouts_;
        // Clears the entry but leaves its node linked, so that a walk standing on it can still go
        // on. The descriptor becomes -1 and no longer matches a lookup.
        c = CBInfo{};
        c.deleted = true;
        --ncallbacks_;
        needs_cleanup_ = true;
        return;
    }
}

Notifier::Cookie Notifier::wp_register_help(NotifierCB cb, void *client_data)
{
    if (!cb || !client_data)
        GErr::panic("Notifier::wp_register(): NULL callback or client data");
    workprocs_.push_front(CBInfo{-1, 0, cb, client_data, 0, false});
    // The address of the list element is the cookie; it is good until the entry is erased.
    return &workprocs_.front();
}

void Notifier::wp_deregister_help(Cookie cookie)
{
    for (CBInfo &w : workprocs_) {
        // Cookies are compared by address and not followed, so an unknown one is ignored.
        if (&w != cookie || w.deleted)
            continue;
        BINDLE_TRACE(LogBindle, "Notifier::wp_deregister_help rm CBI %p cd %p cb %p\n", static_cast<void *>(&w),
                     w.client_data, as_ptr(w.cb));
        w.deleted = true;
        w.cb = nullptr;
        w.client_data = nullptr;
        needs_cleanup_ = true;
        return;
    }
}

void Notifier::wp_dispatch()
{
    for (auto it = workprocs_.begin(); it != workprocs_.end();) {
        // The iterator moves on before the call, because the procedure may deregister itself and
        // have its own entry freed at once, as NotifierXt does.
        CBInfo &w = *it++;
        if (w.deleted)
            continue;
        if (!w.cb || !w.client_data)
            GErr::panic("Notifier::wp_dispatch(): NULL callback or client data");
        BINDLE_TRACE(LogBindle, "Notifier::wp_dispatch cd %p cb %p", w.client_data, as_ptr(w.cb));
        w.cb(-1, 0, w.client_data);
    }
}

void Notifier::cleanup()
{
    if (!needs_cleanup_)
        return;
    callbacks_.remove_if([](const CBInfo &c) { return c.deleted; });
    workprocs_.remove_if([](const CBInfo &c) { return c.deleted; });
    needs_cleanup_ = false;
}

void Notifier::free_now(CBInfo *info)
{
    BINDLE_ASSERT(info->deleted);
    // An entry lives in one of the two lists; the search by address finds nothing in the other.
    callbacks_.remove_if([info](const CBInfo &c) { return &c == info; });
    workprocs_.remove_if([info](const CBInfo &c) { return &c == info; });
}

// ---- NotifierDirect

NotifierDirect::~NotifierDirect()
{
    if (level_ > 0)
        GErr::warn("NotifierDirect::~NotifierDirect(): there are still %d nested notification loops active", level_);
}

void NotifierDirect::interrupt_handler(bool (*handler)(void *), void *client_data)
{
    handler_ = handler;
    handler_data_ = client_data;
}

void NotifierDirect::loop(bool *fallout)
{
    BINDLE_TRACE(LogBindle, "NotifierDirect::loop() fallout=%p", static_cast<void *>(fallout));
    bool local_fallout = false;
    bool &out = fallout ? *fallout : local_fallout;
    out = false;
    // Each nested loop has its own level. With an outer loop at 1, the inner one gets 2; a
    // terminate() lowers the level to 1, which ends the inner loop and lets the outer one go on.
    int mine = ++level_;
    while (level_ >= mine) {
        if (!dispatch(&out) || out)
            break;
    }
    // Restores the level of the caller also when the loop ended by a fallout or a false dispatch,
    // where terminate() did not lower it.
    level_ = mine - 1;
    BINDLE_ASSERT(level_ >= 0);
}

void NotifierDirect::dispatch_help(CBInfo &info, uint16_t events, bool *fallout)
{
    BINDLE_TRACE(LogBindle, "NotifierDirect::dispatch_help(fd %d cb %p)", info.fd, as_ptr(info.cb));
    // A callback called earlier in the same pass may have deregistered this descriptor.
    if (info.deleted)
        return;
    ++ncalled_;
    if (info.cb == Notifier_FALLOUT)
        *fallout = true;
    else
        info.cb(info.fd, events, info.client_data);
}

bool NotifierDirect::interrupt_check(bool *fallout)
{
    // Tells the dispatch that a wait without events is expected this time, which keeps its warning
    // quiet.
    interrupted_ = true;
    if (handler_ && handler_(handler_data_))
        *fallout = true;
    // The handler may have deregistered entries; if none are left, waiting again would have no
    // purpose.
    if (needs_cleanup_) {
        cleanup();
        if (ncallbacks_ == 0 && !has_work())
            return false;
    }
    return true;
}

// ---- NotifierPoll

CBInfo *NotifierPoll::cb_register(int fd, NotifierCB cb, void *client_data)
{
    return cb_register_help(fd, POLLIN, cb, client_data);
}

CBInfo *NotifierPoll::cb_register(int fd, uint16_t events, NotifierCB cb, void *client_data)
{
    return cb_register_help(fd, events, cb, client_data);
}

bool NotifierPoll::dispatch(bool *fallout)
{
    bool local_fallout = false;
    bool *out = fallout ? fallout : &local_fallout;
    *out = false;
    if (ncallbacks_ == 0 && !has_work())
        return false;
    cleanup();
    wp_dispatch();
    // The work procedures may have removed registrations, so the test for something to do is
    // repeated before the wait.
    if (needs_cleanup_) {
        cleanup();
        if (ncallbacks_ == 0 && !has_work())
            return false;
    }
    std::vector<pollfd> fds;
    std::vector<CBInfo *> infos;
    for (CBInfo &c : callbacks_) {
        if (c.deleted || fds.size() == Notifier_MAX)
            continue;
        fds.push_back(pollfd{c.fd, static_cast<short>(c.events), 0});
        // Slot i of infos belongs to slot i of fds, so both must be filled together.
        infos.push_back(&c);
    }
    // Work procedures alone do not keep a dispatch going: they have run once above, and the result
    // is false.
    if (fds.empty())
        return false;
    interrupted_ = false;
    // A signal ends the wait: the dispatch returns so that the loop runs the work procedures again.
    if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno != EINTR)
            GErr::fatal("NotifierPoll::dispatch(): poll failed -- %s", GErr::sysmsg());
        if (!interrupt_check(out))
            return false;
        // Nothing may be dispatched after a failed wait. The interrupt check may also have swept
        // entries that infos still points to, and zeroed events keep the loop below away from
        // them.
        for (pollfd &f : fds)
            f.revents = 0;
    }
    ncalled_ = 0;
    // The list is newest first, so counting down calls the oldest registration first.
    for (size_t i = fds.size(); i-- > 0;)
        if (fds[i].revents)
            dispatch_help(*infos[i], static_cast<uint16_t>(fds[i].revents), out);
    if (ncalled_ == 0 && !interrupted_)
        GErr::warn("NotifierPoll::dispatch(): poll() returned without events");
    return true;
}

// ---- NotifierSelect

CBInfo *NotifierSelect::cb_register(int fd, NotifierCB cb, void *client_data)
{
    return cb_register_help(fd, 0, cb, client_data);
}

bool NotifierSelect::dispatch(bool *fallout)
{
    bool local_fallout = false;
    bool *out = fallout ? fallout : &local_fallout;
    *out = false;
    if (ncallbacks_ == 0 && !has_work())
        return false;
    cleanup();
    wp_dispatch();
    if (needs_cleanup_) {
        cleanup();
        if (ncallbacks_ == 0 && !has_work())
            return false;
    }
    fd_set readable;
    FD_ZERO(&readable);
    int top = -1;
    for (CBInfo &c : callbacks_) {
        if (c.deleted)
            continue;
        // FD_SET on a number outside 0 to FD_SETSIZE - 1 would write outside the set.
        if (c.fd >= FD_SETSIZE || c.fd < 0)
            GErr::fatal("Notifier::dispatch(): exceeded fd limit of %d", FD_SETSIZE);
        FD_SET(c.fd, &readable);
        top = std::max(top, c.fd);
    }
    if (top < 0)
        return false;
    interrupted_ = false;
    fd_set ready = readable;
    // select() takes the highest descriptor plus one: for 3 and 7 it is given 8.
    if (select(top + 1, &ready, nullptr, nullptr, nullptr) < 0) {
        if (errno != EINTR)
            GErr::fatal("NotifierSelect::dispatch(): select failed -- %s", GErr::sysmsg());
        if (!interrupt_check(out))
            return false;
        // After an error the contents of the set are unspecified, so it is emptied before the walk
        // below.
        FD_ZERO(&ready);
    }
    ncalled_ = 0;
    for (CBInfo &c : callbacks_)
        if (!c.deleted && FD_ISSET(c.fd, &ready))
            dispatch_help(c, 0, out);
    if (ncalled_ == 0 && !interrupted_)
        GErr::warn("NotifierSelect::dispatch(): select() returned but had no events");
    return true;
}
