/*
 * Gives the integer, string and list classes their comparison and stream contents, and registers
 * all three so that restoring can create them by identifier. The integer and string store their
 * value directly. The list writes a count and passes its elements through the recursive save and
 * restore calls, so they share the numbering of the message around them.
 */
#include "rwvalues.h"

#include <functional>

#include "rwpersist.h"

namespace {

const RWRegister<RWCollectableInt> register_int{"RWCollectableInt"};
const RWRegister<RWCollectableString> register_string{"RWCollectableString"};
const RWRegister<RWSlistCollectables> register_slist{"RWSlistCollectables"};

// Compares instead of subtracting, as a difference such as INT32_MIN - 1 would overflow.
template <class T> int sign_of_difference(T a, T b) { return a == b ? 0 : (a < b ? -1 : 1); }

}  // namespace

int RWCollectableInt::compareTo(const RWCollectable *other) const
{
    const RWCollectableInt *o = same(other);
    return o ? sign_of_difference(value_, o->value_) : RWCollectable::compareTo(other);
}

bool RWCollectableInt::isEqual(const RWCollectable *other) const
{
    const RWCollectableInt *o = same(other);
    return o && o->value_ == value_;
}

void RWCollectableInt::restoreGuts(RWvistream &s) { s.get(value_); }

void RWCollectableInt::saveGuts(RWvostream &s) const { s.put(value_); }

RWspace RWCollectableString::binaryStoreSize() const
{
    // Two length units of four bytes, then the bytes padded to four: 5 characters give 8 + 8 = 16.
    return 8 + ((static_cast<RWspace>(text_.size()) + 3) & ~3u);
}

int RWCollectableString::compareTo(const RWCollectable *other) const
{
    const RWCollectableString *o = same(other);
    if (!o)
        return RWCollectable::compareTo(other);
    int c = text_.compare(o->text_);
    return sign_of_difference(c, 0);
}

unsigned RWCollectableString::hash() const { return static_cast<unsigned>(std::hash<std::string>()(text_)); }

bool RWCollectableString::isEqual(const RWCollectable *other) const
{
    const RWCollectableString *o = same(other);
    return o && o->text_ == text_;
}

void RWCollectableString::restoreGuts(RWvistream &s) { s.getString(text_); }

void RWCollectableString::saveGuts(RWvostream &s) const { s.putString(text_); }

RWSlistCollectables::RWSlistCollectables(const RWSlistCollectables &other) : RWCollectableOf(other)
{
    items_.reserve(other.items_.size());
    for (const auto &item : other.items_)
        items_.emplace_back(item ? item->copy() : nullptr);
}

RWspace RWSlistCollectables::binaryStoreSize() const
{
    RWspace size = 4;
    for (const auto &item : items_)
        size += recursiveStoreSize(item.get());
    return size;
}

bool RWSlistCollectables::isEqual(const RWCollectable *other) const
{
    const RWSlistCollectables *o = dynamic_cast<const RWSlistCollectables *>(other);
    // Comparing identifiers keeps a derived list class with its own identifier from equalling a
    // plain list, whichever side is asked.
    if (!o || o->isA() != isA() || o->items_.size() != items_.size())
        return false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const RWCollectable *a = items_[i].get(), *b = o->items_[i].get();
        if (a != b && (!a || !b || !a->isEqual(b)))
            return false;
    }
    return true;
}

void RWSlistCollectables::restoreGuts(RWvistream &s)
{
    clear();
    std::uint32_t count;
    if (!s.get(count))
        return;
    // Stops at the first failed read, so a count of 0xFFFFFFFF on a short stream ends with the
    // input; no space is reserved from the count.
    for (std::uint32_t i = 0; i < count && s.good(); ++i) {
        RWCollectable *element = recursiveRestoreFrom(s, nullptr);
        // Null on a good stream is a real null element. A part object from a failed read is
        // appended too, so that the list owns it.
        if (element || s.good())  // a read that failed before an object began adds nothing
            append(element);
    }
}

void RWSlistCollectables::saveGuts(RWvostream &s) const
{
    s.put(static_cast<std::uint32_t>(items_.size()));
    for (const auto &item : items_)
        recursiveSaveOn(s, item.get());
}

RWCollectable *RWSlistCollectablesIterator::operator()()
{
    if (done_)
        return nullptr;
    // Position 0 is both the reset state and the first element; started_ tells them apart.
    pos_ = started_ ? pos_ + 1 : 0;
    started_ = true;
    if (pos_ >= list_.entries()) {
        done_ = true;
        return nullptr;
    }
    return list_.at(pos_);
}

RWCollectable *RWSlistCollectablesIterator::key() const
{
    // The position is checked again because the list may have been shortened since the last step.
    if (!started_ || done_ || pos_ >= list_.entries())
        return nullptr;
    return list_.at(pos_);
}
