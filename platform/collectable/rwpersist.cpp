/*
 * Saves and restores object graphs by recursion: each call handles one object, whose saveGuts or
 * restoreGuts may call back for the objects it holds. Both directions keep a table in the stream
 * and must give out numbers in the same order: an object first, then its class name if new, then
 * its contents. The outermost call resets the table, so numbers hold within one message only.
 */
#include "rwpersist.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

enum : std::int32_t { TAG_NEW = ':', TAG_REF = '@', TAG_OPEN = '{', TAG_CLOSE = '}' };

[[noreturn]] void bad_reference() { throw RWInternalErr("[REF] Bad persistence reference"); }

[[noreturn]] void no_create(RWClassID id)
{
    char text[96];
    std::snprintf(text, sizeof text, "[NOCREATE] RWFactory: no create function for class with ID %hu (0x%hx)",
                  id, id);
    throw RWInternalErr(text);
}

[[noreturn]] void no_create(const std::string &name)
{
    throw RWInternalErr("[NOCREATE] RWFactory: no create function for class \"" + name + "\"");
}

// Counts the nesting of one stream's calls; the outermost call starts and ends the table.
template <class Stream, class Reset> class Level {
public:
    Level(Stream &s, Reset reset) : s_(s), reset_(reset)
    {
        if (s_.depth++ == 0)
            reset_(s_);
    }
    Level(const Level &) = delete;
    Level &operator=(const Level &) = delete;
    // Runs when an exception passes too, so the depth stays right and the table keeps no pointer
    // to an object destroyed on the way.
    ~Level()
    {
        if (--s_.depth == 0)
            reset_(s_);
    }

private:
    Stream &s_;
    Reset reset_;
};

void reset_save_table(RWvostream &s)
{
    s.saved.clear();
    s.saved.emplace(nullptr, 0);
    s.saved_names.clear();
    s.next_number = 1;
}

void reset_restore_table(RWvistream &s)
{
    // Entry 0 is marked complete so that reference 0 passes the checks and gives null.
    s.restored.assign(1, RWvistream::Entry{nullptr, true, false, {}, 0});
    s.deepest = 0;
    s.copied_bytes = 0;
}

void put_tag(RWvostream &s, std::int32_t tag) { s.put(tag); }

void put_class(RWvostream &s, RWClassID id)
{
    if (!rwSentByName(id)) {
        s.put(std::uint32_t{id});
        return;
    }
    const char *name = rwFactoryName(id);
    if (!name) {
        s.setFail();
        return;
    }
    auto seen = s.saved_names.find(name);
    if (seen != s.saved_names.end()) {
        s.put(std::uint32_t{RW_NAME_SEEN});
        s.put(seen->second);
        return;
    }
    s.put(std::uint32_t{RW_NAME_NEW});
    s.putString(name);
    // The name takes the number after its object's: in a list (1) whose first element (2) brings a
    // new name (3), a second element of that class sends 3.
    s.saved_names.emplace(name, s.next_number++);
}

RWCollectable *restore_reference(RWvistream &s, RWCollectable *into)
{
    std::int32_t number;
    if (!s.get(number))
        return nullptr;
    if (number < 0 || static_cast<std::size_t>(number) >= s.restored.size())
        bad_reference();
    const RWvistream::Entry &e = s.restored[number];
    // With INTO given, only a reference to INTO itself is accepted, and only once it has been read
    // in full.
    if (e.is_name || (into && e.object != into) || !e.complete)
        bad_reference();
    if (!e.object || into)
        return e.object;
    // The copy must keep the message within the limits a reader enforces.
    RWspace size = recursiveStoreSize(e.object);
    // The copy lands at the current depth with all its levels: height 255 at depth 3 would reach 3
    // + 255 - 1 = 257, over the limit of 256.
    const int deepest = s.depth + e.height - 1;
    // Copies are charged by size because lists that each hold two references to the one before
    // would double at every step.
    if (s.copied_bytes + size > rw_max_reference_copy || deepest > rw_max_restore_depth) {
        s.setFail();
        return nullptr;
    }
    s.copied_bytes += size;
    s.deepest = std::max(s.deepest, deepest);
    return e.object->copy();
}

