// One command of a job (option bits and command line), the command list and its cursor.
#pragma once
#include <ostream>

#include "rwvalues.h"
#include "wsk_jobmsg_ids.h"

class Wsk_HivebuildCommand : public RWMembersOf<Wsk_HivebuildCommand> {
public:
    static constexpr RWClassID classID = WSK_HIVEBUILD_COMMAND_ID;
    enum : int { IGNORE = 0x01, SILENT = 0x02, META = 0x04, MAKE_REFD = 0x08, DO_NOT_EXEC = 0x10 };

    Wsk_HivebuildCommand() = default;
    Wsk_HivebuildCommand(const char *command, int options);

    const char *getCmd() const { return cmd_.data(); }
    void setCmd(const char *command);
    int getOpts() const { return opts_.value(); }
    void setOpts(int options) { opts_.value(options); }
    int ignore() const { return getOpts() & IGNORE; }
    int silent() const { return getOpts() & SILENT; }
    int meta() const { return getOpts() & META; }
    int make_refd() const { return getOpts() & MAKE_REFD; }
    int do_not_exec() const { return getOpts() & DO_NOT_EXEC; }
    void dump(std::ostream &out) const;

    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return cmd_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 2>{&opts_, &cmd_};
    }

private:
    RWCollectableInt opts_;
    RWCollectableString cmd_;
};

// The commands of a job: the list owns them.
class Wsk_HivebuildCommands : public RWCollectableOf<Wsk_HivebuildCommands, RWSlistCollectables> {
public:
    static constexpr RWClassID classID = WSK_HIVEBUILD_COMMANDS_ID;
    void dump(std::ostream &out) const;
};

// A cursor over a command list. Elements that are not commands count as null elements.
class Wsk_HivebuildCommandsIterator : public RWSlistCollectablesIterator {
public:
    explicit Wsk_HivebuildCommandsIterator(Wsk_HivebuildCommands &list) : RWSlistCollectablesIterator(list) {}

    virtual Wsk_HivebuildCommand *nextHivebuildCommand();
    virtual Wsk_HivebuildCommand *currentHivebuildCommand() const;
    // Appends a copy of COMMAND; null is ignored.
    virtual void appendCmd(const Wsk_HivebuildCommand *command);
    // Appends COMMAND itself, which the list then owns; null is ignored.
    virtual void appendCmd(Wsk_HivebuildCommand *command);

    const char *nextCmd();
    int nextOptions();
    const char *getCmd() const;
    int getOptions() const;
};
