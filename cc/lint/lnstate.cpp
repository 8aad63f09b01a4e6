/*
 * Interprets the flow graph of one function at a time and tracks which settings of which objects
 * reach each node. fixpoint_unit drives it: start_state seeds the first node, fixed_point
 * interprets nodes and passes settings along the edges until nothing changes, and a second run
 * over the reached nodes posts messages. From level 2 on, make_summary keeps what callers can see
 * and apply_summary replays it at their calls, so callees need to be finished first. The helpers
 * share cur, cst and phase. collect_constants has to run before units that are to use its
 * constants.
 */
#include "lnstate.h"

#include <algorithm>
#include <map>
#include <set>

#include "cpass_msgs.h"
#include "lnload.h"
#include "lnpath.h"
#include "lnreport.h"
#include "lnverdict.h"
#include "lsym.h"
#include "sym.h"

namespace {
// A front-end flag of a parameter that keeps it out of the unused-value messages.
constexpr unsigned SF_PARAM_UNUSED_OK = 0x4;
// Sweeps of a fixed point before it is taken as reached.
constexpr int MAX_SWEEPS = 40;

// Set records of all units, named by their index. Indexes stay valid until state_reset, but a
// reference into the vector does not survive new_rec, which may move the elements; functions that
// add records while working on one must copy it or fetch it again.
std::vector<Set_rec> recs;
std::vector<Pending_use> uses;
// Set when a deallocation gets a value that cannot be followed. Any allocated memory may then have
// been freed, so report_end leaves out the messages about memory not deallocated, for this and
// later units until state_reset.
bool lost_switch = false;
// The constants callers pass to a parameter object; none once a caller passes something else.
std::map<Obj, std::optional<Chain>> passed;

// Records FIRST..LAST run only when COND holds; BRANCH is the node whose branch decides it.
struct Cond_range {
    int first = 0, last = 0;
    Cond_ptr cond;
    int branch = 0;
};

// One unit's working state. After the analysis it stays in the map for the callers, who read
// summary, conds and pending_uses; the per-node lists are emptied by free_unit.
struct Unit_state {
    std::vector<std::vector<int>> own, inh;  // per node: set records (own: newest first)
    // reached marks nodes that some path enters, pending those to interpret again. undecided marks
    // branches whose condition could not be worked out once; they then pass state to all
    // successors for the rest of the analysis.
    std::vector<char> reached, pending, undecided;
    std::vector<Vals> vals;                  // per statement: its values
    std::vector<int> alloc_set;              // per allocating call: its set record
    std::vector<int> summary;                // set records handed to the callers
    std::vector<int> pending_uses;
    Unit_facts facts;                        // levels 3 and 4
    std::map<std::pair<int, int>, int> filtered;  // (set record, edge) -> its copy along it
    std::map<int, Chain> call_chains;        // call statement -> the constants its callee returns
    std::vector<Cond_range> ranges;          // records run only when a branch goes one way
    std::map<int, Cond_ptr> conds;           // summary set record -> its condition
    std::set<int> shared_origins;            // set records whose values stand for others' too
    bool summarised = false;
};
// A map keeps its elements in place when others are added, so cst and references to a callee's
// state stay valid.
std::map<int, Unit_state> states;

Flow_unit *cur = nullptr;
Unit_state *cst = nullptr;
// 1 while state is being computed, 2 while the settled state is run through again to post
// messages. Messages from statements are tied to phase 2, since phase 1 may interpret a node many
// times.
int phase = 1;
// Raised when a record changes in place or a new one enters the first node. No inherited list
// shows such a change, so fixed_point reacts by running all reached nodes again.
bool content_changed = false;
// While a callee's summary set record is applied: the condition the settings it makes carry.
Cond_ptr import_cond;

// The second test keeps a unit with symbol 0 from counting as main when no main symbol is known.
bool in_main() { return cur->sym == an_context().main_sym && cur->sym; }

Val unknown_val()
{
    Val v;
    v.kind = VK_UNKNOWN;
    v.vtype = VT_UNKNOWN;
    return v;
}

// The values of setting S now stand for values that other settings made too, so no condition
// of S alone holds for them (levels 3 and 4).
void origin_shared(int s)
{
    if (cst && s >= 0 && an_level() >= 3)
        cst->shared_origins.insert(s);
}

// Adds V to a list that holds alternatives. An entry with the same target, kind and type absorbs
// V: strengths are and-ed, so 3 and 0 give 0, and differing conditions are dropped, because the
// entry now holds under either. An unknown entry for the same target absorbs V as well. Otherwise
// V goes in front.
void add_value(Vals &list, Val v)
{
    for (Val &x : list) {
        if (x.target != v.target)
            continue;
        if (x.kind == v.kind && x.vtype == v.vtype) {
            x.strength &= v.strength;
            if (x.cond != v.cond)
                x.cond = nullptr;
            if (x.origin != v.origin)
                origin_shared(x.origin);
            return;
        }
        if (x.kind == VK_UNKNOWN)
            return;
    }
    // Tests carried by values have a meaning from level 3 on; clearing them below that keeps them
    // out of the lists.
    if (an_level() < 3)
        v.test = 0;
    list.insert(list.begin(), v);
}

// Compares the lists as sets: add_value puts new entries in front, so the same values can stand in
// a different order after another sweep.
bool same_values(const Vals &a, const Vals &b)
{
    if (a.size() != b.size())
        return false;
    for (const Val &v : a)
        if (std::find(b.begin(), b.end(), v) == b.end())
            return false;
    return true;
}

// The parts of one variable or memory block are linked in a ring. The walk starts behind A and
// ends on coming back to it, so A is not found in its own ring; callers compare for equality
// first.
bool same_ring(Obj a, Obj b)
{
    for (Obj o = an_obj(a).ring; o && o != a; o = an_obj(o).ring)
        if (o == b)
            return true;
    return false;
}

bool overlaps(Obj a, Obj b)
{
    if (a == b)
        return true;
    if (!a || !b || !same_ring(a, b))
        return false;
    const An_object &x = an_obj(a), &y = an_obj(b);
    // Both bounds belong to the part: 0..3 and 3..7 overlap, 0..3 and 4..7 do not.
    return x.first <= y.last && y.first <= x.last;
}

bool covers(Obj own, Obj other)
{
    if (own == other)
        return true;
    if (!own || !other || !same_ring(own, other))
        return false;
    const An_object &x = an_obj(own), &y = an_obj(other);
    // OWN must contain the whole of OTHER: 0..7 covers 4..7 but not 4..8. propagate relies on this
    // to drop only settings that are fully overwritten.
    return x.first <= y.first && y.last <= x.last;
}

bool is_param_of(const Flow_unit &u, Obj o)
{
    return std::find(u.params.begin(), u.params.end(), o) != u.params.end();
}

bool is_global(Obj o) { return o && (an_obj(o).flags & OB_GLOBAL); }

int new_rec(const Set_rec &s)
{
    recs.push_back(s);
    return static_cast<int>(recs.size() - 1);
}

int first_node() { return cur->first_node(); }

// ---- reading ----

// The set records of O that reach node N, the node's own first; READS leaves out settings
// through a pointer (they set what O designates, not O).
std::vector<int> reaching(Obj o, int n, bool reads)
{
    std::vector<int> found;
    bool stop = false;
    auto scan = [&](const std::vector<int> &list, bool own) {
        for (int s : list) {
            const Set_rec &r = recs[static_cast<std::size_t>(s)];
            // interpret marks a node's earlier records stale before it runs the statements again.
            // Until a statement renews its record, the record does not exist for reads.
            if (own && (r.flags & RF_STALE))
                continue;
            // A setting of "everything" counts for globals and hides the inherited settings; for
            // other objects it is passed over, since kill_all sets the reachable ones one by one.
            if (r.obj && r.obj == an_specials().all_obj) {
                if (is_global(o)) {
                    found.push_back(s);
                    stop = true;
                }
                continue;
            }
            if (!(r.obj == o || (o && r.obj && overlaps(o, r.obj))))
                continue;
            if (reads && r.kind == SET_POINTER)
                continue;
            found.push_back(s);
            // A setting in this node that is more than merely possible hides what came from the
            // predecessors. With strength 3 the old value may have survived, so the inherited
            // records are read as well.
            if (own && ((r.kind == SET_DIRECT && r.strength < 3) || r.kind == SET_CONTENT))
                stop = true;
        }
    };
    scan(cst->own[static_cast<std::size_t>(n)], true);
    if (!stop)
        scan(cst->inh[static_cast<std::size_t>(n)], false);
    return found;
}

// A copy made by filter_set stands for the original record; without passing the mark on, the
// original would be reported as never used although its copy was read.
void mark_used(int s)
{
    Set_rec &r = recs[static_cast<std::size_t>(s)];
    if (r.kind != SET_DIRECT)
        return;
    r.flags |= RF_USED;
    if (r.copy_of >= 0)
        recs[static_cast<std::size_t>(r.copy_of)].flags |= RF_USED;
}

int vtype_of_code(int code)
{
    switch (code) {
    case SC_FRESH: return VT_UNINIT;
    case SC_NULL: case SC_NULL_CONST: return VT_NULL;
    case SC_STORED: return VT_SUSP;
    // Codes without a case are returned as they are, so their SC_ values have to agree with the
    // VT_ values of the same meaning.
    default: return code;
    }
}

void values_of_rec(int s, Vals &out)
{
    const Set_rec &r = recs[static_cast<std::size_t>(s)];
    if ((r.obj && r.obj == an_specials().all_obj) || r.kind == SET_CONTENT) {
        add_value(out, unknown_val());
        return;
    }
    // The setting's strength is or-ed into each value: a definite value (0) stored by a possible
    // setting (3) is a possible value (3). Without a value list, one value held in the object and
    // originating from S stands for the setting.
    if (r.has_values) {
        for (Val v : r.values) {
            v.strength |= r.strength;
            add_value(out, v);
        }
        return;
    }
    Val v;
    v.kind = VK_HELD;
    v.vtype = vtype_of_code(r.code);
    v.strength = r.strength;
    v.target = r.obj;
    v.origin = s;
    add_value(out, v);
}

int set_object(Obj o, int n, int record, Type type, const Vals *values, int strength, int kind,
               int origin, int code);
Var_chain chains_at(int n);
std::optional<Chain> chain_of_object(Obj o, int n);
const std::vector<Ref> &unit_records();

// The value of an object no setting reaches: what came in, or uninitialised.
Vals initial_value(Obj o)
{
    Val v;
    v.kind = VK_HELD;
    v.target = o;
    const An_object &x = an_obj(o);
    // Globals, dynamic memory, parameters and objects without a symbol may have been set before
    // the unit started, so their value came in. A plain local has none and goes on to be
    // uninitialised.
    if ((x.flags & (OB_GLOBAL | OB_DYNAMIC)) || (x.flags2 & OB_PARAM) || x.sym <= 0) {
        v.vtype = VT_CAME_IN;
        return Vals{v};
    }
    // Creates an uninitialised setting at the start of the unit. It is marked used so that it
    // draws no message itself, and the first node is made pending so that the next sweep carries
    // the record to every node it reaches; later reads then find it by the usual way.
    Set_rec r;
    r.obj = o;
    r.kind = SET_DIRECT;
    r.code = SC_UNINIT;
    r.unit = cur->sym;
    r.flags = RF_USED;
    int s = new_rec(r);
    auto &own = cst->own[static_cast<std::size_t>(first_node())];
    own.insert(own.begin(), s);
    cst->pending[static_cast<std::size_t>(first_node())] = 1;
    content_changed = true;
    v.vtype = VT_UNINIT;
    v.origin = s;
    return Vals{v};
}

Vals read_object(Obj o, int n)
{
    if (!o)
        return Vals{unknown_val()};
    an_obj(o).flags2 |= OB_READ;
    // Facts of the node hold for what reaches it, not for what it sets itself.
    Vals mine, reached;
    const auto &own = cst->own[static_cast<std::size_t>(n)];
    std::vector<int> found = reaching(o, n, true);
    for (int s : found) {
        mark_used(s);
        // Values are kept in two lists by whether the setting belongs to this node. The path facts
        // are applied to the inherited ones, and both lists are merged at the end.
        values_of_rec(s, std::find(own.begin(), own.end(), s) != own.end() ? mine : reached);
    }
    if (found.empty())
        reached = initial_value(o);
    if (an_level() >= 3)
        reached = apply_facts(cst->facts.entry[static_cast<std::size_t>(n)], o, reached);
    for (const Val &v : reached)
        add_value(mine, v);
    return mine;
}

bool is_array(Obj o) { return o && (an_obj(o).flags2 & OB_ARRAY); }

// The value of object O as an expression: an array stands for its address.
Vals object_value(Obj o, int n)
{
    // For anything but an array the value is what the object holds, not its address.
    if (!is_array(o))
        return read_object(o, n);
    an_obj(o).flags2 |= OB_READ;
    Val v;
    v.kind = VK_ADDR;
    v.vtype = VT_ADDR;
    v.target = o;
    return Vals{v};
}

// 1: no deallocation reaches; 0: every setting is one (LATEST the first); 2: some are.
int dealloc_state(Obj o, int n, int &latest)
{
    // reaching lists the node's newest settings first, so LATEST is the most recent deallocation
    // of the node, if it has one.
    int freed = 0, other = 0;
    latest = -1;
    for (int s : reaching(o, n, false)) {
        if (recs[static_cast<std::size_t>(s)].code == SC_FREED) {
            if (latest < 0)
                latest = s;
            ++freed;
        } else {
            ++other;
        }
    }
    // This also covers an object that no setting reaches.
    if (!freed)
        return 1;
    return other ? 2 : 0;
}

// ---- values through pointers ----

// One level of indirection further: an address becomes the place it designates, a value held
// there one reached through it, anything else unknown. Reading a place is contents.
Vals deref_values(const Vals &rv)
{
    Vals out;
    for (const Val &v : rv) {
        Val w = v;
        if (v.kind == VK_ADDR) {
            w.kind = VK_HELD;
            w.vtype = VT_ADDR;
        } else if (v.kind == VK_HELD) {
            w.kind = VK_THROUGH;
        } else {
            // One step through a pointer that came in is followed; a second step, from VK_THROUGH,
            // ends here as unknown.
            w = unknown_val();
        }
        add_value(out, w);
    }
    return out;
}

Vals contents(const Vals &locs, int n)
{
    Vals out;
    for (const Val &v : locs) {
        if (v.kind == VK_HELD && v.target && v.target != an_specials().unknown_mem) {
            for (const Val &w : read_object(v.target, n))
                add_value(out, w);
        } else {
            add_value(out, unknown_val());
        }
    }
    return out;
}

// The reverse of deref_values for places: a held place becomes its address. Other kinds have no
// address that could be tracked.
Vals addr_values(const Vals &locs)
{
    Vals out;
    for (const Val &v : locs) {
        Val w = v;
        if (v.kind == VK_HELD) {
            w.kind = VK_ADDR;
            w.vtype = VT_ADDR;
        } else {
            w = unknown_val();
        }
        add_value(out, w);
    }
    return out;
}

Vals shifted(const Vals &locs, long first, long last)
{
    Vals out;
    for (Val v : locs) {
        if (v.kind == VK_HELD && v.target) {
            const An_object &x = an_obj(v.target);
            bool named = x.sym > 0 && !(x.flags & OB_DYNAMIC);
            if (named || (x.flags & OB_ALLOCATED)) {
                // Member offsets count from the start of the enclosing part: member 4..7 of a part
                // that begins at 8 becomes 12..15. Named variables are looked up by symbol,
                // allocated memory by its object.
                long a = x.first + first, b = x.first + last;
                if (a <= b) {
                    v.target = named ? find_object(0, x.sym, a, b) : find_object(v.target, 0, a, b);
                    an_obj(v.target).member = true;
                }
            }
        }
        add_value(out, v);
    }
    return out;
}

// The result of following one designation. Readers must test ADDRESS first: addresses are values
// already, whereas places still have to be read with contents.
struct Through {
    Vals vals;
    bool address = false;  // VALS are addresses, not the places designated
    Obj pointer = 0;       // the innermost object the designation starts from
};

// Works from the innermost base outwards, recursing for nested designations. RV collects pointer
// values, t.vals places; dereference, member offset and address-of are then applied in that order.
Through values_through(int d, int n)
{
    const Deref &x = cur->derefs[static_cast<std::size_t>(d)];
    Through t;
    Vals rv;
    bool have_rv = false;
    bool named_base = false;
    switch (x.base.kind) {
    case LK_OBJECT: {
        Val v;
        v.kind = VK_HELD;
        v.vtype = VT_ADDR;
        v.target = x.base.index;
        t.vals = {v};
        t.pointer = x.base.index;
        named_base = true;
        break;
    }
    case LK_DEREF: {
        Through b = values_through(x.base.index, n);
        t.pointer = b.pointer;
        if (b.address) {
            rv = b.vals;
            have_rv = true;
        } else {
            t.vals = b.vals;
        }
        break;
    }
    case LK_CALL:
        rv = cst->vals[static_cast<std::size_t>(x.base.index)];
        have_rv = true;
        break;
    default:
        t.vals = {unknown_val()};
    }
    // For p[i] on a true array the base object is itself the place. Dereferencing it would read
    // the array's contents as a pointer.
    if ((x.flags & DF_DEREF) && named_base && is_array(x.base.index)) {
        // An element of an array: a place in the array itself.
    } else if (x.flags & DF_DEREF) {
        t.vals = deref_values(have_rv ? rv : contents(t.vals, n));
        named_base = false;
    } else if (have_rv) {
        // A call result that is not dereferenced is a value and no place, so nothing can be said
        // about it as a designation.
        t.vals = {unknown_val()};
    }
    // The offset is applied where the place was reached through a pointer; a named base is taken
    // as the object it names.
    if ((x.flags & DF_MEMBER) && !named_base)
        t.vals = shifted(t.vals, x.first, x.last);
    if (x.flags & DF_ADDRESS) {
        t.vals = addr_values(t.vals);
        t.address = true;
    }
    return t;
}

// ---- setting ----

bool same_content(const Set_rec &a, const Set_rec &b)
{
    // The condition, type and flags of the records are not compared, so a change in those alone
    // does not start another sweep.
    return a.code == b.code && a.strength == b.strength && a.has_values == b.has_values &&
           same_values(a.values, b.values) && a.chain.has_value() == b.chain.has_value() &&
           (!a.chain || check_chain_con(*a.chain, *b.chain));
}

// Decides whether overwriting OLD deserves the "reset" message: a direct setting made by a
// statement of this unit, still unused, of a named object that is no array. Settings taken over
// from callees have an origin and are left out, as are parameters whose flags excuse them.
bool reset_reported(const Set_rec &old)
{
    if (!old.obj || old.origin >= 0 || old.kind != SET_DIRECT || (old.flags & (RF_USED | RF_STALE)) ||
        (old.code != SC_STORED && old.code != SC_NULL_CONST) || !old.record)
        return false;
    const An_object &x = an_obj(old.obj);
    if ((x.flags2 & OB_ARRAY) || (x.flags & OB_DYNAMIC) || x.sym <= 0)
        return false;
    if ((x.flags2 & OB_PARAM) &&
        ((x.flags & OB_ARG_DIRECTIVE) || (sy_entry(x.sym).flags & SF_PARAM_UNUSED_OK)))
        return false;
    return true;
}

int set_object(Obj o, int n, int record, Type type, const Vals *values, int strength, int kind,
               int origin, int code)
{
    // Unknown memory takes no setting of a nonzero kind. The function then returns -1, so the
    // result must be tested before it is used as an index.
    if (kind && o == an_specials().unknown_mem)
        return -1;
    auto &own = cst->own[static_cast<std::size_t>(n)];
    int s = -1;
    for (auto it = own.begin(); it != own.end(); ++it) {
        const Set_rec &r = recs[static_cast<std::size_t>(*it)];
        // Object, record, origin and kind identify a setting. Finding the old record and reusing
        // its index keeps the lists of other nodes stable from sweep to sweep; a fresh record each
        // time would keep the fixed point from settling.
        if (r.obj == o && r.record == record && r.origin == origin && r.kind == kind) {
            s = *it;
            own.erase(it);
            break;
        }
    }
    Set_rec before;
    bool reused = s >= 0;
    if (reused) {
        before = recs[static_cast<std::size_t>(s)];
    } else {
        s = new_rec(Set_rec{});
        if (n == first_node())
            cst->pending[static_cast<std::size_t>(n)] = 1;
    }
    own.insert(own.begin(), s);
    // A setting that is more than possible replaces older ones of the same object in this node. An
    // older one with a smaller strength stays: definite 0 is not replaced by a new 1, while an old
    // 3 is replaced by a new 0. Settings made by the same record stay side by side.
    if (strength != 3) {
        for (int other : own) {
            Set_rec &r = recs[static_cast<std::size_t>(other)];
            if (other == s || r.obj != o || (r.flags & RF_STALE) || r.strength < strength ||
                r.record == record)
                continue;
            // Setting a pointer and setting what it designates are recorded on the same object but
            // do not replace each other. SET_CONTENT replaces both.
            if ((r.kind == SET_POINTER && kind == SET_DIRECT) || (r.kind == SET_DIRECT && kind == SET_POINTER))
                continue;
            if (phase == 2 && kind == SET_DIRECT && reset_reported(r)) {
                post_reset(msg_set_rec(other), msg_rec_at(cur->sym, record, o, true, origin));
                // With this code reset_reported no longer accepts the record, so the same lost
                // value is not reported twice.
                r.code = SC_UNKNOWN;
            }
            r.flags |= RF_STALE;
        }
    }
    // Fetched here because new_rec above may have moved the vector.
    Set_rec &r = recs[static_cast<std::size_t>(s)];
    r.flags &= ~RF_STALE;
    r.obj = o;
    r.strength = strength;
    r.kind = kind;
    r.unit = cur->sym;
    r.record = record;
    r.type = type;
    r.code = code;
    r.origin = origin;
    r.has_values = values != nullptr;
    r.values = values ? *values : Vals{};
    r.cond = import_cond;
    // A single address without an origin is taken to originate from this setting, which gives
    // later messages a position for where the value was stored.
    if (r.values.size() == 1 && r.values[0].kind == VK_ADDR && r.values[0].origin < 0)
        r.values[0].origin = s;
    // Only changed old records need the flag; a new one is noticed when propagate adds it to a
    // successor's list.
    if (reused && !same_content(before, r))
        content_changed = true;
    // Settings without record and type describe entry state. Leaving them out lets report_end tell
    // an object that was truly set from one that just came in.
    if (o && (record || type))
        an_obj(o).flags2 |= OB_SET;
    return s;
}

void kill_object(Obj o, int n, int record) { kill_setting(o, n, record); }

void kill_values(int n, const Vals &vals, int record)
{
    // Just the memory behind known addresses changes; a value held in an object leads nowhere that
    // could be named.
    for (const Val &v : vals)
        if (v.kind == VK_ADDR)
            kill_object(v.target, n, record);
}

// Every set record reaching N.
std::vector<int> state_at(int n)
{
    std::vector<int> out;
    // Inherited settings are listed even where one of the node's own replaces them, so the result
    // is everything that may matter, not the exact state.
    for (int s : cst->own[static_cast<std::size_t>(n)])
        if (!(recs[static_cast<std::size_t>(s)].flags & RF_STALE))
            out.push_back(s);
    const auto &inh = cst->inh[static_cast<std::size_t>(n)];
    out.insert(out.end(), inh.begin(), inh.end());
    return out;
}

void kill_all(int n, int record)
{
    // Targets are collected before the first is changed: kill_object can add records and move the
    // vector whose value lists this loop walks. Globals are left out because the setting of
    // "everything" below stands for them.
    std::vector<Obj> targets;
    for (int s : state_at(n))
        for (const Val &v : recs[static_cast<std::size_t>(s)].values)
            if (v.kind == VK_ADDR && v.target && !is_global(v.target))
                targets.push_back(v.target);
    for (Obj o : targets)
        kill_object(o, n, record);
    set_object(an_specials().all_obj, n, record, 0, nullptr, 1, SET_CONTENT, -1, SC_UNKNOWN);
}

// Every setting of O, and of what its values designate, is used; with ESCAPE the allocated
// memory reached is no longer followed.
void mark_uses(Obj o, int n, bool escape)
{
    // A worklist instead of recursion, with OB_MARKING as the visited mark. Two blocks that point
    // to each other would otherwise be followed for ever. The marks are taken off again below,
    // since the next call depends on finding them clear.
    std::vector<Obj> work{o}, seen;
    while (!work.empty()) {
        Obj t = work.back();
        work.pop_back();
        if (!t || (an_obj(t).flags2 & OB_MARKING))
            continue;
        An_object &x = an_obj(t);
        x.flags2 |= OB_MARKING;
        seen.push_back(t);
        // Once escaped, the memory is no longer reported as not deallocated, since whoever
        // received the pointer may free it.
        if (escape && (x.flags & OB_ALLOCATED))
            x.flags |= OB_ESCAPED;
        for (int s : reaching(t, n, true)) {
            mark_used(s);
            for (const Val &v : recs[static_cast<std::size_t>(s)].values)
                if (v.kind == VK_ADDR)
                    work.push_back(v.target);
        }
    }
    for (Obj t : seen)
        an_obj(t).flags2 &= ~OB_MARKING;
}

void mark_values_used(const Vals &vals, int n, bool escape)
{
    for (const Val &v : vals)
        if (v.kind == VK_ADDR)
            mark_uses(v.target, n, escape);
}

// In main every global's memory stays reachable; elsewhere the callers see the use.
// What a function that is not followed may do with the globals at RECORD: in main their
// memory stays reachable; elsewhere the callers learn of it through a pending use of every
// global (CHAIN: the callee's pending use it stands for).
void globals_escape(int n, int record, int chain)
{
    if (!in_main()) {
        add_pending_use(an_specials().all_obj, PU_USE, 0, record, chain, false, false, 0);
        return;
    }
    // Main has no analysed caller to hand the use to, so the uses and escapes are settled here.
    for (int s : state_at(n)) {
        Set_rec &r = recs[static_cast<std::size_t>(s)];
        if (!is_global(r.obj))
            continue;
        r.flags |= RF_USED;
        mark_values_used(r.values, n, true);
    }
}

void kill_globals(int n, int record)
{
    kill_all(n, record);
    globals_escape(n, record, -1);
}

// ---- deallocation ----

void deallocate(int n, const Stmt &call, int summary_set)
{
    Vals vals;
    Obj pointer = 0;
    if (summary_set >= 0) {
        pointer = recs[static_cast<std::size_t>(summary_set)].obj;
        vals = read_object(pointer, n);
    } else if (!call.args.empty()) {
        int a = call.args.front();
        vals = cst->vals[static_cast<std::size_t>(a)];
        const Stmt &arg = cur->stmts[static_cast<std::size_t>(a)];
        if (arg.kind == SK_READ && arg.form == DK_OBJECT)
            pointer = arg.target.index;
    }
    bool maybe = summary_set >= 0 && recs[static_cast<std::size_t>(summary_set)].strength;
    // With two candidate values, or a callee that frees on some paths only, no single block is
    // surely freed, so strength is 3. Otherwise the depth of the call decides.
    int strength = vals.size() > 1 || maybe ? 3 : call.depth;
    bool report = phase == 2;
    An_msg_rec check = msg_rec_at(cur->sym, call.record, pointer, pointer != 0, summary_set);
    if (vals.empty()) {
        if (report)
            post_no_mem(check);
        return;
    }
    bool several = vals.size() > 1;
    for (const Val &v : vals) {
        bool sure = !several && !maybe;
        if (v.kind == VK_UNKNOWN || v.vtype == VT_UNKNOWN ||
            (v.kind == VK_ADDR && v.target == an_specials().unknown_mem)) {
            // Noted in phase 2 only, because values seen during the sweeps may still be
            // incomplete.
            if (report)
                lost_switch = true;
            continue;
        }
        if (v.kind == VK_ADDR && v.target && (an_obj(v.target).flags & OB_ALLOCATED) &&
            (an_obj(v.target).flags & OB_DYNAMIC)) {
            int earlier = -1;
            // The state is taken before this call's own setting is recorded; afterwards the call
            // would find itself and look like a second deallocation.
            int state = dealloc_state(v.target, n, earlier);
            // State 0 means every reaching setting is a deallocation. The mixed state 2 is
            // reported at level 4 alone, and then as possible.
            if (report && (state == 0 || (state == 2 && an_level() >= 4))) {
                An_msg_rec before = msg_set_rec(earlier);
                An_msg_rec alloc = msg_alloc_rec(v.target);
                post_double_free(state == 0 && sure ? E_P_FREE_DEALLOC : E_P_FREE_DEALLOC_PSBL, check,
                                 before, &alloc);
            }
            int s = set_object(v.target, n, call.record, 0, nullptr, strength, SET_DIRECT, summary_set,
                               SC_FREED);
            // A freed setting is no stored value that somebody should read, so it is marked used.
            // The escape mark keeps the block out of the messages about memory not deallocated.
            recs[static_cast<std::size_t>(s)].flags |= RF_USED;
            an_obj(v.target).flags |= OB_ESCAPED;
            continue;
        }
        if (v.target && an_obj(v.target).sym <= 0) {
            // A constant or converted address: no memory of a symbol.
            if (report)
                post_no_mem(check);
            continue;
        }
        if (v.kind == VK_HELD && v.vtype == VT_CAME_IN && v.target) {
            // The memory belongs to a caller. Recording the deallocation on the pointer as
            // SET_POINTER takes it into the summary, where apply_summary calls this function again
            // with the caller's values.
            set_object(v.target, n, call.record, 0, nullptr, strength, SET_POINTER, summary_set, SC_FREED);
            continue;
        }
        if (!report)
            continue;
        int number = 0;
        Obj named = pointer;
        if (v.kind == VK_ADDR && v.target && an_obj(v.target).sym > 0 &&
            !(an_obj(v.target).flags & OB_DYNAMIC)) {
            number = E_P_FREE_VAR;
            named = v.target;
        } else if (v.kind == VK_HELD && v.vtype == VT_NULL) {
            number = E_P_FREE_NULL;
        } else if (v.kind == VK_HELD && v.vtype == VT_UNINIT) {
            number = E_P_FREE_UNINI;
        } else if (v.kind == VK_HELD && v.vtype == VT_SUSP) {
            number = E_P_FREE_SUSP;
        } else if (v.kind == VK_HELD && v.vtype == VT_FREED) {
            An_msg_rec before = msg_set_rec(v.origin);
            post_double_free(sure ? E_P_FREE_DEALLOC : E_P_FREE_DEALLOC_PSBL, check, before, nullptr);
            continue;
        } else {
            post_no_mem(check);
            continue;
        }
        // Uncertain cases appear only when possible findings are wanted; they use the number of
        // the sure message plus POSSIBLE.
        if (!sure && !an_report_possible())
            continue;
        An_msg_rec use = msg_use_at(cur->sym, call.record, named, named != 0, -1);
        post_bad_free(sure ? number : number + POSSIBLE, check, use, rec_or_null(msg_set_rec_if(v.origin)));
    }
}

// ---- calls ----

Vals unknown_result()
{
    // The address of unknown memory, not an unknown value: it can be dereferenced and assigned
    // like a pointer, while set_object and contents know that nothing is tracked behind it.
    Val v;
    v.kind = VK_ADDR;
    v.vtype = VT_ADDR;
    v.target = an_specials().unknown_mem;
    return Vals{v};
}

// Parameter I of the function CALLEE (a symbol, 0 none) is declared a pointer to const data.
bool reads_only(int callee, std::size_t i)
{
    Type f = callee > 0 ? sy_entry(callee).type : 0;
    // Without a prototype, or for arguments beyond the declared parameters, nothing promises that
    // the memory stays unchanged, so the answer is no.
    if (f < TY_NBASE || ty_kind(f) != TY_FUNC || !ty_hasproto(f) || static_cast<int>(i) >= ty_nparam(f))
        return false;
    Type p = ty_proprm(f, static_cast<int>(i));
    return p >= TY_NBASE && ty_kind(p) == TY_PTR && (ty_word(ty_word(p, tw::target)) & TQ_CONST);
}

// The arguments of a call of a function that is not analysed: what they designate may change
// and is no longer followed, unless the parameter only reads through them.
void unknown_call(int n, const Stmt &call)
{
    int callee = call.source.kind == LK_SYMBOL ? call.source.index : 0;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        int a = call.args[i];
        const Vals &vals = cst->vals[static_cast<std::size_t>(a)];
        if (reads_only(callee, i)) {
            // Reading through a parameter changes no state, so there is something to do only when
            // messages are posted.
            if (phase != 2)
                continue;
            const Stmt &arg = cur->stmts[static_cast<std::size_t>(a)];
            Obj pointer = arg.kind == SK_READ && arg.form == DK_OBJECT ? arg.target.index : 0;
            report_use(deref_values(vals), n, call.record, arg.type, pointer, true, false, -1, false, 0);
            continue;
        }
        // Uses are marked before the contents are changed: the new content settings would hide the
        // earlier ones from mark_uses.
        if (phase == 2)
            mark_values_used(vals, n, true);
        kill_values(n, vals, call.record);
    }
}

