/*
 * Hands out memory blocks grouped by exact requested length and takes them back for reuse. ckalloc
 * finds the size class of the length, refills its free ring from a new chunk when that ring is
 * empty, and moves one block to the used ring; ckfree reads the length from the block's header,
 * finds the same class and moves the block back. Classes, rings and chunks are shared by the whole
 * process.
 */
#include "ckalloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "cpass_msgs.h"
#include "err.h"

namespace {
// Each block starts with this header; the data follows it, 16-byte aligned.
struct alignas(16) Block {
    std::size_t length;  // requested length, 0 while free
    Block *next;
    Block *prev;
    std::size_t spare;
};

constexpr std::size_t small_limit = 100;
constexpr std::size_t chunk_blocks = 10;

struct Size_class {
    std::size_t length;
    Block free_ring;  // sentinels of two circular lists
    Block used_ring;
    std::size_t used_count = 0;
    std::size_t free_count = 0;
    explicit Size_class(std::size_t n) : length(n), free_ring{0, &free_ring, &free_ring, 0},
                                         used_ring{0, &used_ring, &used_ring, 0} {}
    // The sentinels point at themselves and blocks point at them, so a class must stay at its
    // address; the list and the vector of unique_ptr keep it there.
    Size_class(const Size_class &) = delete;
};

// Header plus data, rounded up to a multiple of 16 so that the next block of a chunk is aligned
// too: with a 32-byte header, length 20 gives 67 / 16 * 16 = 64.
std::size_t block_bytes(std::size_t length) { return (length + sizeof(Block) + 15) / 16 * 16; }

void unlink(Block *b)
{
    b->prev->next = b->next;
    b->next->prev = b->prev;
}

void push(Block *ring, Block *b)
{
    b->next = ring->next;
    b->prev = ring;
    ring->next->prev = b;
    ring->next = b;
}

std::vector<std::unique_ptr<Size_class>> small_classes(small_limit);
std::list<Size_class> large_classes;
std::vector<std::unique_ptr<unsigned char[]>> chunks;  // kept to the end of the process

Size_class &find_class(std::size_t length)
{
    if (length < small_limit) {
        auto &c = small_classes[length];
        if (!c)
            c = std::make_unique<Size_class>(length);
        return *c;
    }
    for (auto &c : large_classes)
        if (c.length == length)
            return c;
    return large_classes.emplace_back(length);
}

void refill(Size_class &c)
{
    std::size_t count = ckalloc_chunk_blocks(c.length);
    std::size_t bytes = block_bytes(c.length);
    // The 16 extra bytes leave room to move the first block up to a 16-byte boundary.
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[count * bytes + 16]);
    if (!chunk)
        ac_cerr(E_OUT_OF_MEMORY);
    auto base = reinterpret_cast<std::uintptr_t>(chunk.get());
    auto *p = reinterpret_cast<unsigned char *>((base + 15) / 16 * 16);
    for (std::size_t i = 0; i < count; ++i) {
        auto *b = new (p + i * bytes) Block{0, nullptr, nullptr, 0};
        push(&c.free_ring, b);
        ++c.free_count;
    }
    chunks.push_back(std::move(chunk));
}

Block *header(void *data) { return static_cast<Block *>(data) - 1; }
}

std::size_t ckalloc_chunk_blocks(std::size_t length) { return length < small_limit ? chunk_blocks : 1; }

void *ckalloc(bool clear, std::size_t length)
{
    Size_class &c = find_class(length);
    if (c.free_ring.next == &c.free_ring)
        refill(c);
    // Both rings are filled and emptied at the head, so the block freed last is handed out first.
    Block *b = c.free_ring.next;
    unlink(b);
    --c.free_count;
    push(&c.used_ring, b);
    ++c.used_count;
    // A length of 0 must still read as used.
    b->length = length > 0 ? length : static_cast<std::size_t>(-1);
    void *data = b + 1;
    if (reinterpret_cast<std::uintptr_t>(data) % 16 != 0)
        ac_cerror("ckalloc: bad allignment %p\n", data);
    if (clear)
        std::memset(data, 0, length);
    return data;
}

void ckfree(void *data)
{
    if (!data)
        return;
    Block *b = header(data);
    if (b->length == 0)
        return;
    // Undoes the mark for length 0, so that the block goes back to class 0, where it came from.
    std::size_t length = b->length == static_cast<std::size_t>(-1) ? 0 : b->length;
    Size_class &c = find_class(length);
    unlink(b);
    --c.used_count;
    b->length = 0;
    push(&c.free_ring, b);
    ++c.free_count;
}

void type_all_mem()
{
    auto show = [](const Size_class &c) {
        if (c.used_count || c.free_count)
            std::fprintf(stderr, "size %zu: %zu used, %zu free\n", c.length, c.used_count, c.free_count);
    };
    for (const auto &c : small_classes)
        if (c)
            show(*c);
    for (const auto &c : large_classes)
        show(c);
}
