// The captured output lines of a job, with a cursor over them. Elements that are not texts
// count as null lines.
#pragma once
#include "rwvalues.h"
#include "wsk_jobmsg_ids.h"

class Wsk_CmdOutput : public RWMembersOf<Wsk_CmdOutput> {
public:
    static constexpr RWClassID classID = WSK_CMD_OUTPUT_ID;
    Wsk_CmdOutput() : cursor_(lines_) {}
    // Copies the lines; the copy's cursor starts before the first line.
    Wsk_CmdOutput(const Wsk_CmdOutput &other) : RWMembersOf(other), lines_(other.lines_), cursor_(lines_) {}

    void appendOutput(const char *line);
    const char *nextOutput();
    const char *currentOutput() const;
    RWCollectableString *current() const;
    std::size_t elementCount() const { return lines_.entries(); }
    void reset() { cursor_.reset(); }
    RWSlistCollectables &getCommands() { return lines_; }

    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return lines_.hash(); }
    bool isEqual(const RWCollectable *other) const override;
    // The saved members, in save order.
    auto members() const
    {
        return std::array<const RWCollectable *, 1>{&lines_};
    }

private:
    RWSlistCollectables lines_;
    RWSlistCollectablesIterator cursor_;
};

// The characters of OBJ when it is a text, else null.
const char *wsk_text_of(const RWCollectable *obj);