// What object O holds at node N as a leaf of a condition sees it.
Leaf_value leaf_value(Obj o, int n)
{
    // Yields either constants or the one incoming object whose value O still has. For example,
    // after q = p with parameter p untouched, q gives came_in = p. If both are empty, the leaf is
    // unknown.
    Leaf_value v;
    v.chain = chain_of_object(o, n);
    if (v.chain)
        return v;
    Obj from = 0;
    // Accepts incoming objects as long as they are all the same one. Two paths that copy different
    // parameters make the leaf unknown.
    auto came_in = [&from](Obj t) {
        if (!t || (from && from != t))
            return false;
        from = t;
        return true;
    };
    std::vector<int> found = reaching(o, n, true);
    if (found.empty()) {
        const An_object &x = an_obj(o);
        if ((x.flags & (OB_GLOBAL | OB_DYNAMIC)) || (x.flags2 & OB_PARAM))
            v.came_in = o;
        return v;
    }
    for (int s : found) {
        const Set_rec &r = recs[static_cast<std::size_t>(s)];
        bool ok = r.obj != an_specials().all_obj;
        if (ok && r.has_values) {
            for (const Val &x : r.values)
                ok = ok && x.kind == VK_HELD && x.vtype == VT_CAME_IN && came_in(x.target);
        } else if (ok) {
            ok = r.code == SC_CAME_IN && came_in(r.obj);
        }
        if (!ok)
            return Leaf_value{};
    }
    v.came_in = from;
    return v;
}

