/*
 * Fills, prints and compares job results and the objects that wrap them. Equality passes inward to
 * Wsk_HivebuildJobResult, where the id alone decides, so two results with different statuses but
 * the same id are equal. Ordering takes the same way except in Wsk_BuildScopeJobResult, which
 * orders by its output lines, and the two message classes reduce the outcome to -1, 0 or 1.
 */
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

// Null arguments are replaced by default-built temporaries; the output copy gets a cursor on its
// own list.
Wsk_BuildScopeJobResult::Wsk_BuildScopeJobResult(const Wsk_CmdOutput *output, const Wsk_HivebuildJobResult *result)
    : result_(result ? *result : Wsk_HivebuildJobResult()), output_(output ? *output : Wsk_CmdOutput())
{
}

int Wsk_BuildScopeJobResult::compareTo(const RWCollectable *other) const
{
    const Wsk_BuildScopeJobResult *o = same(other);
    // The id plays no part here, so 0 speaks for the output lines and not for isEqual.
    return output_.compareTo(o ? &o->output_ : other);
}

bool Wsk_BuildScopeJobResult::isEqual(const RWCollectable *other) const
{
    const Wsk_BuildScopeJobResult *o = same(other);
    return o && result_.isEqual(&o->result_);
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

void Wsk_JobDoneMsg::setJobResult(const Wsk_HivebuildJobResult *result)
{
    // Copies the three values; with null the earlier result stays as it was. cnt_, max_ and load_
    // are not touched.
    if (result)
        result_.setResult(result->getId(), result->getCmdStatus(), result->getJobStatus());
}

int Wsk_JobDoneMsg::compareTo(const RWCollectable *other) const
{
    const Wsk_JobDoneMsg *o = same(other);
    // Ids 7 and 10 differ by -3, which wsk_sign turns into -1.
    return wsk_sign(o ? result_.compareTo(&o->result_) : RWCollectable::compareTo(other));
}

bool Wsk_JobDoneMsg::isEqual(const RWCollectable *other) const
{
    const Wsk_JobDoneMsg *o = same(other);
    return o && result_.isEqual(&o->result_);
}

