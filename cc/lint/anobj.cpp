/*
 * Keeps the table of memory objects, each a range of a symbol or of dynamic memory, and turns them
 * back into names and source positions for messages. an_reset starts a new table and context;
 * find_object then returns the object for an exact range, making it on first use. Objects with the
 * same base are linked in a ring, and first_object leads from a symbol to its ring. Meeting an
 * object in another unit can trigger the context's enter callback. get_name_obj and get_coor serve
 * the reporting side, the latter from the records of the one unit held open.
 */
#include "anobj.h"

#include <cstdio>
#include <unordered_map>

#include "cpass_msgs.h"
#include "lintpass.h"
#include "lnload.h"
#include "lsym.h"
#include "msgbuf.h"
#include "sym.h"

namespace {
// Slot 0 is a filler, so that object number 0 can mean "none".
std::vector<An_object> objects(1);
std::vector<Obj> globals;
std::unordered_map<int, Obj> first_object;  // symbol -> its first object
An_specials specials;
An_context context;
int loaded_unit = 0;

Type unqualified(Type t) { return ty_unqual(t, TQ_MASK); }
bool is_sue_type(Type t)
{
    Type k = ty_kind(t);
    return k == TY_STRUCT || k == TY_UNION;
}

Obj new_object(const An_object &o)
{
    objects.push_back(o);
    Obj n = static_cast<Obj>(objects.size() - 1);
    if (o.flags & (OB_GLOBAL | OB_DYNAMIC))
        globals.push_back(n);
    return n;
}

// A new object of RANGE in the ring of BASE, taking over its kind.
Obj add_to_ring(Obj base, long first, long last)
{
    An_object o;
    const An_object &b = objects[static_cast<std::size_t>(base)];
    o.flags = b.flags & (OB_GLOBAL | OB_DYNAMIC | OB_ALLOCATED | OB_CONST | OB_BLOCK_LOCAL);
    o.flags2 = b.flags2 & OB_ARRAY;
    o.scope = b.scope;
    o.sym = b.sym;
    o.unit = b.unit;
    o.made_in = b.made_in;
    o.first = first;
    o.last = last;
    // new_object may move the vector, so b must not be used after this call; the base is fetched
    // again below.
    Obj n = new_object(o);
    An_object &nb = objects[static_cast<std::size_t>(base)];
    // A ring of 0 means the base was alone. Adding 5 and then 6 to base 4 gives first 4, 5, 4 and
    // then 4, 6, 5, 4.
    objects[static_cast<std::size_t>(n)].ring = nb.ring ? nb.ring : base;
    nb.ring = n;
    return n;
}

// Only an exact range matches; an overlapping one does not. The walk ends at 0 for a lone object
// or on coming back to the start.
Obj search_ring(Obj ring, long first, long last)
{
    Obj o = ring;
    do {
        const An_object &x = objects[static_cast<std::size_t>(o)];
        if (x.first == first && x.last == last)
            return o;
        o = x.ring;
    } while (o && o != ring);
    return 0;
}

// The whole object of SYM, made on first use.
Obj symbol_object(int sym, long first, long last)
{
    const Symbol &s = sy_entry(sym);
    An_object o;
    Type t = s.type;
    if (ty_kind(t) == TY_ARY)
        o.flags2 |= OB_ARRAY;
    if (ty_kind(t) == TY_FUNC)
        o.flags2 |= OB_FUNCTION;
    if (ty_word(t) & TQ_CONST)
        o.flags |= OB_CONST;
    if (s.class2)
        o.flags |= OB_BLOCK_LOCAL;
    if (s.sclass == LC_EXTERN || s.sclass == LC_LOCAL || ty_kind(t) == TY_FUNC)
        o.flags |= OB_GLOBAL;
    if (s.name && std::string(s.name) == "...")
        o.flags |= OB_DYNAMIC;
    o.sym = sym;
    // Marked as belonging to the current unit, so enter_unit leaves a newly made object alone.
    o.unit = o.made_in = context.unit;
    o.first = first;
    o.last = last;
    Obj n = new_object(o);
    first_object[sym] = n;
    return n;
}

// The setting an object gets when it is met in a unit other than the one it was made in.
void enter_unit(Obj n)
{
    An_object &o = objects[static_cast<std::size_t>(n)];
    if (an_level() < 2 || o.unit == context.unit || !context.enter)
        return;
    int code = 0;
    if (o.flags & OB_GLOBAL)
        code = context.in_main_entry ? SC_NULL_CONST : SC_CAME_IN;
    else if (o.sym > 0 && !(o.flags & OB_DYNAMIC) && sy_entry(o.sym).level <= 2)
        code = SC_UNINIT;
    // The unit is updated before the callback, so a nested look-up of the same object does not
    // trigger it again. o is not used after the call, since new objects could move the vector.
    o.unit = context.unit;
    if (code)
        context.enter(n, code);
}
}  // namespace

