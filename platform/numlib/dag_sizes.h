// Test controls of the block-size and child-size stand-ins used by the task-graph generator.
#ifndef PLATFORM_NUMLIB_DAG_SIZES_H
#define PLATFORM_NUMLIB_DAG_SIZES_H

#include <string>
#include <vector>

namespace numlib_test {

// Block size returned for a routine name (default 1 for names never set).
void set_block_size(const std::string &name, int size);
void reset_block_sizes();

// Sizes returned by the child-size routine for selectors 1, 2 and 3.
void set_child_sizes(int rows, int cols, int length);

struct Child_size_call {
    const void *node;
    const void *operands;
    int selector;
};
const std::vector<Child_size_call> &child_size_calls();
void clear_child_size_calls();

} // namespace numlib_test

#endif
