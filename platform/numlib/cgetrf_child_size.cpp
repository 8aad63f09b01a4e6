// Stand-in for the library's child-size choice of the LU panel: fixed sizes per selector, with
// every call recorded.
#include "dag_sizes.h"

namespace {

int child[3] = {1, 1, 1};
std::vector<numlib_test::Child_size_call> calls;

} // namespace

namespace numlib_test {

void set_child_sizes(int rows, int cols, int length)
{
    child[0] = rows;
    child[1] = cols;
    child[2] = length;
}

const std::vector<Child_size_call> &child_size_calls()
{
    return calls;
}

void clear_child_size_calls()
{
    calls.clear();
}

} // namespace numlib_test

extern "C" int ___kerlib_cgetrf_child_size_(void *node, void *operands, int *selector)
{
    int sel = selector ? *selector : 0;
    calls.push_back({node, operands, sel});
    return sel >= 1 && sel <= 3 ? child[sel - 1] : 0;
}