Cond_eval eval_at(const Cond_ptr &c, int n)
{
    return eval_cond(c, [n](Obj o) { return leaf_value(o, n); });
}

// The condition of CALLEE's summary set record S at a call in node N (levels 3 and 4), in the
// caller's terms: FALSE when it cannot hold there; the condition the imported settings carry
// when it depends on a value that came into the caller.
Cond_ptr callee_conditions(const Unit_state &cs, int S, int n, bool &never)
{
    never = false;
    auto it = cs.conds.find(S);
    if (an_level() < 3 || it == cs.conds.end())
        return nullptr;
    Cond_eval e = eval_at(it->second, n);
    never = e.truth == TRUTH_FALSE;
    // Conditions that hold, or cannot be judged, add nothing, so the settings are imported without
    // a condition.
    return e.truth == TRUTH_KNOWN_OBJECT ? e.simplified : nullptr;
}

// The values of a callee's summary that can hold at a call in node N (levels 3 and 4): those
// whose condition is false there are dropped, the others keep what of it depends on values
// that came into the caller.
Vals holding_values(const Vals &vals, int n)
{
    if (an_level() < 3)
        return vals;
    Vals out;
    for (Val v : vals) {
        if (v.cond) {
            Cond_eval e = eval_at(v.cond, n);
            if (e.truth == TRUTH_FALSE)
                continue;
            v.cond = e.truth == TRUTH_KNOWN_OBJECT ? e.simplified : nullptr;
        }
        out.push_back(v);
    }
    return out;
}