RWCollectable *restore_new(RWvistream &s, RWCollectable *into)
{
    std::uint32_t id;
    if (!s.get(id))
        return nullptr;
    std::string name;
    const bool by_name = id == RW_NAME_NEW || id == RW_NAME_SEEN;
    if (id == RW_NAME_NEW) {
        if (!s.getString(name))
            return nullptr;
    } else if (id == RW_NAME_SEEN) {
        std::int32_t number;
        if (!s.get(number))
            return nullptr;
        if (number < 0 || static_cast<std::size_t>(number) >= s.restored.size() ||
            !s.restored[number].is_name)
            bad_reference();
        name = s.restored[number].name;
    } else if (id > 0xFFFF) {
        s.setFail();
        return nullptr;
    }
    std::int32_t open;
    if (!s.get(open))
        return nullptr;
    if (open != TAG_OPEN) {
        s.setFail();
        return nullptr;
    }
    std::unique_ptr<RWCollectable> made;
    RWCollectable *obj = into;
    if (!obj) {
        RWUserCreator create = by_name ? rwFactoryCreator(name) : rwFactoryCreator(static_cast<RWClassID>(id));
        if (!create) {
            if (by_name)
                no_create(name);
            no_create(static_cast<RWClassID>(id));
        }
        made.reset(create());
        obj = made.get();
    }
    // Kept as an index because reading the contents may grow the vector and move its entries.
    const std::size_t index = s.restored.size();
    // Entered before the contents are read, so that nested objects get later numbers, and left
    // incomplete so that a reference from inside it is refused.
    s.restored.push_back({obj, false, false, {}, 0});
    if (id == RW_NAME_NEW)
        s.restored.push_back({nullptr, true, true, name, 0});
    const int outer_deepest = s.deepest;
    // Starts again at this object's own level to measure its height alone: a leaf at depth 3 gets
    // 3 - 3 + 1 = 1. The outer maximum is merged back afterwards.
    s.deepest = s.depth;
    obj->restoreGuts(s);
    s.restored[index].complete = true;
    s.restored[index].height = s.deepest - s.depth + 1;
    s.deepest = std::max(outer_deepest, s.deepest);
    std::int32_t close;
    s.get(close);
    return made ? made.release() : obj;
}

}  // namespace

void recursiveSaveOn(RWvostream &s, const RWCollectable *obj)
{
    Level<RWvostream, void (*)(RWvostream &)> level(s, reset_save_table);
    if (!s.good())
        return;
    auto known = s.saved.find(obj);
    if (known != s.saved.end()) {
        put_tag(s, TAG_REF);
        s.put(known->second);
        return;
    }
    // Numbered before its contents go out, so an object that reaches itself is written as a
    // reference instead of recursing without end.
    s.saved.emplace(obj, s.next_number++);
    put_tag(s, TAG_NEW);
    put_class(s, obj->isA());
    put_tag(s, TAG_OPEN);
    obj->saveGuts(s);
    put_tag(s, TAG_CLOSE);
}

RWCollectable *recursiveRestoreFrom(RWvistream &s, RWCollectable *into)
{
    Level<RWvistream, void (*)(RWvistream &)> level(s, reset_restore_table);
    if (!s.good())
        return nullptr;
    if (s.depth > rw_max_restore_depth) {
        s.setFail();
        return nullptr;
    }
    s.deepest = std::max(s.deepest, s.depth);
    std::int32_t tag;
    if (!s.get(tag))
        return nullptr;
    switch (tag) {
    case TAG_REF:
        return restore_reference(s, into);
    case TAG_NEW:
        return restore_new(s, into);
    default:
        s.setFail();
        return nullptr;
    }
}

bool_t xdr(XDR *xdrs, RWCollectable *&obj)
{
    switch (xdrs->x_op) {
    case XDR_ENCODE: {
        RWXDRostream s(xdrs);
        recursiveSaveOn(s, obj);
        return s.good();
    }
    case XDR_DECODE: {
        RWXDRistream s(xdrs);
        obj = nullptr;
        obj = recursiveRestoreFrom(s, nullptr);
        // Reference 0 as the whole message reads well but gives FALSE. After a failed read OBJ may
        // hold a part object, which the caller still owns.
        return s.good() && obj;
    }
    default:
        return TRUE;
    }
}
