/*
 * Implements three nested layers: the start message holds a server job, which holds a job with its
 * command list. Comparison and equality are passed down layer by layer to the job, where the job
 * id alone counts; target, commands, user and host take no part. An object that same() rejects is
 * unequal and is ordered by the base class.
 */
#include "wsk_job.h"

#include "rwpersist.h"

namespace {
const RWRegister<Wsk_AbstractJob> register_job{"Wsk_AbstractJob"};
const RWRegister<Wsk_ServerJob> register_server_job{"Wsk_ServerJob"};
const RWRegister<Wsk_BsToolJobStartMsg> register_start{"Wsk_BsToolJobStartMsg"};
}  // namespace

Wsk_AbstractJob::Wsk_AbstractJob(const char *target, int jobId) : jobId_(jobId), cursor_(commands_)
{
    setTarget(target);
}

// Binds the cursor to this object's own commands_; copying other.cursor_ instead would leave it
// tied to the other job's list.
Wsk_AbstractJob::Wsk_AbstractJob(const Wsk_AbstractJob &other)
    : RWMembersOf(other), jobId_(other.jobId_), immediate_(other.immediate_), target_(other.target_),
      commands_(other.commands_), cursor_(commands_)
{
}

void Wsk_AbstractJob::dump(std::ostream &out) const
{
    out << "---------- Wsk_AbstractJob ----------\n"
        << "jobId: " << getJobId() << "\n"
        << "immediateOutput: " << getImmediateOutput() << "\n"
        << "target: " << getTarget() << "\n";
    commands_.dump(out);
    out << "========== Wsk_AbstractJob ==========\n";
}

int Wsk_AbstractJob::compareTo(const RWCollectable *other) const
{
    const Wsk_AbstractJob *o = same(other);
    return o ? wsk_int_difference(getJobId(), o->getJobId()) : RWCollectable::compareTo(other);
}

bool Wsk_AbstractJob::isEqual(const RWCollectable *other) const
{
    const Wsk_AbstractJob *o = same(other);
    return o && o->getJobId() == getJobId();
}

// The arguments are reordered for the members: (7, "all", "h1", "u1") builds job_ from ("all", 7)
// and userHost_ from ("u1", "h1").
Wsk_ServerJob::Wsk_ServerJob(int jobId, const char *target, const char *host, const char *user)
    : job_(target, jobId), userHost_(user, host)
{
}

int Wsk_ServerJob::compareTo(const RWCollectable *other) const
{
    const Wsk_ServerJob *o = same(other);
    return o ? job_.compareTo(&o->job_) : RWCollectable::compareTo(other);
}

bool Wsk_ServerJob::isEqual(const RWCollectable *other) const
{
    const Wsk_ServerJob *o = same(other);
    return o && job_.isEqual(&o->job_);
}

int Wsk_BsToolJobStartMsg::compareTo(const RWCollectable *other) const
{
    const Wsk_BsToolJobStartMsg *o = same(other);
    return o ? serverJob_.compareTo(&o->serverJob_) : RWCollectable::compareTo(other);
}

bool Wsk_BsToolJobStartMsg::isEqual(const RWCollectable *other) const
{
    const Wsk_BsToolJobStartMsg *o = same(other);
    return o && serverJob_.isEqual(&o->serverJob_);
}