// Values of a callee's summary as the caller sees them.
Vals translate(const Vals &vals, const Flow_unit &callee, int n)
{
    Vals out;
    for (const Val &v : vals) {
        // What came into the callee is what its parameter holds in the caller. apply_summary has
        // just set the callee's parameters in this node, so reading the parameter object gives the
        // argument's values; both conditions must then hold.
        if (v.kind == VK_HELD && v.vtype == VT_CAME_IN && v.target) {
            if (is_param_of(callee, v.target) || is_global(v.target)) {
                for (Val w : read_object(v.target, n)) {
                    w.cond = and_filter(w.cond, v.cond);
                    add_value(out, w);
                }
            } else {
                // The incoming value of an object that is neither parameter nor global has no
                // counterpart in the caller.
                add_value(out, unknown_val());
            }
        } else if (v.kind == VK_THROUGH) {
            add_value(out, unknown_val());
        } else {
            add_value(out, v);
        }
    }
    return out;
}

// Replays a finished callee at call statement SI: arguments are stored into the callee's parameter
// objects, its settings are translated and made in node N, its return settings form the call's
// value, and in phase 2 its pending uses are checked against the caller's values. The parameters
// must be set first, because everything after reads them.
void apply_summary(int n, int si, const Flow_unit &callee)
{
    const Stmt &call = cur->stmts[static_cast<std::size_t>(si)];
    Unit_state &cs = states[callee.sym];
    // Arguments beyond the callee's parameters have no object to be stored in; what they designate
    // is treated as changed.
    std::size_t k = std::min(call.args.size(), callee.params.size());
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        int a = call.args[i];
        const Stmt &arg = cur->stmts[static_cast<std::size_t>(a)];
        const Vals &vals = cst->vals[static_cast<std::size_t>(a)];
        if (i < k) {
            bool null = arg.kind == SK_VALUE && (arg.flags & ST_NULL);
            int s = set_object(callee.params[i], n, arg.record, arg.type, vals.empty() ? nullptr : &vals,
                               call.depth, SET_DIRECT, -1, null ? SC_NULL_CONST : SC_STORED);
            Set_rec &r = recs[static_cast<std::size_t>(s)];
            // Passing an argument is no assignment of the program, so it must not be reported as a
            // value never used.
            r.flags |= RF_USED;
            if (an_level() >= 3 && (arg.flags & ST_EVALUABLE))
                r.chain = mk_exp_ass(unit_records(), arg.record, chains_at(n));
        } else {
            if (phase == 2)
                mark_values_used(vals, n, false);
            kill_values(n, vals, call.record);
        }
    }
    Vals result;
    Chain result_chain;
    bool result_constant = true;
    for (int S : cs.summary) {
        bool never = false;
        // set_object stamps this condition on each setting made while the current summary record
        // is applied.
        import_cond = callee_conditions(cs, S, n, never);
        if (never)
            continue;
        // A copy, because the settings made below can move the vector.
        const Set_rec r = recs[static_cast<std::size_t>(S)];
        // A setting none of whose values can hold at this call is not made by it.
        Vals holding = holding_values(r.values, n);
        if (!r.values.empty() && holding.empty())
            continue;
        // A setting that some callee paths skip is possible here too; a definite one is as certain
        // as the call itself.
        int strength = r.strength ? 3 : call.depth;
        if (r.obj && r.obj == an_specials().all_obj) {
            kill_all(n, call.record);
            continue;
        }
        // Object 0 stands for the function's return value. Its constants are gathered over all
        // return settings, and one return without constants makes the result unknown as a
        // constant.
        if (!r.obj) {
            if (r.chain)
                add_chain_chain(result_chain, *r.chain);
            else
                result_constant = false;
            if (r.has_values) {
                for (const Val &v : translate(holding, callee, n))
                    add_value(result, v);
            } else {
                Val v;
                v.kind = VK_HELD;
                v.vtype = vtype_of_code(r.code);
                v.target = v.vtype == VT_NULL ? an_specials().const_addr : 0;
                v.origin = S;
                add_value(result, v);
            }
            continue;
        }
        // A deallocation through a pointer goes the way of an ordinary one, with S as the callee's
        // record, so the messages show the call stack.
        if (r.code == SC_FREED && r.kind == SET_POINTER) {
            deallocate(n, call, S);
            continue;
        }
        if (r.kind == SET_CONTENT) {
            if (phase == 2)
                mark_uses(r.obj, n, true);
            continue;
        }
        Vals places;
        Obj pointer = 0;
        if (r.kind == SET_POINTER) {
            pointer = r.obj;
            places = deref_values(read_object(r.obj, n));
        } else {
            Val v;
            v.kind = VK_HELD;
            v.vtype = VT_ADDR;
            v.target = r.obj;
            places = {v};
        }
        if (phase == 2 && r.kind == SET_POINTER)
            report_write(places, n, call.record, pointer, S);
        // Translated after deallocations and writes were checked, and shared by all places the
        // pointer may designate.
        Vals vals = translate(holding, callee, n);
        for (const Val &p : places) {
            if (p.kind == VK_HELD && p.target && p.target != an_specials().unknown_mem)
                set_object(p.target, n, call.record, r.type, r.has_values ? &vals : nullptr, strength,
                           SET_DIRECT, S, r.code);
            else if (p.kind == VK_THROUGH && p.vtype == VT_CAME_IN && p.target)
                set_object(p.target, n, call.record, r.type, r.has_values ? &vals : nullptr, strength,
                           SET_POINTER, S, r.code);
        }
    }
    // Left set, the condition would be stamped on settings of unrelated statements.
    import_cond = nullptr;
    if (an_level() >= 3 && result_constant && !result_chain.empty())
        cst->call_chains[si] = result_chain;
    else
        cst->call_chains.erase(si);
    if (phase == 2) {
        for (int P : cs.pending_uses) {
            // A copy again: globals_escape can append to the list of pending uses and move it.
            const Pending_use p = uses[static_cast<std::size_t>(P)];
            if (p.obj == an_specials().all_obj) {
                globals_escape(n, call.record, P);
                continue;
            }
            Vals vals = read_object(p.obj, n);
            if (p.kind == PU_REF)
                vals = deref_values(vals);
            report_use(vals, n, call.record, p.type, p.obj, p.kind == PU_REF, p.arith, P,
                       p.only_possible, p.test);
        }
    }
    // With no return setting that can hold here, the result points to unknown memory.
    cst->vals[static_cast<std::size_t>(si)] = result.empty() ? unknown_result() : result;
}

