// Task template of the dataflow complex LU factorisation and its entry point.
#include "data_flow.h"

extern "C" int ___kerlib_dataflowblocksize_(const char *name);
extern "C" int ___kerlib_cgetrf_child_size_(finalnode *node, dagoperand *operands, int *selector);

namespace {

// A block size of -2 is filled in by ___kerlib_generatedagcgetrf_ before the table is used; -1
// stays as it is.
#define OPND(i, w1, w2, rb, cb) {i, w1, w2, rb, cb, nullptr, 0, 0}
#define PLAIN(i) OPND(i, 1, 0, -1, -1)

// An entry's place equals its number, and the tables below name operands by that number, so the
// PLAIN places, which they do not name, must stay.
dagoperand operands[23] = {
    PLAIN(0), PLAIN(1), OPND(2, 3, 2, -2, -2), PLAIN(3), OPND(4, 3, 1, -2, -1),
    PLAIN(5), PLAIN(6), PLAIN(7), OPND(8, 1, 2, -2, -2), PLAIN(9), OPND(10, 1, 1, -1, -1),
    PLAIN(11), PLAIN(12), PLAIN(13), PLAIN(14), PLAIN(15), PLAIN(16), PLAIN(17), PLAIN(18),
    OPND(19, 3, 2, -1, -2), PLAIN(20), OPND(21, 1, 1, -1, -1), PLAIN(22),
};

#undef PLAIN
#undef OPND

const int kinds[10][DAG_KIND_WORDS] = {
    {2, 0, -1, 1}, {1, 0, -1, 1}, {1, 0, -1, 1}, {1, 0, -1, 1}, {3, 0, 2, 0},
    {2, 0, -1, 1}, {1, 0, -1, 1}, {1, 0, -1, 0}, {1, 0, -1, 0}, {1, 0, -1, 0},
};

// The last four columns match index ranges, ends included: row 0 has deps 0 to 2 and tasks 0 to 4,
// row 1 no deps (3 to 2) and tasks 5 to 6, row 2 deps 3 to 7 and tasks 7 to 9.
const int levels[3][DAG_LEVEL_WORDS] = {
    {1, 0, 2, 0, 4},
    {1, 3, 2, 5, 6},
    {2, 3, 7, 7, 9},
};

// Slots (op, role, rowstart, colstart, rowend, colend, userword, type); -1 ends the list.
#define END {-1, 0, 0, 0, 0, 0, 0, 0}
// Handed on as plain ints through a pointer to the first slot, so the kind must follow the slots
// with no padding: 11 slots of 8 plus 1 make 89.
struct task_rec {
    int slot[DAG_TASK_SLOTS][DAG_SLOT_WORDS];
    int kind;
};

const task_rec tasks[10] = {
    {{{2, 2, 1, 1, -1, -1, 1, 0}, {4, 1, 1, 0, -1, -1, 1, 0}, END, END, END, END, END, END, END,
      END, END}, 0},
    {{{2, 1, 1, 1, -1, -1, 1, 0}, {2, 1, 0, 1, 0, -1, 1, 3}, {2, 1, 1, 0, -1, 0, 1, 3}, END, END,
      END, END, END, END, END, END}, 1},
    {{{2, 0, 0, 1, 0, -1, 1, 0}, {2, 1, 0, 0, 0, 0, 1, 3}, {2, 0, 1, 1, -1, -1, 1, 3}, END, END,
      END, END, END, END, END, END}, 2},
    {{{4, 0, 0, 0, 0, 0, 1, 0}, {4, 2, 1, 0, -1, -1, 1, 3}, END, END, END, END, END, END, END,
      END, END}, 3},
    {{{2, 0, 0, 0, 0, 0, 1, 0}, {2, 0, 1, 0, -1, 0, 1, 3}, END, END, END, END, END, END, END,
      END, END}, 4},
    {{{8, 0, 1, 1, -1, -1, 1, 0}, END, END, END, END, END, END, END, END, END, END}, 5},
    {{{8, 0, 1, 0, 1, 0, 1, 0}, {8, 0, 2, 0, -1, 0, 1, 3}, END, END, END, END, END, END, END,
      END, END}, 6},
    {{{19, 2, 0, 0, -1, -1, 0, 0}, END, END, END, END, END, END, END, END, END, END}, 8},
    {{{19, 1, 0, 0, -1, 0, 0, 0}, END, END, END, END, END, END, END, END, END, END}, 7},
    {{{19, 0, 0, 0, -1, -1, 0, 0}, END, END, END, END, END, END, END, END, END, END}, 9},
};
#undef END
static_assert(sizeof(task_rec) == DAG_TASK_WORDS * sizeof(int), "a task is 89 ints");

// A row is two regions in slot order, then two more numbers: row 0 pairs operand 2 from (1,1) to
// (-1,-1) with operand 2 from (0,1) to (0,1).
const int deps[8][DAG_DEP_WORDS] = {
    {2, 1, 1, 1, -1, -1, 0, 0, 2, 0, 0, 1, 0, 1, 0, 0, 1, 0},
    {2, 0, 0, 1, 0, -1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {4, 0, 0, 0, 0, -1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {19, 2, 0, 0, -1, -1, 0, 0, 19, 1, 0, 0, -1, 0, 0, 0, 1, 1},
    {19, 1, 0, 0, -1, 0, 0, 0, 19, 0, 0, 0, -1, 0, 0, 0, 1, 1},
    {19, 1, 0, 0, -1, 0, 0, 0, 19, 0, 0, 1, -1, 1, 0, 0, 1, 1},
    {19, 1, 0, 0, -1, 0, 0, 0, 19, 0, 0, 2, -1, 2, 0, 0, 1, 1},
    {19, 1, 0, 0, -1, 0, 0, 0, 19, 0, 0, 3, -1, -1, 0, 0, 1, 1},
};

} // namespace

extern "C" void ___kerlib_generatedagcgetrf_(int m, int n, int m4, int m8, int n8, int m10,
                                             intptr_t *desc)
{
    int b = ___kerlib_dataflowblocksize_("DGETRF");
    operands[8].colblock = operands[8].rowblock = b;
    operands[4].rowblock = b;
    operands[2].colblock = operands[2].rowblock = b;
    operands[19].colblock = ___kerlib_dataflowblocksize_("DGETF2");

    desc[11] = reinterpret_cast<intptr_t>(operands);
    // Must equal the number of entries in the operand table, which the descriptor points to rather
    // than copies.
    desc[12] = 23;

    ___kerlib_addsize(&operands[2], m, n);
    ___kerlib_addsize(&operands[4], m4, 1);
    ___kerlib_addsize(&operands[8], m8, n8);
    ___kerlib_addsize(&operands[10], m10, 1);

    // Operands 19 and 21 have been given no size in this call; the function passed last supplies
    // it for a node.
    ___kerlib_generatedag(operands, &kinds[0][0], &tasks[0].slot[0][0], &deps[0][0],
                          &levels[0][0], 3, desc, ___kerlib_setcgetrfchildsizes);
}

// Sizes operands 19 and 21 at level 2 and leaves other levels alone. The helper picks its result
// by the selector, passed by address: 1 gives the rows and 2 the columns of operand 19, 3 the
// length of operand 21, a single column.
extern "C" void ___kerlib_setcgetrfchildsizes(finalnode *node, dagoperand *ops, int level)
{
    if (level != 2)
        return;
    int sel = 1;
    int rows = ___kerlib_cgetrf_child_size_(node, ops, &sel);
    sel = 2;
    int cols = ___kerlib_cgetrf_child_size_(node, ops, &sel);
    ___kerlib_addsize(&ops[19], rows, cols);
    sel = 3;
    int len = ___kerlib_cgetrf_child_size_(node, ops, &sel);
    ___kerlib_addsize(&ops[21], len, 1);
}