bool an_report_possible() { return context.possible || an_level() >= 4; }

int an_level()
{
    if (context.level)
        return context.level;
    // Bits 2 to 4 hold the level, and 0 stands for the default of 2. For example 0x0c gives 3 and
    // 0x10 gives 4.
    int level = (lint_opts.cl_opt[0] >> 2) & 0x7;
    return level ? level : 2;
}

// The reference lasts only until another object is made, because the vector may then move.
An_object &an_obj(Obj o)
{
    if (o <= 0 || static_cast<std::size_t>(o) >= objects.size())
        err("object");
    return objects[static_cast<std::size_t>(o)];
}

const An_specials &an_specials() { return specials; }
An_context &an_context() { return context; }

void an_reset(int main_sym)
{
    objects.assign(1, An_object{});
    globals.clear();
    first_object.clear();
    // The whole context is replaced, so a level or callback must be set after the reset. It must
    // also come before an_dynamic, which stamps the new object with context.unit.
    context = An_context{};
    context.main_sym = main_sym;
    context.unit = main_sym;
    specials.unknown_mem = an_dynamic(false, 0, 0, 0);
    // One template serves three objects in turn: const_addr has number 2, conv_addr 3 and all_obj
    // 4, after unknown_mem as 1. None is entered in first_object, so a look-up by symbol does not
    // find them.
    An_object special;
    special.flags = OB_GLOBAL | OB_CONST;
    special.unit = main_sym;
    specials.const_addr = new_object(special);
    special.flags = OB_GLOBAL;
    specials.conv_addr = new_object(special);
    special.flags2 = OB_READ;
    special.sym = main_sym;
    specials.all_obj = new_object(special);
}

Obj an_first_object(int sym)
{
    auto it = first_object.find(sym);
    return it == first_object.end() ? 0 : it->second;
}

Obj an_dynamic(bool allocated, int record, long first, long last)
{
    An_object o;
    o.flags = OB_GLOBAL | OB_DYNAMIC | (allocated ? OB_ALLOCATED : 0);
    // sym holds a record number here, not a symbol, so OB_DYNAMIC has to be tested before sym is
    // passed to sy_entry.
    o.sym = record;
    o.unit = o.made_in = context.unit;
    o.first = first;
    o.last = last;
    return new_object(o);
}

// The range includes both ends. A given ring takes precedence over sym, and with neither of them
// each call makes a new dynamic object.
Obj find_object(Obj ring, int sym, long first, long last)
{
    if (first > last)
        err("range");
    if (!sym && !ring)
        return an_dynamic(false, 0, first, last);
    if (ring) {
        const An_object &r = an_obj(ring);
        // Unknown memory is not divided into ranges; it stands for itself whatever part is asked
        // for.
        if ((r.flags & OB_DYNAMIC) && !(r.flags & OB_ALLOCATED) && ring == specials.unknown_mem)
            return ring;
        Obj found = search_ring(ring, first, last);
        if (!found)
            found = add_to_ring(ring, first, last);
        enter_unit(found);
        return found;
    }
    auto it = first_object.find(sym);
    Obj base;
    if (it != first_object.end()) {
        base = it->second;
    } else {
        Type t = unqualified(sy_entry(sym).type);
        long whole_first = get_offset_name(sym);
        long whole_last = whole_first + get_size_name(sym) - 1;
        // For a part of a struct or union the whole is made first, so that it heads the ring. With
        // a whole of 0 to 63, asking for 32 to 63 makes two objects. A size of 0 puts whole_last
        // below whole_first, and the requested range is used instead.
        if (is_sue_type(t) && (first != whole_first || last != whole_last) && whole_last >= whole_first)
            base = symbol_object(sym, whole_first, whole_last);
        else
            base = symbol_object(sym, first, last);
    }
    Obj found = search_ring(base, first, last);
    if (!found)
        found = add_to_ring(base, first, last);
    enter_unit(found);
    return found;
}

