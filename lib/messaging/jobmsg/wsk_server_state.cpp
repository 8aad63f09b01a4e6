/*
 * Keeps one build server's numbers and its two XDR streams. Wsk_JobDoneMsg replies change the
 * limits and the count, while createInOutXdrs() attaches the streams through Wsk_xdr_file::open(),
 * which the copying constructor also uses so that each record owns its own streams. Comparison,
 * equality and hash go by rshPid alone, so a record's place in a hashed or sorted collection
 * depends on that number staying the same.
 */
#include "wsk_server_state.h"

#include <algorithm>
#include <unistd.h>

#include "libpubhvbi18n.h"
#include "rwpersist.h"

namespace {
const RWRegister<Wsk_ServerState> register_state{"Wsk_ServerState"};
}

std::unique_ptr<Wsk_xdr_file> Wsk_xdr_file::open(int fd, const char *mode, xdr_op op)
{
    // The stream gets a duplicate because fclose() closes the descriptor under it, and the
    // caller's must stay open.
    int copy = dup(fd);
    if (copy < 0)
        return nullptr;
    FILE *file = fdopen(copy, mode);
    if (!file) {
        // Without a FILE nothing else owns the duplicate, so it is closed here.
        close(copy);
        return nullptr;
    }
    return std::unique_ptr<Wsk_xdr_file>(new Wsk_xdr_file(file, op));
}

Wsk_xdr_file::Wsk_xdr_file(FILE *file, xdr_op op) : file_(file) { xdrstdio_create(&xdrs_, file_, op); }

Wsk_xdr_file::~Wsk_xdr_file()
{
    // Destroying the XDR stream flushes the FILE, so it must come before fclose().
    xdr_destroy(&xdrs_);
    fclose(file_);
}

Wsk_ServerState::Wsk_ServerState(int maximum, const char *host, const char *user)
    : userHost_(user, host), maximum_(maximum)
{
}

Wsk_ServerState::Wsk_ServerState(const Wsk_ServerState &other, bool keep_path)
    : RWMembersOf(other), userHost_(other.userHost_), state_(other.state_),
      count_(other.count_), maximum_(other.maximum_), advisory_(other.advisory_), load_(other.load_),
      rshPid_(other.rshPid_), inFd_(other.inFd_), outFd_(other.outFd_),
      in_(other.in_ ? Wsk_xdr_file::open(inFd_, "r", XDR_DECODE) : nullptr),
      out_(other.out_ ? Wsk_xdr_file::open(outFd_, "a", XDR_ENCODE) : nullptr)
{
    // The public copying constructor passes false and drops the path; copy() passes true and keeps
    // it.
    if (!keep_path)
        userHost_.setPath("");
}

RWCollectable *Wsk_ServerState::copy() const { return new Wsk_ServerState(*this, true); }

void Wsk_ServerState::setAdvisoryMaximum(const Wsk_JobDoneMsg *m)
{
    // With a maximum of 4 and a message of max 6 and count 3, the result is min(4, 3) = 3.
    advisoryMaximum(std::min(maximum(), wsk_int_difference(m->getMax(), m->getCnt())));
}

void Wsk_ServerState::setClientMaximum(const Wsk_JobDoneMsg *m)
{
    if (maximum() > m->getMax())
        maximum(m->getMax());
}

void Wsk_ServerState::updateState(const Wsk_JobDoneMsg *) { decrement(); }

int Wsk_ServerState::createInOutXdrs(int inFd, int outFd)
{
    inFd_ = inFd;
    in_ = Wsk_xdr_file::open(inFd, "r", XDR_DECODE);
    if (!in_) {
        std::printf("%s\n", libpubhvbi18n_text(E_INFD_FDOPEN));
        return 0;
    }
    outFd_ = outFd;
    out_ = Wsk_xdr_file::open(outFd, "a", XDR_ENCODE);
    // The decoder opened above stays in place when this fails.
    if (!out_) {
        std::printf("%s\n", libpubhvbi18n_text(E_OUTFD_FDOPEN));
        return 0;
    }
    return 1;
}

void Wsk_ServerState::dump(std::ostream &out) const
{
    out << "---------- Wsk_ServerState ----------\n"
        << "server_state: " << state() << " job_count: " << count() << " maximum_jobs: " << maximum()
        << " advisory_max: " << advisoryMaximum() << " load: " << getLoad() << " rshPid: " << getRshPid() << "\n"
        << "========== Wsk_ServerState ==========\n";
}

int Wsk_ServerState::compareTo(const RWCollectable *other) const
{
    const Wsk_ServerState *o = same(other);
    return o ? wsk_int_difference(getRshPid(), o->getRshPid()) : RWCollectable::compareTo(other);
}

bool Wsk_ServerState::isEqual(const RWCollectable *other) const
{
    const Wsk_ServerState *o = same(other);
    return o && o->getRshPid() == getRshPid();
}

