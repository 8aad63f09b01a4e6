// Switch lowering: sorted cases become equality tests, splits on a pivot and inline jump
// tables. Ranges and spans are unsigned 64-bit numbers, so the whole signed range works.
#include <algorithm>
#include <limits>
#include <numeric>

#include "objmodel.h"
#include "xlate.h"
#include "ysupport.h"

using namespace ir;

namespace {
// ySwitch sets these three before it calls splitCases, and the emitters below read them instead of
// taking parameters, so one switch must be complete before the next begins.
int selector, default_label, selector_type;

// OP is the form that takes an immediate. For a 64-bit selector the value goes into a register and
// op + 1 is emitted instead, so an opcode passed here needs its register form directly after it.
void emitCaseBranch(unsigned op, std::int64_t value, int label)
{
    if (selector_type == MrInt) {
        yEmit(op, selector, static_cast<int>(static_cast<std::uint32_t>(value)), label);
        return;
    }
    auto bits = static_cast<std::uint64_t>(value);
    std::uint32_t words[2] = {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
    int constant = yQuarnSegLoad(ySeConst(words, 8, 2, 8), 0, MrLong, 0);
    yEmit(op + 1, selector, constant, label);
}

// Needs sorted, distinct values: a repeated one would hold i back and send the later entries to
// the default. For cases 3, 4 and 6, min is 3 and range is 3, so the table gets four entries, with
// the default at 5.
void emitJumpTable(const int *labels, const std::int64_t *values, int n, std::int64_t lo, std::int64_t hi)
{
    auto min = static_cast<std::int32_t>(values[0]), max = static_cast<std::int32_t>(values[n - 1]);
    int r = min == 0 ? selector : yEmit(gr::Subic, selector, min);
    auto range = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min);
    // Unsigned comparison also catches selectors below min, because the subtraction wraps them to
    // large numbers. The test is dropped only when the earlier splits already confine the selector
    // to the table's ends.
    if (!(values[0] == lo && values[n - 1] == hi))
        yEmit(gr::Cbrgtuic, r, static_cast<int>(range), default_label);
    int table = yInventLabel();
    int s = yEmit(gr::Shlic, r, 2);
    // The label is placed behind the entries, so the first one lies (range + 1) * 4 bytes before
    // it: 16 bytes for a range of 3.
    int base = yEmit(gr::Eca, table, static_cast<int>(static_cast<std::uint32_t>(-(range + 1)) * 4));
    yEmit(gr::Tjmp, yEmit(gr::Ldi, base, s));
    int i = 0;
    for (std::uint32_t k = 0; k <= range; ++k) {
        bool is_case = i < n && static_cast<std::uint32_t>(values[i]) - static_cast<std::uint32_t>(min) == k;
        yEmit(gr::Targm, is_case ? labels[i++] : default_label);
    }
    yEmit(gr::Label, table);
}

std::uint64_t distance(std::int64_t from, std::int64_t to)
{
    return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
}

// LO and HI are the inclusive bounds that the branches taken so far put on the selector; they let
// the last tests be left out. N must be at least 1.
void splitCases(std::int64_t lo, std::int64_t hi, const int *labels, const std::int64_t *values, int n)
{
    if (n == 1) {
        if (lo == hi) {
            yEmit(gr::Jmp, labels[0]);
        } else {
            emitCaseBranch(gr::Cbreqic, values[0], labels[0]);
            yEmit(gr::Jmp, default_label);
        }
        return;
    }
    if (n == 2) {
        emitCaseBranch(gr::Cbreqic, values[0], labels[0]);
        // Only two selector values remain and both are cases, so failing the first test proves the
        // second.
        if (distance(lo, hi) == 1) {
            yEmit(gr::Jmp, labels[1]);
        } else {
            emitCaseBranch(gr::Cbreqic, values[1], labels[1]);
            yEmit(gr::Jmp, default_label);
        }
        return;
    }
    // emitJumpTable narrows the values to 32 bits, so three or more 64-bit cases become a plain
    // chain of equality tests.
    if (selector_type == MrLong) {
        for (int i = 0; i < n; ++i)
            emitCaseBranch(gr::Cbreqic, values[i], labels[i]);
        yEmit(gr::Jmp, default_label);
        return;
    }
    // Cases 1, 2, 4 fill 3 of 4 slots (0.75) and get a table; 1, 2, 5 fill 3 of 5 (0.6) and are
    // split.
    double span = static_cast<double>(distance(values[0], values[n - 1])) + 1.0;
    if (n / span > 0.66) {
        emitJumpTable(labels, values, n, lo, hi);
        return;
    }
    // The pivot moves from the middle to an end of its run of consecutive values, so that the run
    // is not cut. With 1, 10, 11, 12, 50 it moves from 11 to 10. One run over all cases would
    // already be a table, so both halves get at least one case.
    int m = n / 2, s = m;
    std::int64_t v = values[m];
    if (values[m + 1] == v + 1 || values[m - 1] == v - 1) {
        for (int k = 1;; ++k) {
            bool lower = m - k >= 0 && values[m - k] == v - k;
            bool upper = m + k < n && values[m + k] == v + k;
            if (!lower) {
                s = m - k + 1;
                break;
            }
            if (!upper) {
                s = m + k;
                break;
            }
        }
    }
    v = values[s];
    int label = yInventLabel();
    emitCaseBranch(gr::Cbrgeic, v, label);
    splitCases(lo, v - 1, labels, values, s);
    yEmit(gr::Label, label);
    splitCases(v, hi, labels + s, values + s, n - s);
}
}  // namespace

