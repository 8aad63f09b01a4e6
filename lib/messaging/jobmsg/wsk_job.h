// A job (id, immediate-output flag, target, commands), the job on its server, and the
// job-start message.
#pragma once
#include <ostream>

#include "wsk_hivebuild_command.h"
#include "wsk_user_host.h"

// One cursor serves the whole object: nextCmd, nextOptions and nextHivebuildCommand each advance
// it, and getCmd, getOptions and currentHivebuildCommand read where it stands. To get text and
// options of the same command, call nextCmd and then getOptions; calling nextCmd and then
// nextOptions pairs the text of one command with the options of the following one.
class Wsk_AbstractJob : public RWMembersOf<Wsk_AbstractJob> {
public:
    static constexpr RWClassID classID = WSK_ABSTRACT_JOB_ID;
    Wsk_AbstractJob() : cursor_(commands_) {}
    Wsk_AbstractJob(const char *target, int jobId);
    // Copies every member; the copy's cursor starts before the first command.
    Wsk_AbstractJob(const Wsk_AbstractJob &other);

    const char *getTarget() const { return target_.data(); }
    void setTarget(const char *target) { target_.text(wsk_or_empty(target)); }
    int getJobId() const { return jobId_.value(); }
    void setJobId(int id) { jobId_.value(id); }
    int getImmediateOutput() const { return immediate_.value(); }
    void setImmediateOutput(int flag) { immediate_.value(flag); }
    Wsk_HivebuildCommands &getCommands() { return commands_; }
    std::size_t elementCount() const { return commands_.entries(); }
    void reset() { cursor_.reset(); }
    // Null at the end of the list, and also for an element that is not a command.
    const char *nextCmd() { return cursor_.nextCmd(); }
    const char *getCmd() const { return cursor_.getCmd(); }
    // 0 is returned at the end too, so a loop should be ended by nextCmd or nextHivebuildCommand,
    // not by this value.
    int nextOptions() { return cursor_.nextOptions(); }
    int getOptions() const { return cursor_.getOptions(); }
    virtual Wsk_HivebuildCommand *nextHivebuildCommand() { return cursor_.nextHivebuildCommand(); }
    virtual Wsk_HivebuildCommand *currentHivebuildCommand() const { return cursor_.currentHivebuildCommand(); }
    // The list takes over this very pointer, so it must be in no other list and must not be
    // deleted by the caller.
    virtual void appendCmd(Wsk_HivebuildCommand *command) { cursor_.appendCmd(command); }
    // Chosen when the argument is a pointer to const; a copy is stored and the caller keeps the
    // original.
    void appendCmd(const Wsk_HivebuildCommand *command) { cursor_.appendCmd(command); }
    void dump(std::ostream &out) const;

    int compareTo(const RWCollectable *other) const override;
    // Built from the id alone to agree with isEqual: jobs with the same id hash alike whatever
    // their targets or commands.
    unsigned hash() const override { return static_cast<unsigned>(getJobId()); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        // cursor_ is left out, being a reading position and not data; reordering the array would
        // change the saved form.
        return std::array<const RWCollectable *, 4>{&jobId_, &immediate_, &target_, &commands_};
    }

private:
    RWCollectableInt jobId_;
    RWCollectableInt immediate_;
    RWCollectableString target_;
    // Must stay declared before cursor_: members are constructed in declaration order, and the
    // cursor is built from this list.
    Wsk_HivebuildCommands commands_;
    Wsk_HivebuildCommandsIterator cursor_;
};

// The job accessors of a class holding a job in JOB and its user and host in USER_HOST.
#define WSK_JOB_ACCESSORS(job, user_host)                                        \
    const char *getUser() const { return user_host.getUser(); }                 \
    void setUser(const char *user) { user_host.setUser(user); }                 \
    const char *getHost() const { return user_host.getHost(); }                 \
    void setHost(const char *host) { user_host.setHost(host); }                 \
    const char *getTarget() const { return job.getTarget(); }                   \
    void setTarget(const char *target) { job.setTarget(target); }               \
    int getJobId() const { return job.getJobId(); }                             \
    void setJobId(int id) { job.setJobId(id); }                                 \
    std::size_t elementCount() const { return job.elementCount(); }             \
    void reset() { job.reset(); }                                               \
    const char *nextCmd() { return job.nextCmd(); }                             \
    const char *getCmd() const { return job.getCmd(); }                         \
    int nextOptions() { return job.nextOptions(); }                             \
    int getOptions() const { return job.getOptions(); }

// Adds a user and host to a job. Reading, appending and comparing are forwarded to job_, so its
// cursor is the one that moves, also when the commands are reached through getJob.
class Wsk_ServerJob : public RWMembersOf<Wsk_ServerJob> {
public:
    static constexpr RWClassID classID = WSK_SERVER_JOB_ID;
    Wsk_ServerJob() = default;
    Wsk_ServerJob(int jobId, const char *target, const char *host, const char *user);

    WSK_JOB_ACCESSORS(job_, userHost_)
    virtual Wsk_HivebuildCommand *nextHivebuildCommand() { return job_.nextHivebuildCommand(); }
    virtual Wsk_HivebuildCommand *currentHivebuildCommand() const { return job_.currentHivebuildCommand(); }
    virtual void appendCmd(const Wsk_HivebuildCommand *command) { job_.appendCmd(command); }
    virtual void appendCmd(Wsk_HivebuildCommand *command) { job_.appendCmd(command); }
    Wsk_AbstractJob &getJob() { return job_; }
    Wsk_UserHost &getUserHost() { return userHost_; }

    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return job_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 2>{&job_, &userHost_};
    }

private:
    Wsk_AbstractJob job_;
    Wsk_UserHost userHost_;
};

// Wraps one server job and keeps no state of its own: nextCmd here goes through serverJob_ and its
// job_ to the cursor in Wsk_AbstractJob.
class Wsk_BsToolJobStartMsg : public RWMembersOf<Wsk_BsToolJobStartMsg> {
public:
    static constexpr RWClassID classID = WSK_BSTOOL_JOB_START_MSG_ID;
    Wsk_BsToolJobStartMsg() = default;
    Wsk_BsToolJobStartMsg(int jobId, const char *target, const char *host, const char *user)
        : serverJob_(jobId, target, host, user) {}

    // serverJob_ fills both places of the macro because Wsk_ServerJob offers the user and host
    // accessors as well as the job ones.
    WSK_JOB_ACCESSORS(serverJob_, serverJob_)
    // Appends COMMAND once; the job then owns it.
    virtual void appendCmd(Wsk_HivebuildCommand *command) { serverJob_.appendCmd(command); }
    Wsk_ServerJob &getServerJob() { return serverJob_; }

    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return serverJob_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 1>{&serverJob_};
    }

private:
    Wsk_ServerJob serverJob_;
};