long get_size_name(int sym)
{
    const Symbol &s = sy_entry(sym);
    if (s.flags & SY_BITFIELD)
        return s.value & ((1 << sy_wshift) - 1);
    if (ty_kind(s.type) == TY_FUNC)
        return 0;
    return static_cast<long>(s.type >= TY_NBASE ? ty_size(s.type) : _ty_size[s.type & TY_KIND]);
}

long get_offset_name(int sym)
{
    const Symbol &s = sy_entry(sym);
    if (s.flags & SY_BITFIELD)
        return static_cast<long>(static_cast<unsigned>(s.value) >> sy_wshift);
    if (s.sclass == LC_STRMBR || s.sclass == LC_UNIONMBR)
        return s.value;
    return 0;
}

// Takes the first listed member that ends beyond offset. With a at 0 and in at 32, sizes 32 and
// 64, a request for offset 64 and size 32 skips a, enters in with offset 32, and gives "in.y" if y
// lies there. An exact fit stops at the outer member, and a range wholly in a gap gives an empty
// path.
std::string member_path(Type t, long offset, long size)
{
    Type u = unqualified(t);
    if (!is_sue_type(u) || u < TY_NBASE || !ty_haslist(u))
        return {};
    for (int i = 0;; ++i) {
        int m = ty_g_mbr(u, i);
        if (!m)
            return {};
        long e = get_offset_name(m), f = get_size_name(m);
        std::string name = sy_entry(m).name ? sy_entry(m).name : "";
        if (offset == e && size == f)
            return name;
        if (offset < e + f) {
            if (e >= offset + size)
                return {};
            Type mt = unqualified(sy_entry(m).type);
            if (!is_sue_type(mt))
                return name;
            std::string sub = member_path(mt, offset - e, size);
            return sub.empty() ? name : name + "." + sub;
        }
    }
}

std::string get_name_obj(Obj o)
{
    if (!o)
        return "return";
    const An_object &x = an_obj(o);
    if (x.flags & OB_DYNAMIC) {
        char number[16];
        // Pads to three digits, so record 7 gives "malloc007" or "und.fn007".
        std::snprintf(number, sizeof number, "%03d", x.sym);
        return std::string(x.flags & OB_ALLOCATED ? "malloc" : "und.fn") + number;
    }
    if (x.sym <= 0)
        return "???";
    const Symbol &s = sy_entry(x.sym);
    std::string name = s.name ? s.name : "";
    Type t = unqualified(s.type);
    if (ty_kind(t) == TY_ARY)
        t = unqualified(ty_word(t, tw::elem));
    long first = get_offset_name(x.sym);
    if ((x.first == first && x.last == first + get_size_name(x.sym) - 1) || !is_sue_type(t))
        return name;
    std::string path = member_path(t, x.first, x.last - x.first + 1);
    return path.empty() ? name : name + "." + path;
}

// The records stay valid only until another unit is requested, because the unit held before is
// closed first.
const std::vector<Ref> &an_unit_records(int unit)
{
    static const std::vector<Ref> *records = nullptr;
    if (unit != loaded_unit || !records) {
        if (loaded_unit)
            CloseProgUnit();
        records = &OpenProgUnit(unit);
        loaded_unit = unit;
    }
    return *records;
}

Lint_coord get_coor(int unit, int record)
{
    const std::vector<Ref> &r = an_unit_records(unit);
    if (record < 0 || r.empty())
        return Lint_coord{};
    std::size_t i = static_cast<std::size_t>(record);
    if (i >= r.size())
        i = r.size() - 1;
    while (r[i].coord.line == 0 && i + 1 < r.size())
        ++i;
    return r[i].coord;
}

// Forgets the held unit without closing it; the next request opens its unit again, even if it is
// the same one.
void get_coor_reset() { loaded_unit = 0; }

// an_obj and find_object carry on with the bad value if this returns, so they rely on
// gotoL_endmain not coming back.
void err(const char *what)
{
    msg_put_err_new(E_F_INT_ERR, "0", "s", what, nullptr);
    gotoL_endmain(3);
}
