/*
 * Turns the analysis's set and use records into message records and posts each message family with
 * its arguments. The msg_ functions build an An_msg_rec whose frames start at the place concerned
 * and go on through the callees that caused it; its methods then produce position, call stack and
 * object text from those frames. The post_ functions pair letter strings with such records in the
 * order the message takes them and end the list with a null pointer.
 */
#include "lnreport.h"

#include <cstring>

#include "cpass_msgs.h"
#include "err_print.h"
#include "filetab.h"
#include "i18n.h"
#include "lnload.h"
#include "lnstate.h"
#include "sym.h"

namespace {
constexpr int STACK_NAME_WIDTH = 20;

// Units that are not positive, and symbols without a name, give an empty string instead of a null
// pointer.
std::string unit_name(int unit)
{
    const char *n = unit > 0 ? sy_entry(unit).name : nullptr;
    return n ? n : "";
}

// A record's position as the position text prints it.
std::string position_of(int unit, int record) { return position_text(conv_coord(get_coor(unit, record))); }
}  // namespace

// The first frame is the record's own place, so messages point into the unit being reported and
// not into the callee behind it.
Lint_coord An_msg_rec::coord() const
{
    if (frames.empty())
        return Lint_coord{};
    return get_coor(frames.front().first, frames.front().second);
}

std::string An_msg_rec::name() const { return frames.empty() ? std::string() : unit_name(frames.front().first); }

std::string An_msg_rec::call_stack() const
{
    // With a single frame the record's own position already says everything, so there is no stack
    // to print.
    if (frames.size() < 2)
        return std::string();
    std::string text = get_msg(E_FORMAT_CALL_STACK);
    bool declaration = false;
    for (const auto &f : frames) {
        std::string name = unit_name(f.first);
        // Once a frame named ".init" has been met, the flag stays set for the frames after it, so
        // they too are printed with the form without parentheses.
        declaration = declaration || name == ".init";
        if (name == ".init")
            name = get_msg(E_FORMAT_DECLARATION);
        name = strip_objname(name);
        const char *paren = get_msg(declaration ? E_FORMAT_NOPAR : E_FORMAT_PAR);
        // Pads the name and its suffix to 20 columns: a 4-character name with a 2-character suffix
        // gets 14 blanks. Longer names give a negative number, which is printed as no padding.
        int pad = STACK_NAME_WIDTH - static_cast<int>(name.size() + std::strlen(paren));
        Lint_coord at = get_coor(f.first, f.second);
        std::string file = strip_fname(fl_get_name(at.file));
        text += diag_format(get_msg(E_FORMAT_CALL_STACK2), name.c_str(), paren, pad > 0 ? pad : 0, "",
                            file.c_str(), at.line);
    }
    return text;
}

std::string An_msg_rec::object_text() const
{
    // Two cases of "no object" differ: without HAS_OBJ the name is unknown, while object 0 with
    // HAS_OBJ set has a name of its own from get_name_obj.
    if (!has_obj)
        return get_msg(E_UNKNOWN_NAME);
    if (!obj)
        return get_name_obj(0);
    const An_object &o = an_obj(obj);
    // For allocated memory made_in and sym are the unit and the record of the allocating call; sym
    // is no symbol there and must not go to sy_entry.
    if ((o.flags & OB_DYNAMIC) && (o.flags & OB_ALLOCATED))
        return get_msg(E_FORMAT_ALLOCATED_AT) + position_of(o.made_in, o.sym);
    std::string name = strip_objname(get_name_obj(obj));
    if (o.sym <= 0 || (o.flags & OB_DYNAMIC))
        return name;
    return name + get_msg(E_FORMAT_DEFINED_AT) + position_text(conv_coord(sy_entry(o.sym).coord));
}

// Makes the same case distinctions as object_text, so that the text and the position describe the
// same place. Where the object has no place of its own, the record's position stands in.
Lint_coord An_msg_rec::object_coord() const
{
    if (!has_obj || !obj)
        return coord();
    const An_object &o = an_obj(obj);
    if ((o.flags & OB_DYNAMIC) && (o.flags & OB_ALLOCATED))
        return get_coor(o.made_in, o.sym);
    if (o.sym <= 0 || (o.flags & OB_DYNAMIC))
        return coord();
    return sy_entry(o.sym).coord;
}

An_msg_rec msg_rec_at(int unit, int record, Obj obj, bool has_obj, int origin)
{
    An_msg_rec r;
    r.frames.emplace_back(unit, record);
    // A setting taken over from a callee's summary names the callee's set record as its origin.
    // Following that chain to -1 adds one frame per call level, outermost first.
    for (int s = origin; s >= 0; s = set_rec(s).origin)
        r.frames.emplace_back(set_rec(s).unit, set_rec(s).record);
    r.obj = obj;
    r.has_obj = has_obj;
    return r;
}

An_msg_rec msg_use_at(int unit, int record, Obj obj, bool has_obj, int chain)
{
    An_msg_rec r;
    r.frames.emplace_back(unit, record);
    // The same walk as in msg_rec_at, but along pending uses, which are numbered apart from the
    // set records.
    for (int p = chain; p >= 0; p = pending_use(p).chain)
        r.frames.emplace_back(pending_use(p).unit, pending_use(p).record);
    r.obj = obj;
    r.has_obj = has_obj;
    return r;
}

An_msg_rec msg_set_rec(int n)
{
    const Set_rec &s = set_rec(n);
    An_msg_rec r = msg_rec_at(s.unit, s.record, s.obj, true, s.origin);
    r.used_type = s.type;
    return r;
}

