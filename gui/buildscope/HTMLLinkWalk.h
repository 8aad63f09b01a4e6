// The links of a document shown in the HTML view, a current link with its highlight and the
// walk from link to link, with or without wrapping.
#pragma once
#include <string>
#include <vector>

class HTMLLinkWalk {
public:
    virtual ~HTMLLinkWalk() = default;
    // A new list of targets; the current index stays when it is below the new count.
    void setLinks(std::vector<std::string> targets);
    const std::vector<std::string> &targets() const { return targets_; }
    int count() const { return static_cast<int>(targets_.size()); }
    int getCurrentIndex() const { return current_; }
    void setWrap(bool wrap) { wrap_ = wrap; }
    bool wrap() const { return wrap_; }

    // Each gives the new current link's target, or null.
    const std::string *nextLink();
    const std::string *previousLink();
    // With wrap, one step past the end (or before the start) gives null, removes the highlight
    // and parks the walk at the count; the next step goes on from the other end.
    const std::string *nextWrapLink();
    const std::string *previousWrapLink();
    const std::string *gotoLink(int index);
    const std::string *currentLink() const;
    bool isAtLast() const { return current_ + 1 >= count(); }
    bool isAtFirst() const { return current_ - 1 < 0; }

protected:
    // Shows link INDEX as the highlighted one; -1 removes the highlight.
    virtual void highlight(int) {}

private:
    const std::string *moveTo(int index);
    const std::string *park();

    std::vector<std::string> targets_;
    int current_ = -1;
    bool wrap_ = true;
};
