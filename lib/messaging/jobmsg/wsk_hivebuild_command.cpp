/*
 * Builds, compares and prints commands, and walks a command list with a cursor. The cursor's
 * accessors narrow each element to a command first, so the end of the list and an element of
 * another class both come back as null or 0. The two appendCmd overloads differ in ownership: the
 * const one adds a copy, the other hands over the pointer itself.
 */
#include "wsk_hivebuild_command.h"

#include "rwpersist.h"

namespace {
const RWRegister<Wsk_HivebuildCommand> register_command{"Wsk_HivebuildCommand"};
const RWRegister<Wsk_HivebuildCommands> register_commands{"Wsk_HivebuildCommands"};

Wsk_HivebuildCommand *as_command(RWCollectable *obj) { return dynamic_cast<Wsk_HivebuildCommand *>(obj); }
}  // namespace

Wsk_HivebuildCommand::Wsk_HivebuildCommand(const char *command, int options) : opts_(options)
{
    setCmd(command);
}

void Wsk_HivebuildCommand::setCmd(const char *command) { cmd_.text(command ? command : ""); }

void Wsk_HivebuildCommand::dump(std::ostream &out) const
{
    out << "---------- Wsk_HivebuildCommand ----------\n"
        << "command: " << getCmd() << "\n"
        << "options: " << getOpts() << "\n"
        << "========== Wsk_HivebuildCommand ==========\n";
}

int Wsk_HivebuildCommand::compareTo(const RWCollectable *other) const
{
    const Wsk_HivebuildCommand *o = same(other);
    // Orders by command text alone, while isEqual also needs equal options: "cc a.c" with options
    // 1 and "cc a.c" with options 2 compare as 0 yet are not equal.
    return o ? cmd_.compareTo(&o->cmd_) : RWCollectable::compareTo(other);
}

bool Wsk_HivebuildCommand::isEqual(const RWCollectable *other) const
{
    const Wsk_HivebuildCommand *o = same(other);
    return o && cmd_.isEqual(&o->cmd_) && opts_.isEqual(&o->opts_);
}

void Wsk_HivebuildCommands::dump(std::ostream &out) const
{
    out << "---------- Wsk_HivebuildCommands ----------\n";
    // Indexes the list instead of using an iterator, so no cursor moves; elements of another class
    // are skipped.
    for (std::size_t i = 0; i < entries(); ++i)
        if (const auto *c = dynamic_cast<const Wsk_HivebuildCommand *>(at(i)))
            c->dump(out);
    out << "========== Wsk_HivebuildCommands ==========\n";
}

Wsk_HivebuildCommand *Wsk_HivebuildCommandsIterator::nextHivebuildCommand() { return as_command((*this)()); }

Wsk_HivebuildCommand *Wsk_HivebuildCommandsIterator::currentHivebuildCommand() const { return as_command(key()); }

void Wsk_HivebuildCommandsIterator::appendCmd(const Wsk_HivebuildCommand *command)
{
    if (command)
        container().append(command->copy());
}

void Wsk_HivebuildCommandsIterator::appendCmd(Wsk_HivebuildCommand *command)
{
    if (command)
        container().append(command);
}

const char *Wsk_HivebuildCommandsIterator::nextCmd()
{
    const Wsk_HivebuildCommand *c = nextHivebuildCommand();
    return c ? c->getCmd() : nullptr;
}

int Wsk_HivebuildCommandsIterator::nextOptions()
{
    // Advances the cursor just as nextCmd does; 0 can mean the end or a command with no option
    // bits.
    const Wsk_HivebuildCommand *c = nextHivebuildCommand();
    return c ? c->getOpts() : 0;
}

const char *Wsk_HivebuildCommandsIterator::getCmd() const
{
    const Wsk_HivebuildCommand *c = currentHivebuildCommand();
    return c ? c->getCmd() : nullptr;
}

int Wsk_HivebuildCommandsIterator::getOptions() const
{
    const Wsk_HivebuildCommand *c = currentHivebuildCommand();
    return c ? c->getOpts() : 0;
}
