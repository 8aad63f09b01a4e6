// Small task templates built in tests: kinds, tasks, dependencies and levels as int arrays.
#ifndef NUMLIB_DAG_TEMPLATE_H
#define NUMLIB_DAG_TEMPLATE_H

#include "../data_flow.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace dagtest {

using Slot = std::array<int, DAG_SLOT_WORDS>;   // op, role, rowstart, colstart, rowend, colend, userword, type

struct Template {
    std::vector<int> kinds, tasks, deps, levels;
    std::vector<dagoperand> ops;

    explicit Template(int noperand)
    {
        for (int i = 0; i < noperand; ++i)
            ops.push_back({i, 1, 0, 1, 1, nullptr, 0, 0});
    }
    // A kind record; returns its index.
    int kind(int k, int queue, int lastlevel = 0, int childlevel = -1)
    {
        kinds.insert(kinds.end(), {k, lastlevel, childlevel, queue});
        return static_cast<int>(kinds.size() / DAG_KIND_WORDS) - 1;
    }
    // A task over the given slots; returns its index.
    int task(int kindindex, std::initializer_list<Slot> slots)
    {
        std::vector<int> t(DAG_TASK_WORDS, 0);
        int k = 0;
        for (const Slot &s : slots) {
            for (int w = 0; w < DAG_SLOT_WORDS; ++w)
                t[k * DAG_SLOT_WORDS + w] = s[w];
            ++k;
        }
        for (; k < DAG_TASK_SLOTS; ++k)
            t[k * DAG_SLOT_WORDS] = -1;
        t[DAG_TASK_WORDS - 1] = kindindex;
        tasks.insert(tasks.end(), t.begin(), t.end());
        return static_cast<int>(tasks.size() / DAG_TASK_WORDS) - 1;
    }
    // consumer (op, role, r0, c0, r1, c1) waits for producer (op, role, r0, c0, r1, c1).
    int dep(std::array<int, 6> consumer, std::array<int, 6> producer, int rowfixed, int colfixed)
    {
        std::vector<int> d(DAG_DEP_WORDS, 0);
        for (int w = 0; w < 6; ++w) {
            d[w] = consumer[w];
            d[8 + w] = producer[w];
        }
        d[16] = rowfixed;
        d[17] = colfixed;
        deps.insert(deps.end(), d.begin(), d.end());
        return static_cast<int>(deps.size() / DAG_DEP_WORDS) - 1;
    }
    int level(int mode, int firstdep, int lastdep, int firsttask, int lasttask)
    {
        levels.insert(levels.end(), {mode, firstdep, lastdep, firsttask, lasttask});
        return static_cast<int>(levels.size() / DAG_LEVEL_WORDS) - 1;
    }
    // Operand `op` with blocks of one row and column and the given size.
    void size(int op, int rows, int cols) { ___kerlib_addsize(&ops[op], rows, cols); }

    const int *K() const { return kinds.data(); }
    const int *T() const { return tasks.data(); }
    const int *D() const { return deps.empty() ? nullptr : deps.data(); }
    const int *L() const { return levels.data(); }

    dagnode *partial(int firsttask, int lasttask, int firstdep, int lastdep)
    {
        return ___kerlib_generatepartialdag(T(), firsttask, lasttask, D(), firstdep, lastdep, K(),
                                            ops.data());
    }
    int generate(intptr_t *desc, dag_childsizes_fn cb = nullptr)
    {
        return ___kerlib_generatedag(ops.data(), K(), T(), D(), L(),
                                     static_cast<int>(levels.size() / DAG_LEVEL_WORDS), desc, cb);
    }
};

inline std::vector<dagnode *> nodes(dagnode *list)
{
    std::vector<dagnode *> v;
    for (; list; list = list->next)
        v.push_back(list);
    return v;
}

} // namespace dagtest

#endif
