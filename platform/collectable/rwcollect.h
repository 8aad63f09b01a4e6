// Collectable objects: a polymorphic base with a 16-bit class identifier, value comparison
// and persistence through virtual streams, and the factory that makes an object from its
// class identifier or class name.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

class RWFile;
class RWvistream;
class RWvostream;

using RWClassID = std::uint16_t;
using RWspace = std::uint32_t;

// Identifiers of the library's own classes.
enum : RWClassID {
    RW_COLLECTABLE_ID = 0x8007,  // the base (the null object)
    RW_COLLECTABLE_INT_ID = 0x800a,
    RW_COLLECTABLE_STRING_ID = 0x800b,
    RW_SLIST_COLLECTABLES_ID = 0x8033,
};

// The library's internal errors ("[REF] ...", "[NOCREATE] ...").
class RWInternalErr : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RWCollectable {
public:
    RWCollectable() = default;
    RWCollectable(const RWCollectable &) = default;
    RWCollectable &operator=(const RWCollectable &) = delete;
    virtual ~RWCollectable() = default;

    static RWClassID classIsA() { return RW_COLLECTABLE_ID; }
    virtual RWCollectable *newSpecies() const;
    virtual RWCollectable *copy() const;
    virtual RWClassID isA() const { return RW_COLLECTABLE_ID; }
    // Bytes of the contents on a stream (without the object's header).
    virtual RWspace binaryStoreSize() const { return 0; }
    // By address: 0 for the same object, else -1 or 1.
    virtual int compareTo(const RWCollectable *other) const;
    virtual unsigned hash() const;
    // The same object; two objects of this class itself (which have no contents) are equal.
    virtual bool isEqual(const RWCollectable *other) const;
    // On a file: the contents as on a virtual stream (rwfile.h).
    virtual void restoreGuts(RWFile &file);
    virtual void restoreGuts(RWvistream &) {}
    virtual void saveGuts(RWFile &file) const;
    virtual void saveGuts(RWvostream &) const {}
};

// Bytes of OBJ written as one new object (null: a reference to the null object).
RWspace recursiveStoreSize(const RWCollectable *obj);

// The usual members of a concrete collectable class DERIVED with identifier Derived::classID.
// DERIVED's copy constructor must make a copy that shares nothing with its source.
template <class Derived, class Base = RWCollectable>
class RWCollectableOf : public Base {
public:
    using Base::Base;
    static RWClassID classIsA() { return Derived::classID; }
    RWClassID isA() const override { return Derived::classID; }
    RWCollectable *newSpecies() const override { return new Derived; }
    RWCollectable *copy() const override
    {
        return new Derived(static_cast<const Derived &>(*this));
    }

protected:
    // OTHER as a DERIVED, or null when it is of another class.
    static const Derived *same(const RWCollectable *other)
    {
        return dynamic_cast<const Derived *>(other);
    }
};

// The factory. The first registration of an identifier (or name) holds; a later one is
// dropped and the call returns false.
using RWUserCreator = RWCollectable *(*)();
bool rwAddToFactory(RWUserCreator create, RWClassID id, const char *name);
void rwRemoveFromFactory(RWClassID id, const char *name);
RWUserCreator rwFactoryCreator(RWClassID id);
RWUserCreator rwFactoryCreator(const std::string &name);
// The registered name of ID, or null.
const char *rwFactoryName(RWClassID id);

template <class T> RWCollectable *rwCreate() { return new T; }

// A static object per class: registers it before main and removes it at exit, when this
// registration was the one that held.
class RWClassRegistrar {
public:
    RWClassRegistrar(RWClassID id, const char *name, RWUserCreator create);
    RWClassRegistrar(const RWClassRegistrar &) = delete;
    RWClassRegistrar &operator=(const RWClassRegistrar &) = delete;
    ~RWClassRegistrar();

private:
    RWClassID id_;
    const char *name_;
    bool added_;
};

template <class T> struct RWRegister : RWClassRegistrar {
    explicit RWRegister(const char *name) : RWClassRegistrar(T::classID, name, rwCreate<T>) {}
};