void ySwitch(int n, std::vector<int> labels, std::vector<std::int64_t> values, int dflt, int sel, int type)
{
    if (n == 0) {
        yEmit(gr::Jmp, dflt);
        return;
    }
    selector = sel;
    default_label = dflt;
    selector_type = type;
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    auto compareCases = [&](int i, int j) { return values[i] < values[j]; };
    std::stable_sort(order.begin(), order.end(), compareCases);
    std::vector<int> sorted_labels;
    std::vector<std::int64_t> sorted_values;
    for (int i : order) {
        sorted_labels.push_back(labels[i]);
        sorted_values.push_back(values[i]);
    }
    // Nothing is known about the selector yet, so the bounds start at the full signed 64-bit
    // range, for 32-bit selectors too.
    splitCases(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
               sorted_labels.data(), sorted_values.data(), n);
}

void xlateSwitch(Triple *t)
{
    int sel = xlate(t->left);
    MrClass c{yXl.type, yXl.uns};
    if (mr_narrow(c.type)) {
        sel = widen(sel, c.type);
        c.type = MrInt;
    }
    XASSERT(c.type == MrInt || c.type == MrLong);
    Triple *dflt = as_triple(t->right);
    XASSERT(dflt && dflt->op == OP_LABELREF);
    int default_label = labelOfLeaf(as_leaf(dflt->left));
    std::vector<int> labels;
    std::vector<std::int64_t> values;
    // The list is circular and t->right is the default's element, so the walk starts after it and
    // ends on returning to it.
    for (Triple *p = dflt->next; p != dflt; p = p->next) {
        XASSERT(p->tag() == TAG_TRIPLE && p->op == OP_LABELREF);
        Leaf *value = as_leaf(p->right);
        XASSERT(value && value->cls() == CONST);
        std::int64_t v = leaf_value(value);
        if (c.type == MrInt)  // unsigned cases in the signed 32-bit view of the branches
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        labels.push_back(labelOfLeaf(as_leaf(p->left)));
        values.push_back(v);
    }
    int n = static_cast<int>(labels.size());
    ySwitch(n, std::move(labels), std::move(values), default_label, sel, c.type);
}
