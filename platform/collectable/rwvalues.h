// The library's collectable number, text and singly linked list (with its iterator).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rwcollect.h"

class RWCollectableInt : public RWCollectableOf<RWCollectableInt> {
public:
    static constexpr RWClassID classID = RW_COLLECTABLE_INT_ID;
    RWCollectableInt() = default;
    explicit RWCollectableInt(std::int32_t v) : value_(v) {}

    std::int32_t value() const { return value_; }
    void value(std::int32_t v) { value_ = v; }

    RWspace binaryStoreSize() const override { return 4; }
    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override { return static_cast<unsigned>(value_); }
    bool isEqual(const RWCollectable *other) const override;
    using RWCollectable::restoreGuts;  // the file forms
    using RWCollectable::saveGuts;
    void restoreGuts(RWvistream &s) override;
    void saveGuts(RWvostream &s) const override;

private:
    std::int32_t value_ = 0;
};

class RWCollectableString : public RWCollectableOf<RWCollectableString> {
public:
    static constexpr RWClassID classID = RW_COLLECTABLE_STRING_ID;
    RWCollectableString() = default;
    explicit RWCollectableString(std::string text) : text_(std::move(text)) {}

    const std::string &text() const { return text_; }
    const char *data() const { return text_.c_str(); }
    void text(std::string t) { text_ = std::move(t); }

    RWspace binaryStoreSize() const override;
    int compareTo(const RWCollectable *other) const override;
    unsigned hash() const override;
    bool isEqual(const RWCollectable *other) const override;
    using RWCollectable::restoreGuts;  // the file forms
    using RWCollectable::saveGuts;
    void restoreGuts(RWvistream &s) override;
    void saveGuts(RWvostream &s) const override;

private:
    std::string text_;
};

// A list that owns its elements; an element may be null.
class RWSlistCollectables : public RWCollectableOf<RWSlistCollectables> {
public:
    static constexpr RWClassID classID = RW_SLIST_COLLECTABLES_ID;
    RWSlistCollectables() = default;
    // Copies every element.
    RWSlistCollectables(const RWSlistCollectables &other);

    std::size_t entries() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    RWCollectable *at(std::size_t i) const { return items_[i].get(); }
    // Takes OBJ (null allowed) into the list.
    void append(RWCollectable *obj) { items_.emplace_back(obj); }
    void append(std::unique_ptr<RWCollectable> obj) { items_.push_back(std::move(obj)); }
    // Destroys every element.
    void clear() { items_.clear(); }

    RWspace binaryStoreSize() const override;
    bool isEqual(const RWCollectable *other) const override;
    using RWCollectable::restoreGuts;  // the file forms
    using RWCollectable::saveGuts;
    void restoreGuts(RWvistream &s) override;
    void saveGuts(RWvostream &s) const override;

private:
    std::vector<std::unique_ptr<RWCollectable>> items_;
};

// A cursor over a list: it starts before the first element; once it has passed the last it
// stays there until reset.
class RWSlistCollectablesIterator {
public:
    explicit RWSlistCollectablesIterator(RWSlistCollectables &list) : list_(list) {}
    RWSlistCollectablesIterator(const RWSlistCollectablesIterator &) = delete;
    RWSlistCollectablesIterator &operator=(const RWSlistCollectablesIterator &) = delete;
    virtual ~RWSlistCollectablesIterator() = default;

    // Advances; the new current element, or null at the end.
    RWCollectable *operator()();
    // The current element; null before the first and after the last.
    RWCollectable *key() const;
    void reset() { pos_ = 0; started_ = done_ = false; }
    RWSlistCollectables &container() const { return list_; }

private:
    RWSlistCollectables &list_;
    std::size_t pos_ = 0;  // valid once started
    bool started_ = false;
    bool done_ = false;
};
