// Stand-in for the library's block-size choice: sizes per routine name, set by the test.
#include "dag_sizes.h"

#include <map>

namespace {

std::map<std::string, int> &sizes()
{
    static std::map<std::string, int> table;
    return table;
}

} // namespace

namespace numlib_test {

void set_block_size(const std::string &name, int size)
{
    sizes()[name] = size;
}

void reset_block_sizes()
{
    sizes().clear();
}

} // namespace numlib_test

extern "C" int ___kerlib_dataflowblocksize_(const char *name)
{
    auto it = sizes().find(name ? name : "");
    return it == sizes().end() ? 1 : it->second;
}
