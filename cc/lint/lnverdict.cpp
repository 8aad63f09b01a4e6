/*
 * Judges the values that may reach a use of a pointer or object and posts at most one message for
 * that use. The judge functions give a verdict for one value, chosen merges the verdicts into one
 * with a sure or possible form, and the report functions turn that into a message number and its
 * records. Lifetimes and message positions are taken from analysed_unit(), so the calls belong to
 * the reporting pass of that unit. Some state is changed on the way: reported pointers go to
 * kill_setting, reported uninitialised settings are flagged, and values that came in become
 * pending uses for the callers.
 */
#include "lnverdict.h"

#include <vector>

#include "cpass_msgs.h"
#include "lnreport.h"
#include "lnstate.h"
#include "sym.h"

namespace {
// What a value is found to be by a check.
enum Verdict { V_OK, V_UNKNOWN, V_CAME_IN, V_NULL, V_UNINIT, V_SUSP, V_FREED, V_GONE, V_CONST };

// A value reached through a pointer (a place read or written).
Verdict judge_place(const Val &v, int n, int record, int &dealloc)
{
    // With VK_THROUGH the value type alone decides, without a look at the target object. For
    // VT_FREED the value's own origin serves as the deallocating set record.
    if (v.kind == VK_THROUGH) {
        switch (v.vtype) {
        case VT_NULL: return V_NULL;
        case VT_UNINIT: return V_UNINIT;
        case VT_SUSP: return V_SUSP;
        case VT_FREED: dealloc = v.origin; return V_FREED;
        case VT_CAME_IN: return V_CAME_IN;
        default: return V_UNKNOWN;
        }
    }
    if (v.kind != VK_HELD || !v.target || v.target == an_specials().unknown_mem)
        return V_UNKNOWN;
    const An_object &x = an_obj(v.target);
    // State 0 means that all settings reaching N are deallocations; with 2 (some) the place is not
    // judged freed. This test precedes the lifetime and const tests, so a freed const object gives
    // V_FREED.
    if ((x.flags & OB_ALLOCATED) && (x.flags & OB_DYNAMIC) && deallocation_state(v.target, n, dealloc) == 0)
        return V_FREED;
    if (no_longer_exists(v.target, record))
        return V_GONE;
    if (x.flags & OB_CONST)
        return V_CONST;
    return V_OK;
}

// A pointer value used as a pointer.
Verdict judge_pointer(const Val &v, int n, int record, bool arith, int &dealloc)
{
    if (v.kind == VK_ADDR) {
        if (!v.target || v.target == an_specials().unknown_mem)
            return V_UNKNOWN;
        const An_object &x = an_obj(v.target);
        if ((x.flags & OB_ALLOCATED) && (x.flags & OB_DYNAMIC) && deallocation_state(v.target, n, dealloc) == 0)
            return V_FREED;
        // An address needs no OB_CONST test, since pointing at a const object is allowed;
        // judge_place does that test for the place itself.
        return no_longer_exists(v.target, record) ? V_GONE : V_OK;
    }
    if (v.kind != VK_HELD)
        return V_UNKNOWN;
    switch (v.vtype) {
    // A null pointer may be copied or compared, so it is bad here only in arithmetic. Going
    // through it is judged by judge_place.
    case VT_NULL: return arith ? V_NULL : V_OK;
    case VT_UNINIT: return V_UNINIT;
    case VT_SUSP: return V_SUSP;
    case VT_CAME_IN: return V_CAME_IN;
    default: return V_UNKNOWN;
    }
}

// One value with its verdict. The dealloc field is a set record number or -1, and is read only
// when the verdict is V_FREED.
struct Finding {
    Verdict verdict;
    Val value;
    int dealloc;
};

// The verdict the check reports (the sure form when every value has it) or V_OK.
Verdict chosen(const std::vector<Finding> &f, bool &sure)
{
    Verdict first = V_OK;
    bool all_same = true;
    for (const Finding &x : f) {
        // Unknown and came-in values are not bad, but they do prevent the sure form: V_NULL with
        // V_CAME_IN gives V_NULL as possible.
        bool bad = x.verdict != V_OK && x.verdict != V_UNKNOWN && x.verdict != V_CAME_IN;
        if (bad && first == V_OK)
            first = x.verdict;
        // The first bad verdict wins and is set before this comparison, so it matches itself.
        // V_NULL, V_NULL is sure; V_OK, V_NULL, V_UNINIT yields V_NULL, not sure. An empty list
        // yields V_OK.
        if (!bad || x.verdict != first)
            all_same = false;
    }
    sure = all_same && first != V_OK;
    if (!sure && !an_report_possible())
        return V_OK;
    return first;
}

// The messages of a bad read through a pointer (REF) or of a bad pointer value.
int pointer_number(Verdict v, bool ref)
{
    switch (v) {
    case V_NULL: return ref ? E_P_REF_NULL : E_P_USE_NULL;
    case V_UNINIT: return ref ? E_P_REF_UNINI : E_P_USE_UNINI;
    case V_SUSP: return ref ? E_P_REF_SUSP : E_P_USE_SUSP;
    case V_FREED: return ref ? E_P_REF_DEALLOC : E_P_USE_DEALLOC;
    case V_GONE: return ref ? E_P_REF_VAR : E_P_USE_VAR;
    // Reading a const place is allowed, so V_CONST has no number here and report_use stops at the
    // 0.
    default: return 0;
    }
}

// A value of questionable origin read as TYPE when it was set as another type.
bool other_type(const Val &v, Type used)
{
    if (v.kind != VK_HELD || v.vtype != VT_SUSP || v.origin < 0)
        return false;
    const Set_rec &o = set_rec(v.origin);
    Type set = ty_unqual(o.type, TQ_MASK), as = ty_unqual(used, TQ_MASK);
    // Qualifiers are stripped first, so const int against int is no mismatch. A missing type or
    // void on either side gives nothing to compare.
    if (!set || !as || set == as || ty_kind(set) == TY_VOID || ty_kind(as) == TY_VOID)
        return false;
    if (ty_kind(as) == TY_STRUCT || ty_kind(as) == TY_UNION)
        return false;
    return !(o.has_values && pointer_like(o.type));
}

// The messages of a bad write through a pointer.
int write_number(Verdict v)
{
    switch (v) {
    case V_NULL: return E_P_WRT_NULL;
    case V_UNINIT: return E_P_WRT_UNINI;
    case V_SUSP: return E_P_WRT_SUSP;
    case V_FREED: return E_P_WRT_DEALLOC;
    case V_GONE: return E_P_WRT_VAR;
    case V_CONST: return E_ASGN_CONST;
    default: return 0;
    }
}

}  // namespace

