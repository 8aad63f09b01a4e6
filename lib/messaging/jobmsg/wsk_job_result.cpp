#include "wsk_job_result.h"

#include "rwpersist.h"

namespace {
const RWRegister<Wsk_HivebuildJobResult> register_result{"Wsk_HivebuildJobResult"};
const RWRegister<Wsk_BuildScopeJobResult> register_scope_result{"Wsk_BuildScopeJobResult"};
const RWRegister<Wsk_BsToolJobResultMsg> register_result_msg{"Wsk_BsToolJobResultMsg"};
const RWRegister<Wsk_JobDoneMsg> register_done{"Wsk_JobDoneMsg"};
}  // namespace

void Wsk_HivebuildJobResult::setResult(int id, int cmdStatus, int jobStatus)
{
    setId(id);
    setCmdStatus(cmdStatus);
    setJobStatus(jobStatus);
}

void Wsk_HivebuildJobResult::dump(std::ostream &out) const
{
    out << "---------- Wsk_HivebuildJobResult ----------\n"
        << "jobId: " << getId() << "\n"
        << "cmdStatus: " << getCmdStatus() << "\n"
        << "jobStatus: " << getJobStatus() << "\n"
        << "========== Wsk_HivebuildJobResult ==========\n";
}

RWspace Wsk_HivebuildJobResult::binaryStoreSize() const
{
    return recursiveStoreSize(&cmdStatus_) + recursiveStoreSize(&jobStatus_) + recursiveStoreSize(&id_);
}

int Wsk_HivebuildJobResult::compareTo(const RWCollectable *other) const
{
    const Wsk_HivebuildJobResult *o = same(other);
    return o ? wsk_int_difference(getId(), o->getId()) : RWCollectable::compareTo(other);
}

bool Wsk_HivebuildJobResult::isEqual(const RWCollectable *other) const
{
    const Wsk_HivebuildJobResult *o = same(other);
    return o && o->getId() == getId();
}

void Wsk_HivebuildJobResult::restoreGuts(RWvistream &s)
{
    recursiveRestoreFrom(s, &cmdStatus_);
    recursiveRestoreFrom(s, &jobStatus_);
    recursiveRestoreFrom(s, &id_);
}

void Wsk_HivebuildJobResult::saveGuts(RWvostream &s) const
{
    recursiveSaveOn(s, &cmdStatus_);
    recursiveSaveOn(s, &jobStatus_);
    recursiveSaveOn(s, &id_);
}

Wsk_BuildScopeJobResult::Wsk_BuildScopeJobResult(const Wsk_CmdOutput *output, const Wsk_HivebuildJobResult *result)
    : result_(result ? *result : Wsk_HivebuildJobResult()), output_(output ? *output : Wsk_CmdOutput())
{
}

RWspace Wsk_BuildScopeJobResult::binaryStoreSize() const
{
    return recursiveStoreSize(&result_) + recursiveStoreSize(&output_);
}

int Wsk_BuildScopeJobResult::compareTo(const RWCollectable *other) const
{
    const Wsk_BuildScopeJobResult *o = same(other);
    return output_.compareTo(o ? &o->output_ : other);
}

bool Wsk_BuildScopeJobResult::isEqual(const RWCollectable *other) const
{
    const Wsk_BuildScopeJobResult *o = same(other);
    return o && result_.isEqual(&o->result_);
}

void Wsk_BuildScopeJobResult::restoreGuts(RWvistream &s)
{
    recursiveRestoreFrom(s, &result_);
    recursiveRestoreFrom(s, &output_);
}

void Wsk_BuildScopeJobResult::saveGuts(RWvostream &s) const
{
    recursiveSaveOn(s, &result_);
    recursiveSaveOn(s, &output_);
}

int Wsk_BsToolJobResultMsg::compareTo(const RWCollectable *other) const
{
    const Wsk_BsToolJobResultMsg *o = same(other);
    return wsk_sign(o ? jobResult_.compareTo(&o->jobResult_) : RWCollectable::compareTo(other));
}

bool Wsk_BsToolJobResultMsg::isEqual(const RWCollectable *other) const
{
    const Wsk_BsToolJobResultMsg *o = same(other);
    return o && jobResult_.isEqual(&o->jobResult_);
}

void Wsk_BsToolJobResultMsg::restoreGuts(RWvistream &s) { recursiveRestoreFrom(s, &jobResult_); }

void Wsk_BsToolJobResultMsg::saveGuts(RWvostream &s) const { recursiveSaveOn(s, &jobResult_); }

void Wsk_JobDoneMsg::setJobResult(const Wsk_HivebuildJobResult *result)
{
    if (result)
        result_.setResult(result->getId(), result->getCmdStatus(), result->getJobStatus());
}

RWspace Wsk_JobDoneMsg::binaryStoreSize() const
{
    return recursiveStoreSize(&result_) + recursiveStoreSize(&cnt_) + recursiveStoreSize(&max_) +
           recursiveStoreSize(&load_);
}

int Wsk_JobDoneMsg::compareTo(const RWCollectable *other) const
{
    const Wsk_JobDoneMsg *o = same(other);
    return wsk_sign(o ? result_.compareTo(&o->result_) : RWCollectable::compareTo(other));
}

bool Wsk_JobDoneMsg::isEqual(const RWCollectable *other) const
{
    const Wsk_JobDoneMsg *o = same(other);
    return o && result_.isEqual(&o->result_);
}

void Wsk_JobDoneMsg::restoreGuts(RWvistream &s)
{
    recursiveRestoreFrom(s, &result_);
    recursiveRestoreFrom(s, &cnt_);
    recursiveRestoreFrom(s, &max_);
    recursiveRestoreFrom(s, &load_);
}

void Wsk_JobDoneMsg::saveGuts(RWvostream &s) const
{
    recursiveSaveOn(s, &result_);
    recursiveSaveOn(s, &cnt_);
    recursiveSaveOn(s, &max_);
    recursiveSaveOn(s, &load_);
}
