// Object graphs on virtual streams, and the XDR entry point `xdr`.
//
// An object is ":" identifier "{" contents "}" or a reference "@" number. Numbers count the
// objects (and class names) of one message from 1; 0 is the null object. Identifiers from
// 0x9000 to 0xF000 go by name: 0x888F and the name, or 0x888E and the number of a name sent
// before in the same message.
#pragma once
#include <memory>
#include <type_traits>

#include <rpc/xdr.h>

#include "rwcollect.h"
#include "rwvstream.h"

enum : std::uint32_t { RW_NAME_NEW = 0x888F, RW_NAME_SEEN = 0x888E };

inline bool rwSentByName(RWClassID id) { return id >= 0x9000 && id <= 0xF000; }

// Deepest nesting of objects that one message may have; deeper is a failed read.
constexpr int rw_max_restore_depth = 256;
// Bytes of earlier objects that references of one message may copy; more is a failed read.
constexpr std::size_t rw_max_reference_copy = 1 << 20;

// Writes OBJ (null: a reference to the null object). The outermost call numbers afresh.
void recursiveSaveOn(RWvostream &s, const RWCollectable *obj);

// Reads one object. INTO null: a new object (the caller's) or null; a reference to an earlier
// complete object gives a copy of it, so that every object has one owner. INTO given: its
// contents are read in place and INTO is returned. Throws RWInternalErr "[REF] ..." for a
// reference to an object not read yet or still being read, "[NOCREATE] ..." for a class the
// factory does not know. A failed read may still return the part read so far.
RWCollectable *recursiveRestoreFrom(RWvistream &s, RWCollectable *into);

// One message over XDRS: written (XDR_ENCODE), read into OBJ (XDR_DECODE: the caller's
// object, or null when none could be read) or nothing (XDR_FREE, TRUE). TRUE when the stream
// is still good afterwards and, when reading, an object was read.
bool_t xdr(XDR *xdrs, RWCollectable *&obj);

// A class whose contents on a stream are its saved members, one object each: Derived::members()
// lists them (pointers to collectables it holds) in save order.
template <class Derived, class Base = RWCollectable>
class RWMembersOf : public RWCollectableOf<Derived, Base> {
public:
    using RWCollectableOf<Derived, Base>::RWCollectableOf;
    using Base::restoreGuts;  // the file forms
    using Base::saveGuts;

    RWspace binaryStoreSize() const override
    {
        RWspace size = 0;
        for (const RWCollectable *m : self().members())
            size += recursiveStoreSize(m);
        return size;
    }
    void restoreGuts(RWvistream &s) override
    {
        for (const RWCollectable *m : self().members())
            recursiveRestoreFrom(s, const_cast<RWCollectable *>(m));  // our own member
    }
    void saveGuts(RWvostream &s) const override
    {
        for (const RWCollectable *m : self().members())
            recursiveSaveOn(s, m);
    }

private:
    const Derived &self() const { return static_cast<const Derived &>(*this); }
};

// Reads one object of class C (or derived); any other object is destroyed and fails the stream.
template <class C, class = std::enable_if_t<std::is_base_of<RWCollectable, C>::value>>
RWvistream &operator>>(RWvistream &s, C *&obj)
{
    obj = nullptr;
    std::unique_ptr<RWCollectable> read(recursiveRestoreFrom(s, nullptr));
    if (read) {
        obj = dynamic_cast<C *>(read.get());
        if (obj)
            read.release();
        else
            s.setFail();
    }
    return s;
}