bool no_longer_exists(Obj o, int record)
{
    const An_object &x = an_obj(o);
    // Objects without a symbol must leave here, before sy_entry is asked for one below.
    if ((x.flags & OB_GLOBAL) || x.sym <= 0)
        return false;
    if (x.made_in != analysed_unit().sym) {
        auto it = flow_units().find(x.made_in);
        // An object of another unit exists while that unit is still in analysis, and is gone once
        // it is not. A unit absent from flow_units() gives no verdict of gone.
        return it != flow_units().end() && !(it->second.flags & UF_IN_ANALYSIS);
    }
    if (!(x.flags & OB_BLOCK_LOCAL))
        return false;
    auto end = analysed_unit().block_end.find(sy_entry(x.sym).class2);
    // The end record still belongs to the block: with an end at 40, a use at record 40 finds the
    // object and one at 41 does not.
    return end != analysed_unit().block_end.end() && record > end->second;
}

// Returns true only when a message was posted. REF selects the judgement of the place reached
// instead of the pointer value itself.
bool report_use(const Vals &vals, int n, int record, Type type, Obj pointer, bool ref, bool arith,
                int chain, bool only_possible, int test)
{
    std::vector<Finding> found;
    for (const Val &v : vals) {
        // Code that runs only when the pointer tested non-null cannot see its null values.
        // Dropping them can also make the rest sure: null and uninitialised leaves just
        // uninitialised.
        if (test == TS_NOT_NULL && v.kind != VK_ADDR && v.vtype == VT_NULL)
            continue;
        int dealloc = -1;
        Verdict verdict = ref ? judge_place(v, n, record, dealloc) : judge_pointer(v, n, record, arith, dealloc);
        found.push_back({verdict, v, dealloc});
    }
    bool sure = false;
    Verdict verdict = chosen(found, sure);
    if (only_possible)
        sure = false;
    // Must come before the early returns, because the callers have to check a came-in value even
    // when nothing is reported here. It counts as only possible when other values were found
    // beside it.
    for (const Finding &f : found)
        if (f.verdict == V_CAME_IN)
            add_pending_use(f.value.target, ref ? PU_REF : PU_USE, type, record, chain, arith,
                            found.size() > 1, f.value.test);
    // The option is asked again because only_possible may have cleared sure after chosen had
    // accepted the verdict as sure.
    if (verdict == V_OK || (!sure && !an_report_possible()))
        return false;
    int number = pointer_number(verdict, ref);
    if (!number)
        return false;
    // The possible form of a message lies at a fixed offset from its sure form.
    if (!sure)
        number += POSSIBLE;
    for (const Finding &f : found) {
        if (f.verdict != verdict)
            continue;
        // Null, uninitialised and suspicious values have no object worth naming, so the message
        // names the pointer; for freed or vanished objects it names the target.
        bool special = f.value.kind != VK_ADDR && f.verdict != V_GONE && f.verdict != V_FREED;
        Obj named = special ? pointer : f.value.target;
        An_msg_rec use = msg_use_at(analysed_unit().sym, record, named, named != 0, chain);
        if (verdict == V_FREED) {
            An_msg_rec dealloc = msg_set_rec(f.dealloc >= 0 ? f.dealloc : f.value.origin);
            Obj mem = f.dealloc >= 0 ? set_rec(f.dealloc).obj : 0;
            std::optional<An_msg_rec> alloc;
            if (mem && (an_obj(mem).flags & OB_ALLOCATED))
                alloc = msg_alloc_rec(mem);
            post_dealloc_use(number, use, &dealloc, rec_or_null(alloc));
        } else {
            post_pointer(number, use, rec_or_null(msg_set_rec_if(f.value.origin)));
        }
        break;
    }
    // Makes the pointer unknown from here on, so that later uses are not judged by the value just
    // reported.
    kill_setting(pointer, n, record);
    return true;
}