// The type of the memory an allocation's result is stored as.
Type allocated_type(const Flow_node &node, int si)
{
    // Looks at the statement right after the call in the same node. For "int *p = malloc(n)" that
    // assignment has type pointer to int, so the memory is typed int. Without such an assignment
    // the type is 0.
    auto it = std::find(node.stmts.begin(), node.stmts.end(), si);
    if (it == node.stmts.end() || ++it == node.stmts.end())
        return 0;
    const Stmt &next = cur->stmts[static_cast<std::size_t>(*it)];
    if (next.kind == SK_ASSIGN && pointer_like(next.type) && next.type >= TY_NBASE)
        return ty_word(next.type, tw::target);
    return next.kind == SK_ASSIGN ? next.type : 0;
}

void allocation(int n, int si, int code)
{
    Stmt &call = cur->stmts[static_cast<std::size_t>(si)];
    const Flow_node &node = cur->nodes[static_cast<std::size_t>(n)];
    int s = set_object(call.result, n, call.record, allocated_type(node, si), nullptr, call.depth,
                       SET_DIRECT, -1, code);
    recs[static_cast<std::size_t>(s)].flags |= RF_USED;
    // Remembered per statement so that report_end can name the allocating setting of memory that
    // was not freed.
    cst->alloc_set[static_cast<std::size_t>(si)] = s;
    Val v;
    v.kind = VK_ADDR;
    v.vtype = VT_SUSP;
    v.target = call.result;
    v.origin = s;
    cst->vals[static_cast<std::size_t>(si)] = Vals{v};
}

// A unit whose summary applies at a call through a pointer: the one analysed function every
// value of the function expression designates; none otherwise.
const Flow_unit *called_through(const Stmt &call, int n)
{
    Vals targets;
    if (call.form == DK_DEREF && call.target.kind == LK_DEREF) {
        Through t = values_through(call.target.index, n);
        targets = t.address ? t.vals : addr_values(t.vals);
    } else if (call.form == DK_OBJECT && call.target.kind == LK_OBJECT) {
        targets = object_value(call.target.index, n);
    }
    const Flow_unit *found = nullptr;
    for (const Val &v : targets) {
        if (v.kind != VK_ADDR || !v.target)
            return nullptr;
        const An_object &x = an_obj(v.target);
        if (!(x.flags2 & OB_FUNCTION) || x.sym <= 0 || !flow_units().count(x.sym))
            return nullptr;
        const Flow_unit &u = flow_units().at(x.sym);
        auto st = states.find(u.sym);
        // Two different candidate functions, or one whose summary is not finished, make the call
        // unknown.
        if ((found && found != &u) || !(u.flags & UF_COMPLETE) || st == states.end() || !st->second.summarised)
            return nullptr;
        found = &u;
    }
    return found;
}

void interpret_call(int n, int si)
{
    const Stmt &call = cur->stmts[static_cast<std::size_t>(si)];
    Vals &result = cst->vals[static_cast<std::size_t>(si)];
    if (call.flags & ST_INDIRECT) {
        const Flow_unit *callee = an_level() >= 2 ? called_through(call, n) : nullptr;
        if (callee) {
            apply_summary(n, si, *callee);
            return;
        }
        // In phase 2 the globals are also marked as used or handed to the callers; during the
        // sweeps only their state changes.
        phase == 2 ? kill_globals(n, call.record) : kill_all(n, call.record);
        result = unknown_result();
        unknown_call(n, call);
        return;
    }
    if (call.flags & ST_ANALYSABLE) {
        const Flow_unit &callee = flow_unit(call.source.index);
        auto st = states.find(callee.sym);
        // In a recursion the callee may still be in work. It has no finished summary then, and the
        // call is treated like one of an unknown function.
        if (an_level() >= 2 && (callee.flags & UF_COMPLETE) && st != states.end() && st->second.summarised) {
            apply_summary(n, si, callee);
            return;
        }
        phase == 2 ? kill_globals(n, call.record) : kill_all(n, call.record);
        cst->vals[static_cast<std::size_t>(si)] = unknown_result();
        unknown_call(n, call);
        return;
    }
    switch (call.annotation) {
    case CA_ALLOC:
        allocation(n, si, SC_STORED);
        break;
    case CA_REALLOC:
        // The old block is freed before the new one is made, so the argument is judged in the
        // state before the call.
        deallocate(n, call, -1);
        allocation(n, si, SC_FRESH);
        break;
    case CA_DEALLOC:
        deallocate(n, call, -1);
        break;
    case CA_NEWMEM:
        // Memory entered as SC_FRESH reads as uninitialised, memory entered as SC_STORED as
        // holding some value; see vtype_of_code.
        allocation(n, si, SC_FRESH);
        break;
    default:
        unknown_call(n, call);
        result = unknown_result();
    }
}

// ---- statements ----

const std::vector<Ref> &unit_records() { return an_unit_records(cur->sym); }

// The constants object O holds at node N (none: unknown).
std::optional<Chain> chain_of_object(Obj o, int n)
{
    if (!o)
        return std::nullopt;
    Chain chain;
    // Becomes true with a setting of this node that surely happens; the inherited constants are
    // then out of date and are not scanned.
    bool definite = false;
    auto scan = [&](const std::vector<int> &list, bool own) -> bool {
        for (int s : list) {
            const Set_rec &r = recs[static_cast<std::size_t>(s)];
            if (own && (r.flags & RF_STALE))
                continue;
            if (r.obj && r.obj == an_specials().all_obj)
                return false;
            if (!r.obj || !overlaps(o, r.obj) || r.kind == SET_POINTER)
                continue;
            // One reaching setting without constants spoils the answer. If x is 1 on one path and
            // 2 on another, the chain holds 1 and 2; if one path sets x from an unknown value,
            // there is no chain.
            if (!r.chain)
                return false;
            add_chain_chain(chain, *r.chain);
            if (own && r.strength == 0)
                definite = true;
        }
        return true;
    };
    if (!scan(cst->own[static_cast<std::size_t>(n)], true))
        return std::nullopt;
    if (!definite && !scan(cst->inh[static_cast<std::size_t>(n)], false))
        return std::nullopt;
    if (chain.empty())
        return std::nullopt;
    return chain;
}

Var_chain chains_at(int n)
{
    // The function reads the state when it is called, so it may be used only while the same unit
    // is in work.
    return [n](int sym) { return chain_of_object(an_first_object(sym), n); };
}

// The values of an assignment's or return's value.
Vals value_of(const Stmt &s, int n)
{
    switch (s.form) {
    case DK_OBJECT:
        return s.source.kind == LK_OBJECT ? object_value(s.source.index, n) : Vals{};
    case DK_DEREF: {
        Through t = values_through(s.source.index, n);
        return t.address ? t.vals : contents(t.vals, n);
    }
    case DK_CALL:
        return cst->vals[static_cast<std::size_t>(s.source.index)];
    default:
        return Vals{};
    }
}

// Levels 3 and 4: the constants a call returns when it is the value of S (the record before
// the assignment or return) and its callee's summary returns constants only.
std::optional<Chain> call_result_chain(int n, const Stmt &s)
{
    for (int si : cur->nodes[static_cast<std::size_t>(n)].stmts) {
        const Stmt &x = cur->stmts[static_cast<std::size_t>(si)];
        if (x.kind == SK_CALL && x.record == s.record - 1) {
            auto it = cst->call_chains.find(si);
            if (it != cst->call_chains.end())
                return it->second;
            break;
        }
    }
    return std::nullopt;
}

void interpret_assign(int n, const Stmt &s)
{
    // Values are tracked for pointers and for anything read through one. Other assignments keep
    // just the code and, where they can be worked out, the constants.
    bool keeps_values = (s.flags & ST_POINTER) || s.form == DK_DEREF;
    Vals vals = keeps_values ? value_of(s, n) : Vals{};
    int code = (s.flags & ST_NULL) ? SC_NULL_CONST : SC_STORED;
    const Vals *stored = vals.empty() ? nullptr : &vals;
    std::optional<Chain> chain;
    if (code == SC_NULL_CONST)
        chain = Chain{Con{s.type, false, 0, 0}};
    else if (s.cls == SA_RETURN && an_level() >= 3)
        chain = mk_exp_ass(unit_records(), s.record - 1, chains_at(n));  // the value before RFRETURN
    else if (s.flags & ST_EVALUABLE)
        chain = mk_exp_ass(unit_records(), s.record, chains_at(n));
    if (!chain && an_level() >= 3)
        chain = call_result_chain(n, s);
    if (s.cls == SA_RETURN) {
        if (phase == 2 && (s.flags & ST_POINTER))
            report_return(vals, s.record);
        // A return is stored as a setting of object 0, which make_summary passes on as the result.
        int r = set_object(0, n, s.record, s.type, stored, s.depth, SET_DIRECT, -1, code);
        if (r >= 0)
            recs[static_cast<std::size_t>(r)].chain = chain;
        return;
    }
    if (s.cls == SA_OBJECT) {
        int r = set_object(s.target.index, n, s.record, s.type, stored, s.depth, SET_DIRECT, -1, code);
        if (r >= 0)
            recs[static_cast<std::size_t>(r)].chain = chain;
        return;
    }
    Through t = values_through(s.target.index, n);
    if (t.address)
        return;
    // The write is judged before the settings below alter the node's state.
    if (phase == 2)
        report_write(t.vals, n, s.record, t.pointer, -1);
    // With several places the pointer may designate, each is only possibly written, hence 3;
    // or-ing in the depth keeps a conditional statement from looking definite.
    int strength = (t.vals.size() > 1 ? 3 : 0) | s.depth;
    for (const Val &p : t.vals) {
        if (p.kind == VK_HELD && p.target && p.target != an_specials().unknown_mem) {
            // Constant data and memory that is gone keep their state; phase 2 has already passed
            // the write to report_write.
            if ((an_obj(p.target).flags & OB_CONST) || no_longer_exists(p.target, s.record))
                continue;
            int r = set_object(p.target, n, s.record, s.type, stored, strength, SET_DIRECT, -1, code);
            if (r >= 0)
                recs[static_cast<std::size_t>(r)].chain = chain;
        } else if (p.kind == VK_THROUGH && p.vtype == VT_CAME_IN && p.target) {
            set_object(p.target, n, s.record, s.type, stored, strength, SET_POINTER, -1, code);
        }
    }
}

// The freed argument of the deallocation call after statement position I of node N.
bool freed_argument(const Flow_node &node, std::size_t i)
{
    return cur->stmts[static_cast<std::size_t>(node.stmts[i])].flags & ST_FREED_ARG;
}

