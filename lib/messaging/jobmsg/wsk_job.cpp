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

Wsk_AbstractJob::Wsk_AbstractJob(const Wsk_AbstractJob &other)
    : RWCollectableOf(other), jobId_(other.jobId_), immediate_(other.immediate_), target_(other.target_),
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

RWspace Wsk_AbstractJob::binaryStoreSize() const
{
    return recursiveStoreSize(&jobId_) + recursiveStoreSize(&immediate_) + recursiveStoreSize(&target_) +
           recursiveStoreSize(&commands_);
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

void Wsk_AbstractJob::restoreGuts(RWvistream &s)
{
    recursiveRestoreFrom(s, &jobId_);
    recursiveRestoreFrom(s, &immediate_);
    recursiveRestoreFrom(s, &target_);
    recursiveRestoreFrom(s, &commands_);
}

void Wsk_AbstractJob::saveGuts(RWvostream &s) const
{
    recursiveSaveOn(s, &jobId_);
    recursiveSaveOn(s, &immediate_);
    recursiveSaveOn(s, &target_);
    recursiveSaveOn(s, &commands_);
}

Wsk_ServerJob::Wsk_ServerJob(int jobId, const char *target, const char *host, const char *user)
    : job_(target, jobId), userHost_(user, host)
{
}

RWspace Wsk_ServerJob::binaryStoreSize() const { return recursiveStoreSize(&job_) + recursiveStoreSize(&userHost_); }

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

void Wsk_ServerJob::restoreGuts(RWvistream &s)
{
    recursiveRestoreFrom(s, &job_);
    recursiveRestoreFrom(s, &userHost_);
}

void Wsk_ServerJob::saveGuts(RWvostream &s) const
{
    recursiveSaveOn(s, &job_);
    recursiveSaveOn(s, &userHost_);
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

void Wsk_BsToolJobStartMsg::restoreGuts(RWvistream &s) { recursiveRestoreFrom(s, &serverJob_); }

void Wsk_BsToolJobStartMsg::saveGuts(RWvostream &s) const { recursiveSaveOn(s, &serverJob_); }