void check_value(const Vals &vals, int record, Obj obj, Type type)
{
    std::vector<Finding> found;
    for (const Val &v : vals) {
        Verdict verdict = V_OK;
        // An uninitialised value counts only if its set record has no type, its target is a known
        // object other than a parameter, and that record was not reported before.
        if (v.kind == VK_HELD && v.vtype == VT_UNINIT && v.origin >= 0 &&
            !set_rec(v.origin).type && v.target &&
            !(an_obj(v.target).flags2 & OB_PARAM) && v.target != an_specials().unknown_mem &&
            !(set_rec(v.origin).flags & RF_REPORTED))
            verdict = V_UNINIT;
        else if (other_type(v, type))
            verdict = V_SUSP;
        else if (v.kind == VK_UNKNOWN || v.vtype == VT_UNKNOWN)
            verdict = V_UNKNOWN;
        found.push_back({verdict, v, -1});
    }
    bool sure = false;
    Verdict verdict = chosen(found, sure);
    if (verdict != V_UNINIT && verdict != V_SUSP)
        return;
    for (const Finding &f : found) {
        if (f.verdict != verdict)
            continue;
        An_msg_rec use = msg_use_at(analysed_unit().sym, record, obj ? obj : f.value.target, true, -1);
        use.used_type = type;
        if (verdict == V_SUSP) {
            post_value_type(sure ? E_VALUE_TYPE : E_VALUE_TYPE_PSB, use, msg_set_rec(f.value.origin));
        } else {
            // The flag sits on the set record, so other uses that the same setting reaches skip
            // the uninitialised verdict.
            set_rec(f.value.origin).flags |= RF_REPORTED;
            post_uninit(sure ? E_USE_BEFORE_SET : E_USE_BEFORE_SET_PSB, use);
        }
        break;
    }
}

void report_write(const Vals &places, int n, int record, Obj pointer, int callee_set)
{
    std::vector<Finding> found;
    for (const Val &v : places) {
        int dealloc = -1;
        Verdict verdict = judge_place(v, n, record, dealloc);
        // Const objects without a symbol are let pass, except const_addr, which stays a reportable
        // target.
        if (verdict == V_CONST && v.target != an_specials().const_addr && an_obj(v.target).sym <= 0)
            verdict = V_OK;
        found.push_back({verdict, v, dealloc});
    }
    bool sure = false;
    Verdict verdict = chosen(found, sure);
    // V_OK has no number, so this one test covers both nothing found and a possible finding that
    // is switched off.
    int number = write_number(verdict);
    if (!number)
        return;
    if (!sure)
        number += POSSIBLE;
    for (const Finding &f : found) {
        if (f.verdict != verdict)
            continue;
        // A held address names the object written to; for a place known only through the pointer,
        // the pointer is named.
        bool special = f.value.kind != VK_HELD;
        Obj named = special ? pointer : f.value.target;
        An_msg_rec check = msg_rec_at(analysed_unit().sym, record, named, named != 0, callee_set);
        An_msg_rec use = msg_use_at(analysed_unit().sym, record, named, named != 0, -1);
        if (verdict == V_CONST) {
            post_const(number, check);
        } else if (verdict == V_FREED) {
            An_msg_rec dealloc = msg_set_rec(f.dealloc >= 0 ? f.dealloc : f.value.origin);
            post_write_dealloc(number, check, &dealloc, rec_or_null(msg_set_rec_if(callee_set)));
        } else {
            post_write(number, check, use, rec_or_null(msg_set_rec_if(f.value.origin)));
        }
        break;
    }
    kill_setting(pointer, n, record);
}

void report_return(const Vals &vals, int record)
{
    for (const Val &v : vals) {
        if (v.kind != VK_ADDR || !v.target || v.target == an_specials().unknown_mem)
            continue;
        const An_object &x = an_obj(v.target);
        // Leaves only named, non-global objects of this unit, whose address is useless to the
        // caller after the return.
        if ((x.flags & (OB_GLOBAL | OB_ALLOCATED)) || x.sym <= 0 || x.made_in != analysed_unit().sym)
            continue;
        // Sure only when the address is the sole value; two values give the possible form even if
        // both are addresses of locals.
        bool sure = vals.size() == 1;
        // Sureness depends on the number of values alone, so no later value could be reported
        // either.
        if (!sure && !an_report_possible())
            return;
        An_msg_rec check = msg_rec_at(analysed_unit().sym, record, v.target, true, -1);
        An_msg_rec use = msg_use_at(analysed_unit().sym, record, v.target, true, -1);
        post_return(sure ? E_P_RET_VAR : E_P_RET_VAR_PSBL, check, use, rec_or_null(msg_set_rec_if(v.origin)));
        return;
    }
}
