// Temporaries: a free list searched first fit, a batch list released at once.
#include "temps.h"

#include <list>
#include <memory>

std::uint32_t yFrameSize = 0;

namespace {
// A temporary is in exactly one of these lists, which own it. Splicing moves the list node and not
// the yTemp, so pointers handed out stay valid until yTempCleanup.
std::list<std::unique_ptr<yTemp>> free_list;
std::list<std::unique_ptr<yTemp>> batch;
std::list<std::unique_ptr<yTemp>> in_use;

yTemp *take(std::uint32_t size, int align)
{
    for (auto it = free_list.begin(); it != free_list.end(); ++it) {
        if ((*it)->size >= size && (*it)->align >= align) {
            in_use.splice(in_use.end(), free_list, it);
            return in_use.back().get();
        }
    }
    return yGetFreshTemp(size, align);
}

std::list<std::unique_ptr<yTemp>>::iterator find_in_use(const yTemp *temp)
{
    for (auto it = in_use.begin(); it != in_use.end(); ++it)
        if (it->get() == temp)
            return it;
    return in_use.end();
}
}

std::int32_t yInventAutoDatum(std::uint32_t size, int align)
{
    std::uint32_t unit = std::uint32_t{1} << align;
    // Rounds the new frame end up to the alignment: with 5 bytes in use, 4 more at align 2 give
    // 12, so the offset is -12.
    yFrameSize = (yFrameSize + size + unit - 1) & ~(unit - 1);
    return -static_cast<std::int32_t>(yFrameSize);
}

yTemp *yGetFreshTemp(std::uint32_t size, int align)
{
    in_use.push_back(std::make_unique<yTemp>(yTemp{yInventAutoDatum(size, align), size, align}));
    return in_use.back().get();
}

yTemp *yGetTemp(std::uint32_t size, int align) { return take(size, align); }

// A pointer that is not in in_use, such as a batch temporary or one already freed, is ignored.
void yFreeTemp(yTemp *temp)
{
    auto it = find_in_use(temp);
    if (it != in_use.end())
        free_list.splice(free_list.begin(), in_use, it);
}

yTemp *yGetBatchTemp(std::uint32_t size, int align)
{
    yTemp *t = take(size, align);
    // take leaves the temporary in in_use; moving it to the batch keeps yFreeTemp from releasing
    // it early.
    batch.splice(batch.end(), in_use, find_in_use(t));
    return t;
}

void yFreeBatchTemps() { free_list.splice(free_list.begin(), batch); }

void yTempCleanup()
{
    free_list.clear();
    batch.clear();
    in_use.clear();
}
