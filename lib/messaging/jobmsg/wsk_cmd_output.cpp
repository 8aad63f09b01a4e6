/*
 * Keeps captured lines as text elements of a list read through one cursor. nextOutput advances
 * that cursor, while currentOutput and current read the element it stands on. A null line is
 * stored as an empty text.
 */
#include "wsk_cmd_output.h"

#include "rwpersist.h"

namespace {
const RWRegister<Wsk_CmdOutput> register_output{"Wsk_CmdOutput"};
}

const char *wsk_text_of(const RWCollectable *obj)
{
    const auto *text = dynamic_cast<const RWCollectableString *>(obj);
    return text ? text->data() : nullptr;
}

void Wsk_CmdOutput::appendOutput(const char *line) { lines_.append(new RWCollectableString(line ? line : "")); }

const char *Wsk_CmdOutput::nextOutput() { return wsk_text_of(cursor_()); }

const char *Wsk_CmdOutput::currentOutput() const { return wsk_text_of(cursor_.key()); }

RWCollectableString *Wsk_CmdOutput::current() const
{
    return dynamic_cast<RWCollectableString *>(cursor_.key());
}

int Wsk_CmdOutput::compareTo(const RWCollectable *other) const
{
    const Wsk_CmdOutput *o = same(other);
    // An object of another class goes to the list's own comparison unchanged.
    return lines_.compareTo(o ? &o->lines_ : other);
}

bool Wsk_CmdOutput::isEqual(const RWCollectable *other) const
{
    const Wsk_CmdOutput *o = same(other);
    return o && lines_.isEqual(&o->lines_);
}