void interpret_read(int n, int si, bool freed)
{
    const Stmt &s = cur->stmts[static_cast<std::size_t>(si)];
    Vals &out = cst->vals[static_cast<std::size_t>(si)];
    // A freed argument is left to deallocate, which has its own messages, and a repeated argument
    // has been checked at its first read.
    bool report = phase == 2 && !freed && !(s.flags & ST_REPEATED && s.flags & ST_ARGUMENT);
    bool arith = s.flags & ST_ARITH;
    if (s.form == DK_OBJECT) {
        Obj o = s.target.index;
        out = object_value(o, n);
        // The value of an array is its address, and taking it reads nothing that could be
        // uninitialised.
        if (!report || is_array(o))
            return;
        if (pointer_like(s.type))
            report_use(out, n, s.record, s.type, o, false, arith, -1, false, 0);
        else
            check_value(out, s.record, o, s.type);
        return;
    }
    if (s.form == DK_DEREF) {
        Through t = values_through(s.target.index, n);
        if (t.address) {
            out = t.vals;
            return;
        }
        // When a message was posted for the pointer itself, the value read through it is not
        // checked, so one read gives one message.
        if (report && report_use(t.vals, n, s.record, s.type, t.pointer, true, arith, -1, false, 0))
            report = false;
        out = contents(t.vals, n);
        if (report && !pointer_like(s.type))
            check_value(out, s.record, 0, s.type);
        return;
    }
    out = Vals{unknown_val()};
}

void interpret(int n)
{
    Flow_node &node = cur->nodes[static_cast<std::size_t>(n)];
    // Records of the last run count again only if a statement renews them. The first node is left
    // out: its records describe the state on entry, and no statement would renew those.
    if (n != first_node())
        for (int s : cst->own[static_cast<std::size_t>(n)])
            recs[static_cast<std::size_t>(s)].flags |= RF_STALE;
    for (std::size_t i = 0; i < node.stmts.size(); ++i) {
        int si = node.stmts[i];
        const Stmt &s = cur->stmts[static_cast<std::size_t>(si)];
        switch (s.kind) {
        case SK_READ:
            interpret_read(n, si, freed_argument(node, i));
            break;
        case SK_ASSIGN:
            interpret_assign(n, s);
            break;
        case SK_CALL:
            interpret_call(n, si);
            break;
        default:
            break;
        }
    }
}

// ---- flow between nodes ----

// Whether A and B hold under the same conditions, their own and their values'.
bool same_conditions(const Set_rec &a, const Set_rec &b)
{
    if (a.cond != b.cond)
        return false;
    for (const Val &v : a.values) {
        auto w = std::find(b.values.begin(), b.values.end(), v);
        if (w != b.values.end() && w->cond != v.cond)
            return false;
    }
    return true;
}

// Set record S now stands for another one that reached the same node.
void origins_shared(int S)
{
    origin_shared(S);
    for (const Val &v : recs[static_cast<std::size_t>(S)].values)
        origin_shared(v.origin);
}

bool merge_into(int S, int t)
{
    Set_rec &s = recs[static_cast<std::size_t>(S)];
    // At the end node only what outlives the unit is kept: the return value, globals, and settings
    // made through a parameter. Settings of locals stop here, which keeps summaries small.
    if (t == cur->end_node() && s.obj && !is_global(s.obj) &&
        !(s.kind == SET_POINTER && is_param_of(*cur, s.obj)))
        return false;
    auto &inh = cst->inh[static_cast<std::size_t>(t)];
    if (std::find(inh.begin(), inh.end(), S) != inh.end())
        return false;
    // Below level 4 settings of different statements with the same effect are merged so that lists
    // stay short. Level 4 keeps each, and level 3 does so where constants or conditions would be
    // lost.
    if (an_level() < 4) {
        for (int &E : inh) {
            Set_rec &e = recs[static_cast<std::size_t>(E)];
            if (e.obj != s.obj || e.code != s.code || e.kind != s.kind)
                continue;
            if ((an_level() == 3 && (e.chain || s.chain)) || !same_conditions(e, s))
                continue;
            if ((e.has_values && s.has_values && same_values(e.values, s.values)) ||
                (!s.has_values && (e.has_values || e.type == s.type))) {
                // The dropped setting is no longer followed, so no later read could mark it;
                // without this it would be reported as never used.
                s.flags |= RF_USED;
                origins_shared(E);
                return false;
            }
            // A setting with values says more than one without, so it takes the other's slot. This
            // counts as a change.
            if (!e.has_values && s.has_values) {
                E = S;
                origins_shared(S);
                return true;
            }
        }
    }
    inh.push_back(S);
    return true;
}

// S as it flows along the edge from N to T under the facts of N's branch: S itself, a copy
// without the values the facts rule out, or -1 when nothing of it flows.
int filter_set(int S, int n, int t)
{
    if (an_level() < 3)
        return S;
    const Flow_node &node = cur->nodes[static_cast<std::size_t>(n)];
    int edge = -1;
    for (int e : node.succ) {
        if (cur->edges[static_cast<std::size_t>(e)].target != t)
            continue;
        // Both outcomes of the branch lead to T, so neither rules a value out.
        if (edge >= 0)
            return S;
        edge = e;
    }
    if (edge < 0)
        return S;
    const Path_facts &facts = cst->facts.edge[static_cast<std::size_t>(edge)];
    const Set_rec &r = recs[static_cast<std::size_t>(S)];
    auto f = std::find_if(facts.begin(), facts.end(), [&](const Null_fact &x) { return x.obj == r.obj; });
    if (f == facts.end() || r.kind != SET_DIRECT)
        return S;
    if (!r.has_values) {
        Val v;
        v.kind = VK_HELD;
        v.vtype = vtype_of_code(r.code);
        // Without a value list the code stands for the single value; if the branch excludes it,
        // nothing flows.
        return ruled_out(v, f->not_null) ? -1 : S;
    }
    Vals kept;
    for (const Val &v : r.values)
        if (!ruled_out(v, f->not_null))
            kept.push_back(v);
    if (kept.empty())
        return -1;
    if (kept.size() == r.values.size())
        return S;
    Set_rec copy = r;
    copy.values = kept;
    copy.copy_of = S;
    // The copy is kept by record and edge, so each sweep yields the same index. A new copy per
    // sweep would make the lists grow without end.
    auto key = std::make_pair(S, edge);
    auto it = cst->filtered.find(key);
    if (it == cst->filtered.end()) {
        int c = new_rec(copy);
        cst->filtered[key] = c;
        return c;
    }
    Set_rec &old = recs[static_cast<std::size_t>(it->second)];
    if (!same_content(old, copy)) {
        // Keeps the marks that reads have put on the earlier copy.
        copy.flags = old.flags;
        old = copy;
        content_changed = true;
    }
    return it->second;
}

bool merge_filtered(int S, int n, int t)
{
    int f = filter_set(S, n, t);
    return f >= 0 && merge_into(f, t);
}

bool propagate(int n, int t)
{
    // The first visit counts as a change even when no setting flows, so that the node gets
    // interpreted.
    bool changed = !cst->reached[static_cast<std::size_t>(t)];
    cst->reached[static_cast<std::size_t>(t)] = 1;
    std::vector<int> definite;
    for (int S : cst->own[static_cast<std::size_t>(n)]) {
        const Set_rec &r = recs[static_cast<std::size_t>(S)];
        if (r.flags & RF_STALE)
            continue;
        if (r.strength == 0)
            definite.push_back(S);
        changed |= merge_filtered(S, n, t);
    }
    for (int S : cst->inh[static_cast<std::size_t>(n)]) {
        const Set_rec &r = recs[static_cast<std::size_t>(S)];
        bool covered = false;
        for (int D : definite) {
            const Set_rec &d = recs[static_cast<std::size_t>(D)];
            // An inherited setting stops here if a definite one of the same kind covers it.
            // Setting a whole 0..7 drops an inherited 4..7; setting 4..7 alone leaves an inherited
            // 0..7, since part of it survives.
            covered = covered || (d.kind == r.kind && covers(d.obj, r.obj) && (d.obj || !r.obj));
        }
        if (!covered)
            changed |= merge_filtered(S, n, t);
    }
    if (changed)
        cst->pending[static_cast<std::size_t>(t)] = 1;
    return changed;
}

// The case nodes a switch at node N reaches when its expression's constants are known,
// through its dispatch node D: empty when the decision is abandoned.
std::vector<int> switch_targets(int n, int d)
{
    const std::vector<Ref> &r = unit_records();
    const Flow_node &node = cur->nodes[static_cast<std::size_t>(n)];
    std::optional<Chain> chain = mk_exp_ass(r, node.last_rec - 1, chains_at(n));
    if (!chain)
        return {};
    const Flow_node &dispatch = cur->nodes[static_cast<std::size_t>(d)];
    std::vector<int> out;
    for (const Con &c : *chain) {
        if (c.floating)
            return {};
        long label = -1, fallback = 0;
        // Searches the dispatch records for a case equal to the constant, compared as 32 bits, and
        // notes the default label on the way. Another kind of record in the node means that its
        // form is not understood, and the decision is abandoned.
        for (int i = dispatch.first_rec; i <= dispatch.last_rec && label < 0; ++i) {
            const Ref &x = r[static_cast<std::size_t>(i)];
            if (x.kind == RFNUM_SW && static_cast<std::uint32_t>(x.aux) == static_cast<std::uint32_t>(c.value))
                label = x.operand;
            else if (x.kind == RFEND_SW)
                fallback = x.operand;
            else if (x.kind != RFNUM_SW && x.kind != RFDCLLAB && x.kind != RFSTMT_END)
                return {};
        }
        // With constants 2 and 9 and cases 1 and 2, the result is case 2 and the default. Without
        // a default label, fallback is 0 and the edge without a label is chosen.
        if (label < 0)
            label = fallback;
        for (int e : dispatch.succ) {
            const Edge &edge = cur->edges[static_cast<std::size_t>(e)];
            bool chosen = label ? cur->nodes[static_cast<std::size_t>(edge.target)].label == label : !edge.label;
            if (chosen && std::find(out.begin(), out.end(), edge.target) == out.end())
                out.push_back(edge.target);
        }
    }
    if (!out.empty())
        cur->nodes[static_cast<std::size_t>(d)].flags |= NF_KEPT_EMPTY;
    return out;
}

// The successors node N passes its state to: those a decided branch or switch takes, or all.
std::vector<int> successors(int n)
{
    const Flow_node &node = cur->nodes[static_cast<std::size_t>(n)];
    std::vector<int> out;
    for (int e : node.succ)
        out.push_back(cur->edges[static_cast<std::size_t>(e)].target);
    if (an_level() < 3 || !(node.flags & NF_DECIDABLE) || cst->undecided[static_cast<std::size_t>(n)] ||
        out.size() != 2)
        return out;
    const std::vector<Ref> &r = unit_records();
    if (node.last_rec < 1 || static_cast<std::size_t>(node.last_rec) >= r.size())
        return out;
    int kind = r[static_cast<std::size_t>(node.last_rec)].kind;
    int jump = -1;
    for (int e : node.succ)
        if (cur->edges[static_cast<std::size_t>(e)].label)
            jump = cur->edges[static_cast<std::size_t>(e)].target;
    if (kind == RFSWITCH && jump >= 0) {
        std::vector<int> cases = switch_targets(n, jump);
        // The mark is permanent. A loop variable can be constant in the first sweep and not in the
        // next, and the choice must not swing back.
        if (cases.empty())
            cst->undecided[static_cast<std::size_t>(n)] = 1;
        return cases.empty() ? out : cases;
    }
    if (kind != RFCBRANCH)
        return out;
    int decided = mk_exp_ifgo(r, node.last_rec, chains_at(n));
    if (decided == -2) {
        cst->undecided[static_cast<std::size_t>(n)] = 1;
        return out;
    }
    for (int e : node.succ) {
        bool jumps = cur->edges[static_cast<std::size_t>(e)].label != 0;
        // The labelled edge is the jump, taken when the condition is false: decided == 0 follows
        // it, other decided values follow the edge without a label.
        if (jumps == (decided == 0))
            return {cur->edges[static_cast<std::size_t>(e)].target};
    }
    return out;
}

