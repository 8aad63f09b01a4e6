// The result of a job (id, command status, job status), with its output for the build GUI,
// the job-result message and the job-done report of the distributed make.
#pragma once
#include <ostream>

#include "wsk_cmd_output.h"

// A plain record of an id and two statuses, whose identity is the id: setting another status
// changes neither equality, order nor hash.
class Wsk_HivebuildJobResult : public RWMembersOf<Wsk_HivebuildJobResult> {
public:
    static constexpr RWClassID classID = WSK_HIVEBUILD_JOB_RESULT_ID;
    Wsk_HivebuildJobResult() = default;
    // Takes the id first, though the members, and so the saved order, have it last.
    Wsk_HivebuildJobResult(int id, int cmdStatus, int jobStatus) : cmdStatus_(cmdStatus), jobStatus_(jobStatus), id_(id) {}

    int getId() const { return id_.value(); }
    void setId(int id) { id_.value(id); }
    int getCmdStatus() const { return cmdStatus_.value(); }
    void setCmdStatus(int status) { cmdStatus_.value(status); }
    int getJobStatus() const { return jobStatus_.value(); }
    void setJobStatus(int status) { jobStatus_.value(status); }
    void setResult(int id, int cmdStatus, int jobStatus);
    int done() const { return getJobStatus(); }
    int reject() const { return getJobStatus(); }
    void dump(std::ostream &out) const;

    int compareTo(const RWCollectable *other) const override;
    // Agrees with isEqual, which looks at the id too; a negative id wraps, so -1 gives 4294967295.
    unsigned hash() const override { return static_cast<unsigned>(getId()); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        // A result built as (12, 1, 0) is saved as 1, 0, 12. Writer and reader must share this
        // order, or an id would be read as a status.
        return std::array<const RWCollectable *, 3>{&cmdStatus_, &jobStatus_, &id_};
    }

private:
    RWCollectableInt cmdStatus_;
    RWCollectableInt jobStatus_;
    RWCollectableInt id_;
};

// The result accessors of a class holding a Wsk_HivebuildJobResult in result_.
#define WSK_JOB_RESULT_ACCESSORS(result_)                                                            \
    int getId() const { return result_.getId(); }                                                   \
    void setId(int id) { result_.setId(id); }                                                       \
    int getCmdStatus() const { return result_.getCmdStatus(); }                                     \
    void setCmdStatus(int status) { result_.setCmdStatus(status); }                                 \
    int getJobStatus() const { return result_.getJobStatus(); }                                     \
    void setJobStatus(int status) { result_.setJobStatus(status); }                                 \
    void setResult(int id, int cmdStatus, int jobStatus) { result_.setResult(id, cmdStatus, jobStatus); } \
    int done() const { return result_.done(); }                                                     \
    int reject() const { return result_.reject(); }

// Joins a job's result with its output lines. The result accessors go to result_ and the line
// accessors to output_, whose one cursor serves nextOutput, getNextOutput, currentOutput and
// current.
class Wsk_BuildScopeJobResult : public RWMembersOf<Wsk_BuildScopeJobResult> {
public:
    static constexpr RWClassID classID = WSK_BUILDSCOPE_JOB_RESULT_ID;
    Wsk_BuildScopeJobResult() = default;
    // Holds copies of OUTPUT and RESULT (null: an empty one).
    Wsk_BuildScopeJobResult(const Wsk_CmdOutput *output, const Wsk_HivebuildJobResult *result);

    // The macro brings no reset; to read the lines again from the start, call getOutput().reset().
    WSK_JOB_RESULT_ACCESSORS(result_)
    std::size_t elementCount() const { return output_.elementCount(); }
    const char *nextOutput() { return output_.nextOutput(); }
    // Advances the same cursor as nextOutput, so mixing the two does not read a line twice.
    const char *getNextOutput() { return output_.nextOutput(); }
    // Looks again at the line last returned by nextOutput without moving on.
    const char *currentOutput() const { return output_.currentOutput(); }
    RWCollectableString *current() const { return output_.current(); }
    // A null line is stored as an empty text, so it still counts in elementCount.
    void appendOutput(const char *line) { output_.appendOutput(line); }
    Wsk_HivebuildJobResult &getResult() { return result_; }
    Wsk_CmdOutput &getOutput() { return output_; }

    // Compares output lines, while hash and isEqual use the id in result_; a sorted and a hashed
    // collection can therefore treat the same two objects differently.
    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return result_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 2>{&result_, &output_};
    }

private:
    Wsk_HivebuildJobResult result_;
    Wsk_CmdOutput output_;
};

// The message around one Wsk_BuildScopeJobResult. It starts empty and is filled through setResult
// and appendOutput, or through the reference from getJobResult.
class Wsk_BsToolJobResultMsg : public RWMembersOf<Wsk_BsToolJobResultMsg> {
public:
    static constexpr RWClassID classID = WSK_BSTOOL_JOB_RESULT_MSG_ID;

    WSK_JOB_RESULT_ACCESSORS(jobResult_)
    const char *nextOutput() { return jobResult_.nextOutput(); }
    RWCollectableString *current() const { return jobResult_.current(); }
    const char *currentOutput() const { return jobResult_.currentOutput(); }
    void appendOutput(const char *line) { jobResult_.appendOutput(line); }
    // Gives access to the held object itself, so changes made through it alter this message.
    Wsk_BuildScopeJobResult &getJobResult() { return jobResult_; }

    int compareTo(const RWCollectable *other) const override;  // -1, 0 or 1
    unsigned hash() const override { return jobResult_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 1>{&jobResult_};
    }

private:
    Wsk_BuildScopeJobResult jobResult_;
};

// Carries a job result together with three numbers, cnt, max and load. Equality, order and hash
// look at the result alone, so messages that differ only in those numbers are equal.
class Wsk_JobDoneMsg : public RWMembersOf<Wsk_JobDoneMsg> {
public:
    static constexpr RWClassID classID = WSK_JOB_DONE_MSG_ID;
    Wsk_JobDoneMsg() = default;
    // Leaves result_ default-built; it is filled afterwards with setJobResult or setResult.
    Wsk_JobDoneMsg(int cnt, int max, int load) : cnt_(cnt), max_(max), load_(load) {}

    int getCnt() const { return cnt_.value(); }
    void setCnt(int cnt) { cnt_.value(cnt); }
    int getMax() const { return max_.value(); }
    void setMax(int max) { max_.value(max); }
    int getLoad() const { return load_.value(); }
    void setLoad(int load) { load_.value(load); }
    Wsk_HivebuildJobResult &getJobResult() { return result_; }
    // Keeps a copy of RESULT; null is ignored.
    void setJobResult(const Wsk_HivebuildJobResult *result);
    // These setters write into result_ directly, as does the reference from getJobResult.
    WSK_JOB_RESULT_ACCESSORS(result_)
    void dump(std::ostream &out) const { result_.dump(out); }

    int compareTo(const RWCollectable *other) const override;  // -1, 0 or 1
    unsigned hash() const override { return result_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 4>{&result_, &cnt_, &max_, &load_};
    }

private:
    Wsk_HivebuildJobResult result_;
    RWCollectableInt cnt_;
    RWCollectableInt max_;
    RWCollectableInt load_;
};
