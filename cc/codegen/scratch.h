// A work vector borrowed from a free list and handed back on destruction, so that a routine
// called for every interval or record reuses storage instead of allocating it each time.
// Borrowings nest (recursive callers get vectors of their own); the vectors start empty.
#pragma once

#include <utility>
#include <vector>

template <class T>
class Scratch {
public:
    Scratch()
    {
        auto &s = spare();
        if (!s.empty()) {
            v_ = std::move(s.back());
            s.pop_back();
        }
    }
    ~Scratch()
    {
        v_.clear();
        spare().push_back(std::move(v_));
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    std::vector<T> &operator*() { return v_; }
    std::vector<T> *operator->() { return &v_; }

private:
    static std::vector<std::vector<T>> &spare()
    {
        static std::vector<std::vector<T>> s;
        return s;
    }
    std::vector<T> v_;
};
