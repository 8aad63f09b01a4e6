#include "wsk_heap.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "libutil_cat.h"

namespace {
// Records start this far into a block, past the block link, so they keep the alignment
// that malloc gives.
constexpr std::size_t block_header = alignof(std::max_align_t);

// A record's size is a multiple of its alignment, so a stride rounded up to whole words
// keeps every record of a block aligned; a free record must hold one link word.
std::size_t record_stride(int record_size)
{
    std::size_t size = record_size > 0 ? static_cast<std::size_t>(record_size) : 0;
    if (size < sizeof(void *))
        size = sizeof(void *);
    return (size + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *);
}

void *&link_of(void *p) { return *static_cast<void **>(p); }
}

Wsk_heap::Wsk_heap(int record_size, int records_per_block)
    : per_block_(records_per_block > 0 ? records_per_block : 1),
      record_size_(record_size),
      stride_(record_stride(record_size))
{
    if (std::getenv("KEYSTOW_NO_HEAP"))
        flags_ |= pool_off_flag;
    new_block();
}

Wsk_heap::~Wsk_heap()
{
    while (blocks_) {
        void *prev = link_of(blocks_);
        std::free(blocks_);
        blocks_ = prev;
    }
}

void Wsk_heap::new_block()
{
    void *block = std::malloc(block_header + stride_ * static_cast<std::size_t>(per_block_));
    if (!block) {
        std::fprintf(stderr, libutil_text(UTIL_HEAP_BLOCK_FAILED), record_size_);
        std::abort();
    }
    link_of(block) = blocks_;
    blocks_ = block;
    next_slot_ = static_cast<char *>(block) + block_header;
    used_in_block_ = 0;
}

void *Wsk_heap::allocate()
{
    void *record;
    if (free_list_) {
        record = free_list_;
        free_list_ = link_of(record);
    } else {
        if (used_in_block_ >= per_block_)
            new_block();
        record = next_slot_;
        next_slot_ += stride_;
        ++used_in_block_;
    }
    ++live_;
    return record;
}

void Wsk_heap::deallocate(void *record)
{
    if (!record)
        return;
    link_of(record) = free_list_;
    free_list_ = record;
    --live_;
}

void *wsk_heap_new(Wsk_heap **heap, std::size_t size, int records_per_block)
{
    if (!*heap)
        *heap = new Wsk_heap(static_cast<int>(size), records_per_block);
    Wsk_heap *h = *heap;
    if (size != static_cast<std::size_t>(h->record_size())) {
        std::fprintf(stderr, libutil_text(UTIL_HEAP_NODE_TOO_BIG), static_cast<int>(size), h->record_size());
        std::abort();
    }
    if (h->pool_off())
        return ::operator new(size);
    return h->allocate();
}

void wsk_heap_delete(Wsk_heap *heap, void *record)
{
    if (!heap)
        return;
    if (heap->pool_off())
        ::operator delete(record);
    else
        heap->deallocate(record);
}
