/*
 * Steps a current index through a list of link targets and reports each move to a virtual
 * highlight hook. The index runs from -1, no current link, to the count, where the wrapping steps
 * park between the two ends.
 */
#include "HTMLLinkWalk.h"

void HTMLLinkWalk::setLinks(std::vector<std::string> targets)
{
    targets_ = std::move(targets);
    // A parked index is reset as well when the new list is not longer.
    if (current_ >= count())
        current_ = -1;
}

const std::string *HTMLLinkWalk::moveTo(int index)
{
    // The index is set before the hook runs, since an override may read it instead of its
    // argument.
    current_ = index;
    highlight(index);
    return &targets_[index];
}

const std::string *HTMLLinkWalk::park()
{
    current_ = count();
    highlight(-1);
    return nullptr;
}

const std::string *HTMLLinkWalk::currentLink() const
{
    return current_ >= 0 && current_ < count() ? &targets_[current_] : nullptr;
}

const std::string *HTMLLinkWalk::gotoLink(int index)
{
    return index >= 0 && index < count() ? moveTo(index) : nullptr;
}

const std::string *HTMLLinkWalk::nextLink()
{
    if (targets_.empty())
        return nullptr;
    if (current_ + 1 < count())
        return moveTo(current_ + 1);
    if (wrap_)
        return moveTo(0);
    // Stays on the last link, and brings a parked index back into range.
    current_ = count() - 1;
    return nullptr;
}

const std::string *HTMLLinkWalk::previousLink()
{
    if (targets_.empty())
        return nullptr;
    if (current_ == -1 || current_ > count() - 1)
        return moveTo(count() - 1);
    if (current_ > 0)
        return moveTo(current_ - 1);
    if (wrap_)
        return moveTo(count() - 1);
    current_ = 0;
    return nullptr;
}

const std::string *HTMLLinkWalk::nextWrapLink()
{
    if (targets_.empty())
        return nullptr;
    if (!wrap_)
        return nextLink();
    if (current_ >= count())
        return moveTo(0);
    if (current_ + 1 < count())
        return moveTo(current_ + 1);
    // With three links, a step from 2 parks at 3 and the next one moves to 0.
    return park();
}

const std::string *HTMLLinkWalk::previousWrapLink()
{
    if (targets_.empty())
        return nullptr;
    if (current_ == -1)
        return park();
    if (current_ >= count())
        return moveTo(count() - 1);
    if (current_ > 0)
        return moveTo(current_ - 1);
    if (!wrap_) {
        current_ = 0;
        return nullptr;
    }
    return park();
}
