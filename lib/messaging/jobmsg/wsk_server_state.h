// The distributed make's record of one build server: its user and host, job counts, load,
// the process that reaches it, and XDR streams on the two descriptors that talk to it.
#pragma once
#include <cstdio>
#include <memory>
#include <ostream>

#include <rpc/xdr.h>

#include "wsk_job_result.h"
#include "wsk_user_host.h"

// The distributed make's server states; the record only carries them.
enum ServerState : int {};

// A standard-I/O stream on a duplicate of a descriptor with an XDR stream over it; the
// descriptor itself stays the caller's.
class Wsk_xdr_file {
public:
    // Null when the descriptor cannot be duplicated or opened in MODE.
    static std::unique_ptr<Wsk_xdr_file> open(int fd, const char *mode, xdr_op op);
    Wsk_xdr_file(const Wsk_xdr_file &) = delete;
    Wsk_xdr_file &operator=(const Wsk_xdr_file &) = delete;
    ~Wsk_xdr_file();
    XDR *xdrs() { return &xdrs_; }

private:
    Wsk_xdr_file(FILE *file, xdr_op op);
    FILE *file_;
    XDR xdrs_;
};

class Wsk_ServerState : public RWMembersOf<Wsk_ServerState> {
public:
    static constexpr RWClassID classID = WSK_SERVER_STATE_ID;
    Wsk_ServerState() = default;
    Wsk_ServerState(int maximum, const char *host, const char *user);
    // The other's user, host and numbers (path empty), its descriptors, and streams of its own
    // on them where the other has streams (failures are not reported).
    Wsk_ServerState(const Wsk_ServerState &other) : Wsk_ServerState(other, false) {}

    const char *getUser() const { return userHost_.getUser(); }
    void setUser(const char *user) { userHost_.setUser(user); }
    const char *getHost() const { return userHost_.getHost(); }
    void setHost(const char *host) { userHost_.setHost(host); }
    const char *getPath() const { return userHost_.getPath(); }
    void setPath(const char *path) { userHost_.setPath(path); }
    ServerState state() const { return static_cast<ServerState>(state_.value()); }
    void state(ServerState s) { state_.value(s); }
    int count() const { return count_.value(); }
    void count(int n) { count_.value(n); }
    void increment() { count_.value(count() + 1); }
    void decrement() { count_.value(count() - 1); }
    int maximum() const { return maximum_.value(); }
    void maximum(int n) { maximum_.value(n); }
    int advisoryMaximum() const { return advisory_.value(); }
    void advisoryMaximum(int n) { advisory_.value(n); }
    int getLoad() const { return load_.value(); }
    void setLoad(int load) { load_.value(load); }
    int getRshPid() const { return rshPid_.value(); }
    void setRshPid(int pid) { rshPid_.value(pid); }
    // Advisory maximum := the smaller of maximum and M's max minus M's count.
    void setAdvisoryMaximum(const Wsk_JobDoneMsg *m);
    // Maximum := M's max when that is smaller.
    void setClientMaximum(const Wsk_JobDoneMsg *m);
    // One job fewer; M is not read.
    void updateState(const Wsk_JobDoneMsg *m);
    // Opens a decoder on IN_FD ("r") and an encoder on OUT_FD ("a"): 1, or 0 after printing
    // why on standard output (a descriptor not reached stays unset).
    int createInOutXdrs(int inFd, int outFd);
    int inFd() const { return inFd_; }
    int outFd() const { return outFd_; }
    XDR *inXdrs() const { return in_ ? in_->xdrs() : nullptr; }
    XDR *outXdrs() const { return out_ ? out_->xdrs() : nullptr; }
    void dump(std::ostream &out) const;

    // The copying constructor's state with the path as well: the same contents.
    RWCollectable *copy() const override;
    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return static_cast<unsigned>(getRshPid()); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 7>{&userHost_, &state_, &count_, &maximum_, &advisory_, &load_, &rshPid_};
    }

private:
    Wsk_ServerState(const Wsk_ServerState &other, bool keep_path);

    Wsk_UserHost userHost_;
    RWCollectableInt state_;
    RWCollectableInt count_;
    RWCollectableInt maximum_{2};
    RWCollectableInt advisory_;
    RWCollectableInt load_;
    RWCollectableInt rshPid_{-1};
    int inFd_ = 0;
    int outFd_ = 0;
    std::unique_ptr<Wsk_xdr_file> in_;
    std::unique_ptr<Wsk_xdr_file> out_;
};