// Installed as the context's enter hook by start_state: gives object O an entry setting while the
// unit is in work. It goes to the back of the list as the oldest setting, and the sweeps are
// started again to carry it on. Outside a unit it does nothing.
void enter_object(Obj o, int code)
{
    if (!cur)
        return;
    Set_rec r;
    r.obj = o;
    r.code = code;
    r.unit = cur->sym;
    if (code == SC_NULL_CONST)
        r.chain = Chain{Con{TY_INT, false, 0, 0}};
    int s = new_rec(r);
    auto &own = cst->own[static_cast<std::size_t>(first_node())];
    own.push_back(s);
    cst->pending[static_cast<std::size_t>(first_node())] = 1;
    content_changed = true;
}

// The then-parts of the unit's forward branches, run only when their condition is true, and
// their else-parts, run only when it is false.
std::vector<Cond_range> ranges_build(const Flow_unit &u)
{
    // Positions in flow order tell forward jumps from backward ones; a backward jump closes a loop
    // and encloses no then-part.
    std::vector<int> position(u.nodes.size(), -1);
    for (std::size_t i = 0; i < u.order.size(); ++i)
        position[static_cast<std::size_t>(u.order[i])] = static_cast<int>(i);
    const std::vector<Ref> &r = an_unit_records(u.sym);
    std::vector<Cond_range> out;
    for (int b : u.order) {
        const Flow_node &node = u.nodes[static_cast<std::size_t>(b)];
        if (node.last_rec < 1 || static_cast<std::size_t>(node.last_rec) >= r.size() ||
            r[static_cast<std::size_t>(node.last_rec)].kind != RFCBRANCH)
            continue;
        for (int e : node.succ) {
            const Edge &edge = u.edges[static_cast<std::size_t>(e)];
            if (!edge.label || position[static_cast<std::size_t>(edge.target)] <= position[static_cast<std::size_t>(b)])
                continue;
            const Flow_node &target = u.nodes[static_cast<std::size_t>(edge.target)];
            const Cond_ptr &cond = node.cond;
            int first = node.last_rec + 1;
            int last = target.first_rec - 1;
            // If the branch ends at record 10 and its target starts at 20, the then-part is
            // 11..19. If record 19 jumps to a node that starts at 30, the else-part is 20..29 with
            // the negated condition.
            if (first <= last)
                out.push_back(Cond_range{first, last, cond, b});
            // An else-part: the then-part ends with a jump over it, to where the else-part ends.
            int before = last;
            while (before > first && r[static_cast<std::size_t>(before)].kind == RFSTMT_END)
                --before;
            if (before <= first || r[static_cast<std::size_t>(before)].kind != RFGOTO)
                continue;
            long over = r[static_cast<std::size_t>(before)].operand;
            for (int m : u.order) {
                const Flow_node &end = u.nodes[static_cast<std::size_t>(m)];
                if (end.label == over && end.first_rec > target.first_rec)
                    out.push_back(Cond_range{target.first_rec, end.first_rec - 1, negate_filter(cond), b});
            }
        }
    }
    return out;
}

void start_state(Flow_unit &u)
{
    cur = &u;
    Unit_state fresh;
    // Replaces what an earlier analysis of the same unit left, its summary included.
    states[u.sym] = std::move(fresh);
    cst = &states[u.sym];
    std::size_t nodes = u.nodes.size();
    cst->own.assign(nodes, {});
    cst->inh.assign(nodes, {});
    cst->reached.assign(nodes, 0);
    cst->pending.assign(nodes, 0);
    cst->undecided.assign(nodes, 0);
    cst->vals.assign(u.stmts.size(), {});
    cst->alloc_set.assign(u.stmts.size(), -1);
    if (an_level() >= 3)
        cst->facts = path_facts(u);
    if (an_level() >= 3)
        cst->ranges = ranges_build(u);
    An_context &c = an_context();
    c.unit = u.sym;
    c.in_main_entry = false;
    c.enter = enter_object;
    for (const Entry_set &e : u.nodes[static_cast<std::size_t>(u.first_node())].entry) {
        Set_rec r;
        r.obj = e.obj;
        r.code = e.code;
        r.type = e.type;
        r.unit = u.sym;
        if (e.flags & SR_INIT_DCL)
            r.flags |= RF_INIT_DCL;
        if (e.code == SC_NULL_CONST)
            r.chain = Chain{Con{TY_INT, false, 0, 0}};
        // Constants from the callers are trusted only for values that came in, and not for
        // functions called through pointers, whose callers collect_constants does not see.
        auto constants = passed.find(e.obj);
        if (an_level() >= 3 && e.code == SC_CAME_IN && !(u.flags & UF_BY_POINTER) &&
            constants != passed.end())
            r.chain = constants->second;
        cst->own[static_cast<std::size_t>(u.first_node())].push_back(new_rec(r));
    }
    // What a pointer parameter designates came in too: a setting through it on some paths
    // only is then a possible one.
    for (Obj o : u.params) {
        const An_object &x = an_obj(o);
        if (x.sym <= 0 || !pointer_like(sy_entry(x.sym).type))
            continue;
        Set_rec r;
        r.obj = o;
        r.kind = SET_POINTER;
        r.code = SC_CAME_IN;
        r.unit = u.sym;
        cst->own[static_cast<std::size_t>(u.first_node())].push_back(new_rec(r));
    }
}

void fixed_point()
{
    for (int n : cur->order)
        cst->pending[static_cast<std::size_t>(n)] = 1;
    cst->reached[static_cast<std::size_t>(first_node())] = 1;
    for (int sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
        bool changed = false;
        bool refresh = false;
        for (int n : cur->order) {
            if (!cst->reached[static_cast<std::size_t>(n)] || !cst->pending[static_cast<std::size_t>(n)])
                continue;
            // Cleared before the node runs, because interpreting it or passing state round a loop
            // may ask for it again.
            cst->pending[static_cast<std::size_t>(n)] = 0;
            content_changed = false;
            interpret(n);
            refresh |= content_changed;
            for (int t : successors(n))
                changed |= propagate(n, t);
        }
        // Level 1: a unit that main does not reach may run again after it ends, so its end
        // state flows into its start too.
        int end = cur->end_node();
        if (an_level() == 1 && !in_main() && cst->reached[static_cast<std::size_t>(end)])
            changed |= propagate(end, first_node());
        // A record changed in place is shared by index with other nodes' lists, and those nodes
        // see no new entry. So all are run again.
        if (refresh)
            for (int n : cur->order)
                cst->pending[static_cast<std::size_t>(n)] = 1;
        if (!changed && !refresh)
            break;
    }
}

// ---- the end of a unit ----

bool reportable_setting(const Set_rec &r)
{
    if (!r.obj || r.origin >= 0 || r.kind != SET_DIRECT)
        return false;
    const An_object &x = an_obj(r.obj);
    if (x.sym <= 0 || (x.flags & OB_DYNAMIC) || (x.flags2 & OB_FUNCTION) || x.made_in != cur->sym)
        return false;
    // The value of a global may still be read by callers, so only main can say that it was never
    // used.
    if (is_global(r.obj) && !in_main())
        return false;
    // Depends on the order of the SC_ codes: those from SC_STORED to SC_CAME_IN count as settings
    // a reader could have wanted.
    if (r.code < SC_STORED || r.code > SC_CAME_IN)
        return false;
    if (x.flags2 & OB_PARAM)
        return !(x.flags & OB_ARG_DIRECTIVE) && !(sy_entry(x.sym).flags & SF_PARAM_UNUSED_OK);
    // An incoming value is reportable for parameters only, which have returned above.
    return r.code != SC_CAME_IN;
}

void report_end()
{
    std::vector<Obj> told;
    for (int n : cur->order) {
        if (!cst->reached[static_cast<std::size_t>(n)])
            continue;
        const auto &own = cst->own[static_cast<std::size_t>(n)];
        // Own lists are newest first; walking them backwards posts the oldest setting first.
        for (auto it = own.rbegin(); it != own.rend(); ++it) {
            const Set_rec &r = recs[static_cast<std::size_t>(*it)];
            if ((r.flags & (RF_USED | RF_STALE)) || !reportable_setting(r) ||
                (r.flags & RF_INIT_DCL) || r.code == SC_UNINIT)
                continue;
            const An_object &x = an_obj(r.obj);
            if ((x.flags2 & OB_ARRAY) && (x.flags2 & OB_READ))
                continue;
            bool entering = !r.record && !r.type;
            // Entry settings of the first node were made by no statement. They lead at most to the
            // message that an object was neither read nor set, once per object.
            if (n == first_node() && (entering || (x.flags2 & OB_PARAM))) {
                if (!(x.flags2 & (OB_READ | OB_SET)) && (sy_entry(x.sym).flags & (SF_USED | SF_USED2)) &&
                    std::find(told.begin(), told.end(), r.obj) == told.end()) {
                    told.push_back(r.obj);
                    post_content_unused(msg_set_rec(*it));
                }
                continue;
            }
            post_never_used(msg_set_rec(*it));
        }
    }
    // Memory still held elsewhere may be freed by a caller, so only main can judge it, and not
    // after a deallocation that could not be followed.
    if (!in_main() || lost_switch)
        return;
    for (int n : cur->order) {
        if (!cst->reached[static_cast<std::size_t>(n)])
            continue;
        for (int si : cur->nodes[static_cast<std::size_t>(n)].stmts) {
            int s = cst->alloc_set[static_cast<std::size_t>(si)];
            if (s < 0)
                continue;
            Obj mem = cur->stmts[static_cast<std::size_t>(si)].result;
            if (mem && !(an_obj(mem).flags & OB_ESCAPED))
                post_not_freed(msg_set_rec(s));
        }
    }
}