std::optional<An_msg_rec> msg_set_rec_if(int n)
{
    if (n < 0)
        return std::nullopt;
    return msg_set_rec(n);
}

An_msg_rec msg_alloc_rec(Obj o)
{
    const An_object &x = an_obj(o);
    // sym is the record of the allocating call here, so the message lands on that call.
    return msg_rec_at(x.made_in, x.sym, o, true, -1);
}

void post_pointer(int number, const An_msg_rec &use, const An_msg_rec *origin)
{
    // The uninitialised numbers form one contiguous range and take no origin arguments. A new
    // number inside that range would get the short list too.
    if (number >= E_P_REF_UNINI && number <= E_P_USE_UNINI_PSBL)
        msg_put_warn_new(number, "!uc", &use, "uy", &use, "uc", &use, "ul", &use, "!uy", &use, nullptr);
    else
        msg_put_warn_new(number, "!uc", &use, "uy", &use, "uc", &use, "el", origin, "ul", &use,
                         "!ec", origin, "!uy", &use, nullptr);
}

void post_dealloc_use(int number, const An_msg_rec &use, const An_msg_rec *dealloc,
                      const An_msg_rec *alloc)
{
    msg_put_warn_new(number, "!uc", &use, "uc", &use, "ec", dealloc, "el", alloc, "ul", &use,
                     "el", dealloc, "!ec", dealloc, "!ec", alloc, nullptr);
}

void post_write(int number, const An_msg_rec &check, const An_msg_rec &use, const An_msg_rec *origin)
{
    // A write through an uninitialised pointer has no setting to show, so the two origin arguments
    // are left out.
    if (number == E_P_WRT_UNINI || number == E_P_WRT_UNINI_PSBL)
        msg_put_warn_new(number, "!ec", &check, "ey", &use, "ec", &check, "el", &check, "!ey", &use,
                         nullptr);
    else
        msg_put_warn_new(number, "!ec", &check, "ey", &use, "ec", &check, "el", origin, "el", &check,
                         "!ec", origin, "!ey", &use, nullptr);
}

void post_write_dealloc(int number, const An_msg_rec &check, const An_msg_rec *dealloc,
                        const An_msg_rec *callee_set)
{
    msg_put_warn_new(number, "!ec", &check, "ec", &check, "ec", dealloc, "el", callee_set, "el",
                     dealloc, "el", &check, "!ec", dealloc, "!ec", callee_set, nullptr);
}

void post_const(int number, const An_msg_rec &check)
{
    msg_put_warn_new(number, "!ec", &check, "ey", &check, "ec", &check, "el", &check, "!ey", &check,
                     nullptr);
}

void post_return(int number, const An_msg_rec &check, const An_msg_rec &use, const An_msg_rec *origin)
{
    msg_put_warn_new(number, "!ec", &check, "ey", &use, "ec", &check, "el", origin, "el", &check,
                     "!ec", origin, "!ey", &use, nullptr);
}

void post_uninit(int number, const An_msg_rec &use)
{
    msg_put_warn_new(number, "!uc", &use, "uy", &use, "ul", &use, "!uy", &use, nullptr);
}

void post_value_type(int number, const An_msg_rec &use, const An_msg_rec &origin)
{
    msg_put_warn_new(number, "!uc", &use, "ut", &use, "uy", &use, "uc", &use, "ec", &origin, "et",
                     &origin, "el", &origin, "ul", &use, "!ec", &origin, nullptr);
}

void post_double_free(int number, const An_msg_rec &check, const An_msg_rec &earlier,
                      const An_msg_rec *alloc)
{
    msg_put_warn_new(number, "!ec", &check, "ec", &check, "ec", &earlier, "el", alloc, "el", &check,
                     "el", &earlier, "!ec", &earlier, "!ec", alloc, nullptr);
}

void post_bad_free(int number, const An_msg_rec &check, const An_msg_rec &use, const An_msg_rec *origin)
{
    // As with writes, the uninitialised forms leave the origin out of the list.
    if (number == E_P_FREE_UNINI || number == E_P_FREE_UNINI_PSBL)
        msg_put_warn_new(number, "!ec", &check, "uy", &use, "ec", &check, "el", &check, "!uy", &use,
                         nullptr);
    else
        msg_put_warn_new(number, "!ec", &check, "uy", &use, "ec", &check, "el", origin, "el", &check,
                         "!ec", origin, "!uy", &use, nullptr);
}

void post_no_mem(const An_msg_rec &check)
{
    // This message takes a bare coordinate instead of a record; the local variable gives it an
    // address that lasts through the call.
    Lint_coord at = check.coord();
    msg_put_warn_new(E_A_NOMEM, "!c", &at, nullptr);
}

void post_never_used(const An_msg_rec &set)
{
    msg_put_warn_new(E_ASGN_NEVER_USED, "!ec", &set, "ey", &set, "ec", &set, "el", &set, "!ey", &set,
                     nullptr);
}

void post_reset(const An_msg_rec &old_set, const An_msg_rec &check)
{
    msg_put_warn_new(E_ASGN_RESET, "!ec", &old_set, "ey", &old_set, "ec", &old_set, "ec", &check,
                     "el", &old_set, "el", &check, "!ec", &check, "!ey", &old_set, nullptr);
}

void post_content_unused(const An_msg_rec &set)
{
    msg_put_warn_new(E_VRB_NEVER_USED, "!ey", &set, "ey", &set, nullptr);
}

void post_not_freed(const An_msg_rec &alloc_set)
{
    msg_put_warn_new(E_NEVER_DEALLOC, "!ec", &alloc_set, "ec", &alloc_set, "el", &alloc_set, nullptr);
}
