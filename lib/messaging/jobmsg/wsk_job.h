// A job (id, immediate-output flag, target, commands), the job on its server, and the
// job-start message.
#pragma once
#include <ostream>

#include "wsk_hivebuild_command.h"
#include "wsk_user_host.h"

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
    const char *nextCmd() { return cursor_.nextCmd(); }
    const char *getCmd() const { return cursor_.getCmd(); }
    int nextOptions() { return cursor_.nextOptions(); }
    int getOptions() const { return cursor_.getOptions(); }
    virtual Wsk_HivebuildCommand *nextHivebuildCommand() { return cursor_.nextHivebuildCommand(); }
    virtual Wsk_HivebuildCommand *currentHivebuildCommand() const { return cursor_.currentHivebuildCommand(); }
    virtual void appendCmd(Wsk_HivebuildCommand *command) { cursor_.appendCmd(command); }
    void appendCmd(const Wsk_HivebuildCommand *command) { cursor_.appendCmd(command); }
    void dump(std::ostream &out) const;

    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return static_cast<unsigned>(getJobId()); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 4>{&jobId_, &immediate_, &target_, &commands_};
    }

private:
    RWCollectableInt jobId_;
    RWCollectableInt immediate_;
    RWCollectableString target_;
    Wsk_HivebuildCommands commands_;
    Wsk_HivebuildCommandsIterator cursor_;
};

class Wsk_ServerJob : public RWMembersOf<Wsk_ServerJob> {
public:
    static constexpr RWClassID classID = WSK_SERVER_JOB_ID;
    Wsk_ServerJob() = default;
    Wsk_ServerJob(int jobId, const char *target, const char *host, const char *user);

    const char *getUser() const { return userHost_.getUser(); }
    void setUser(const char *user) { userHost_.setUser(user); }
    const char *getHost() const { return userHost_.getHost(); }
    void setHost(const char *host) { userHost_.setHost(host); }
    const char *getTarget() const { return job_.getTarget(); }
    void setTarget(const char *target) { job_.setTarget(target); }
    int getJobId() const { return job_.getJobId(); }
    void setJobId(int id) { job_.setJobId(id); }
    std::size_t elementCount() const { return job_.elementCount(); }
    void reset() { job_.reset(); }
    const char *nextCmd() { return job_.nextCmd(); }
    const char *getCmd() const { return job_.getCmd(); }
    int nextOptions() { return job_.nextOptions(); }
    int getOptions() const { return job_.getOptions(); }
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

class Wsk_BsToolJobStartMsg : public RWMembersOf<Wsk_BsToolJobStartMsg> {
public:
    static constexpr RWClassID classID = WSK_BSTOOL_JOB_START_MSG_ID;
    Wsk_BsToolJobStartMsg() = default;
    Wsk_BsToolJobStartMsg(int jobId, const char *target, const char *host, const char *user)
        : serverJob_(jobId, target, host, user) {}

    const char *getUser() const { return serverJob_.getUser(); }
    void setUser(const char *user) { serverJob_.setUser(user); }
    const char *getHost() const { return serverJob_.getHost(); }
    void setHost(const char *host) { serverJob_.setHost(host); }
    const char *getTarget() const { return serverJob_.getTarget(); }
    void setTarget(const char *target) { serverJob_.setTarget(target); }
    int getJobId() const { return serverJob_.getJobId(); }
    void setJobId(int id) { serverJob_.setJobId(id); }
    std::size_t elementCount() const { return serverJob_.elementCount(); }
    void reset() { serverJob_.reset(); }
    const char *nextCmd() { return serverJob_.nextCmd(); }
    const char *getCmd() const { return serverJob_.getCmd(); }
    int nextOptions() { return serverJob_.nextOptions(); }
    int getOptions() const { return serverJob_.getOptions(); }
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
