// Block allocator of lintpass: size classes of free and used blocks, never given back.
#pragma once
#include <cstddef>

void *ckalloc(bool clear, std::size_t length);
void ckfree(void *block);        // a block that is already free is left alone
std::size_t ckalloc_chunk_blocks(std::size_t length);  // blocks a refill of LENGTH's class takes
void type_all_mem();             // block statistics on standard error
