/*
 * Gives collectable objects their default behaviour and keeps the registry that turns a class
 * identifier or name into a creator function. Registrar objects enter a class when constructed and
 * withdraw it when destroyed; the lookups and the size calculation read what is registered in
 * between. The two maps share one Factory object, and adding or removing a class updates them
 * together.
 */
#include "rwcollect.h"

#include <functional>
#include <map>
#include <typeinfo>

#include "rwpersist.h"

namespace {

struct Factory {
    std::map<RWClassID, std::pair<RWUserCreator, std::string>> by_id;
    std::map<std::string, RWUserCreator> by_name;
};

Factory &factory()
{
    // Built on first use, so a registrar running during static initialisation finds it ready. It
    // is complete before that registrar is, and is therefore destroyed after it.
    static Factory f;
    return f;
}

const RWClassRegistrar register_collectable{RW_COLLECTABLE_ID, "RWCollectable",
                                            rwCreate<RWCollectable>};

}  // namespace

RWCollectable *RWCollectable::newSpecies() const { return new RWCollectable; }

RWCollectable *RWCollectable::copy() const { return new RWCollectable; }

int RWCollectable::compareTo(const RWCollectable *other) const
{
    // std::less orders unrelated pointers consistently, which the built-in < does not promise.
    std::less<const RWCollectable *> before;
    if (this == other)
        return 0;
    return before(this, other) ? -1 : 1;
}

bool RWCollectable::isEqual(const RWCollectable *other) const
{
    return this == other || (other && typeid(*this) == typeid(RWCollectable) && typeid(*other) == typeid(RWCollectable));
}

unsigned RWCollectable::hash() const
{
    return static_cast<unsigned>(std::hash<const RWCollectable *>()(this));
}

RWspace recursiveStoreSize(const RWCollectable *obj)
{
    if (!obj)
        return 8;  // "@" 0
    RWspace header = 16;  // ":", identifier, "{" ... "}"
    RWClassID id = obj->isA();
    if (rwSentByName(id)) {
        const char *name = rwFactoryName(id);
        RWspace len = name ? static_cast<RWspace>(std::char_traits<char>::length(name)) : 0;
        // The name is padded to a multiple of four: 13 characters take 16 bytes, plus 8, so the
        // header becomes 40.
        header += 8 + ((len + 3) & ~3u);
    }
    return header + obj->binaryStoreSize();
}

bool rwAddToFactory(RWUserCreator create, RWClassID id, const char *name)
{
    Factory &f = factory();
    // Both keys are checked before either map changes, so a refused class leaves no half entry.
    if (f.by_id.count(id) || (name && f.by_name.count(name)))
        return false;
    f.by_id.emplace(id, std::make_pair(create, std::string(name ? name : "")));
    if (name)
        f.by_name.emplace(name, create);
    return true;
}

void rwRemoveFromFactory(RWClassID id, const char *name)
{
    Factory &f = factory();
    f.by_id.erase(id);
    if (name)
        f.by_name.erase(name);
}

RWUserCreator rwFactoryCreator(RWClassID id)
{
    const Factory &f = factory();
    auto it = f.by_id.find(id);
    return it == f.by_id.end() ? nullptr : it->second.first;
}

RWUserCreator rwFactoryCreator(const std::string &name)
{
    const Factory &f = factory();
    auto it = f.by_name.find(name);
    return it == f.by_name.end() ? nullptr : it->second;
}

const char *rwFactoryName(RWClassID id)
{
    const Factory &f = factory();
    auto it = f.by_id.find(id);
    // The pointer refers to the stored string and dies with the entry; a class registered without
    // a name yields an empty string.
    return it == f.by_id.end() ? nullptr : it->second.second.c_str();
}

RWClassRegistrar::RWClassRegistrar(RWClassID id, const char *name, RWUserCreator create)
    : id_(id), name_(name), added_(rwAddToFactory(create, id, name))
{
}

RWClassRegistrar::~RWClassRegistrar()
{
    // A refused registrar must not remove the entry that another one owns.
    if (added_)
        rwRemoveFromFactory(id_, name_);
}
