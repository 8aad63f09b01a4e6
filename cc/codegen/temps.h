// Stack temporaries of the routine being translated, reused once given back.
#pragma once
#include <cstdint>

struct yTemp {
    std::int32_t offset;  // from %ebp, negative
    std::uint32_t size;
    int align;            // log2
};

// The routine's frame: bytes allocated below %ebp so far.
extern std::uint32_t yFrameSize;
// A new slot of SIZE bytes aligned to 2^ALIGN in the frame; its (negative) offset.
std::int32_t yInventAutoDatum(std::uint32_t size, int align);

// A temporary of a new slot of SIZE bytes aligned to 2^ALIGN in the frame.
yTemp *yGetFreshTemp(std::uint32_t size, int align);
// The first free temporary at least SIZE bytes and 2^ALIGN aligned, else a fresh one.
yTemp *yGetTemp(std::uint32_t size, int align);
void yFreeTemp(yTemp *temp);
// As yGetTemp, and kept for yFreeBatchTemps.
yTemp *yGetBatchTemp(std::uint32_t size, int align);
// The batch, in the order it was handed out, goes to the front of the free list.
void yFreeBatchTemps();
// Drops every temporary, free or not: their slots belong to the routine that took them.
void yTempCleanup();