// Levels 3 and 4: each range's condition simplified in the state of its branch node; a
// range whose condition does not depend on what came in is dropped.
void ranges_simplify()
{
    std::vector<Cond_range> kept;
    for (Cond_range &c : cst->ranges) {
        Cond_eval e = eval_at(c.cond, c.branch);
        if (e.truth == TRUTH_KNOWN_OBJECT)
            kept.push_back(Cond_range{c.first, c.last, e.simplified, c.branch});
    }
    cst->ranges = std::move(kept);
}

// The conjunction of the conditions of the ranges that hold RECORD.
Cond_ptr range_at(int record)
{
    Cond_ptr cond;
    // Nested branches give several ranges: a record inside both an outer and an inner part runs
    // only if both conditions hold.
    for (const Cond_range &c : cst->ranges)
        if (record >= c.first && record <= c.last)
            cond = and_filter(cond, c.cond);
    return cond;
}

// Summary set record S's condition: the one it was imported under and those of the ranges
// that hold its record. Each value S did not make itself gets the condition of the setting
// of this unit that made it, unless that setting's values also stand for others'.
Cond_ptr summary_conditions(int S)
{
    Set_rec &r = recs[static_cast<std::size_t>(S)];
    for (Val &v : r.values) {
        // Values made by S itself are covered by the condition returned below; shared ones hold
        // under more than one condition and keep none from here.
        if (v.origin < 0 || v.origin == S || cst->shared_origins.count(v.origin))
            continue;
        const Set_rec &o = recs[static_cast<std::size_t>(v.origin)];
        if (o.unit == cur->sym)
            v.cond = and_filter(v.cond, and_filter(o.cond, range_at(o.record)));
    }
    return and_filter(r.cond, range_at(r.record));
}

// Summary entry E stands for S too: it holds where either does.
void merge_summary_conditions(int E, int S, const Cond_ptr &cond)
{
    auto it = cst->conds.find(E);
    // If either side is unconditional, so is the merged entry, and its condition is removed.
    Cond_ptr either = it == cst->conds.end() ? nullptr : or_filter(it->second, cond);
    if (either)
        cst->conds[E] = either;
    else
        cst->conds.erase(E);
    const Vals &others = recs[static_cast<std::size_t>(S)].values;
    for (Val &v : recs[static_cast<std::size_t>(E)].values) {
        auto w = std::find(others.begin(), others.end(), v);
        v.cond = w == others.end() ? nullptr : or_filter(v.cond, w->cond);
    }
}

// Builds the list that apply_summary replays from the settings that reached the end node. It needs
// the inherited lists, so it must run before free_unit.
void make_summary()
{
    std::vector<int> &summary = cst->summary;
    const auto &end = cst->inh[static_cast<std::size_t>(cur->end_node())];
    for (int S : end) {
        Set_rec &r = recs[static_cast<std::size_t>(S)];
        if (!r.obj && !r.type && !r.record && !r.has_values)
            continue;
        // No record and no type means the object still has its entry state; the unit did nothing
        // to it that a caller would need to know.
        if (r.obj && !r.type && !r.record)
            continue;
        Cond_ptr cond = summary_conditions(S);
        bool equal = false;
        for (int E : summary) {
            Set_rec &e = recs[static_cast<std::size_t>(E)];
            if (e.obj == r.obj && e.kind == r.kind && e.code == r.code && e.type == r.type &&
                same_values(e.values, r.values)) {
                // Two settings with the same effect become one. And-ing the strengths makes it
                // definite if either was: 3 and 0 give 0.
                e.strength &= r.strength;
                merge_summary_conditions(E, S, cond);
                equal = true;
            }
        }
        if (equal)
            continue;
        // If the entry state of the same object also reaches the end, some path never set it, so
        // the setting is only possible for the callers.
        for (int E : end) {
            const Set_rec &e = recs[static_cast<std::size_t>(E)];
            if (E != S && e.obj == r.obj && e.kind == r.kind && !e.type && !e.record)
                r.strength = 3;
        }
        summary.push_back(S);
        if (cond)
            cst->conds[S] = cond;
    }
    // Callers apply the entries in list order, so they are put in the order of the unit's records.
    std::sort(summary.begin(), summary.end(), [](int a, int b) {
        return recs[static_cast<std::size_t>(a)].record < recs[static_cast<std::size_t>(b)].record;
    });
    cst->summarised = true;
}

// Code that no path reaches: one 812 for each region of unreached nodes.
void report_unreached()
{
    const Flow_unit &u = *cur;
    std::vector<char> marked(u.nodes.size(), 0);
    // The first and last nodes in flow order are left out, as they hold the unit's entry and end
    // state.
    for (std::size_t i = 1; i + 1 < u.order.size(); ++i) {
        int n = u.order[i];
        const Flow_node &node = u.nodes[static_cast<std::size_t>(n)];
        if (cst->reached[static_cast<std::size_t>(n)] || marked[static_cast<std::size_t>(n)] ||
            (node.flags & (NF_KEPT_EMPTY | NF_NOT_REACHED)) || node.stmts.empty())
            continue;
        const std::vector<Ref> &r = unit_records();
        int at = node.first_rec;
        // Skips leading statement ends, so that the message points to the first record of real
        // code.
        while (at < node.last_rec && static_cast<std::size_t>(at) < r.size() &&
               r[static_cast<std::size_t>(at)].kind == RFSTMT_END)
            ++at;
        Lint_coord where = get_coor(u.sym, at);
        msg_put_warn_new(E_STM_RCH, "!c", &where, "c", &where, nullptr);
        // Marks every unreached node that can be entered from this one, so later nodes of the same
        // region post nothing more.
        std::vector<int> work{n};
        while (!work.empty()) {
            int m = work.back();
            work.pop_back();
            if (marked[static_cast<std::size_t>(m)] || cst->reached[static_cast<std::size_t>(m)])
                continue;
            marked[static_cast<std::size_t>(m)] = 1;
            for (int e : u.nodes[static_cast<std::size_t>(m)].succ)
                work.push_back(u.edges[static_cast<std::size_t>(e)].target);
        }
    }
}
}  // namespace

// May be called only while fixpoint_unit is at work; otherwise cur is null.
const Flow_unit &analysed_unit() { return *cur; }

// Makes the contents of O unknown from RECORD on and returns the new setting, or -1 for no object
// and for constant data, which cannot change.
int kill_setting(Obj o, int n, int record)
{
    if (!o || (an_obj(o).flags & OB_CONST))
        return -1;
    return set_object(o, n, record, 0, nullptr, 0, SET_CONTENT, -1, SC_UNKNOWN);
}

int deallocation_state(Obj o, int n, int &latest) { return dealloc_state(o, n, latest); }

void add_pending_use(Obj o, int kind, Type type, int record, int chain, bool arith, bool possible, int test)
{
    // Recorded in phase 2 alone, so that the sweeps do not add the same use several times. Main
    // has no callers to hand it to, and level 1 applies no summaries.
    if (phase != 2 || in_main() || an_level() < 2)
        return;
    Pending_use p;
    p.kind = kind;
    p.arith = arith;
    p.only_possible = possible;
    p.test = test;
    p.type = type;
    p.record = record;
    p.unit = cur->sym;
    p.obj = o;
    p.chain = chain;
    uses.push_back(p);
    cst->pending_uses.push_back(static_cast<int>(uses.size() - 1));
}

// The reference holds until the next record is added; keep the number, not the reference, across
// calls that set objects.
Set_rec &set_rec(int n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= recs.size())
        err("set record");
    return recs[static_cast<std::size_t>(n)];
}

Pending_use &pending_use(int n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= uses.size())
        err("pending use");
    return uses[static_cast<std::size_t>(n)];
}

// Invalidates all record and pending use numbers and forgets the constants passed to parameters,
// so collect_constants has to follow it, not precede it.
void state_reset()
{
    recs.clear();
    uses.clear();
    states.clear();
    lost_switch = false;
    passed.clear();
    cur = nullptr;
    cst = nullptr;
    phase = 1;
}

namespace {
// The unit's set records and inherited lists go once it is reported.
void free_unit()
{
    // Only the lists per node go. The records stay in recs, because summaries and the origins of
    // other units' settings still refer to them by number.
    cst->own.clear();
    cst->inh.clear();
}
}  // namespace

// Runs the whole analysis of U. FINAL marks the result complete, which callers require before they
// apply the summary; without it they treat U as unknown.
void fixpoint_unit(Flow_unit &u, bool final)
{
    u.flags |= UF_IN_ANALYSIS;
    start_state(u);
    phase = 1;
    // Level 1 knows nothing of the callers, so outside main every global starts unknown.
    if (an_level() == 1 && !in_main())
        kill_all(first_node(), 0);
    fixed_point();
    // Needs the settled state at each branch node, and its result is what make_summary reads
    // through range_at.
    if (an_level() >= 3)
        ranges_simplify();
    if (final)
        u.flags |= UF_COMPLETE;
    phase = 2;
    // The lists have settled, so one run per reached node posts its messages once. The first node
    // holds only entry state and is left out.
    for (int n : cur->order)
        if (cst->reached[static_cast<std::size_t>(n)] && n != first_node())
            interpret(n);
    report_unreached();
    // report_end and make_summary work on the finished records and must not add pending uses.
    phase = 1;
    report_end();
    if (an_level() >= 2)
        make_summary();
    u.flags &= ~UF_IN_ANALYSIS;
    free_unit();
    cur = nullptr;
    cst = nullptr;
    an_context().enter = nullptr;
}

// Walks the direct calls from ROOT and gathers, for each parameter object, the constants passed to
// it. Each function is visited once, which also ends recursion.
void collect_constants(int root)
{
    std::vector<int> work{root};
    std::vector<int> seen;
    while (!work.empty()) {
        int sym = work.back();
        work.pop_back();
        if (std::find(seen.begin(), seen.end(), sym) != seen.end())
            continue;
        seen.push_back(sym);
        const Flow_unit &u = build_unit(sym);
        for (const Stmt &call : u.stmts) {
            if (call.kind != SK_CALL || !(call.flags & ST_ANALYSABLE) || (call.flags & ST_INDIRECT))
                continue;
            int callee_sym = call.source.index;
            const Flow_unit &callee = build_unit(callee_sym);
            work.push_back(callee_sym);
            std::size_t k = std::min(call.args.size(), callee.params.size());
            for (std::size_t i = 0; i < k; ++i) {
                const Stmt &arg = u.stmts[static_cast<std::size_t>(call.args[i])];
                std::optional<Chain> chain;
                // The lookup function knows no variable, so only arguments built from constants
                // alone give a chain.
                if (arg.flags & ST_EVALUABLE)
                    chain = mk_exp_ass(an_unit_records(sym), arg.record,
                                       [](int) { return std::optional<Chain>(); });
                auto it = passed.find(callee.params[i]);
                if (!chain)
                    passed[callee.params[i]] = std::nullopt;
                else if (it == passed.end())
                    passed[callee.params[i]] = chain;
                else if (it->second)
                    add_chain_chain(*it->second, *chain);
            }
        }
    }
}
