// Conditional groups: the stack of open groups and the six directives.
#include "group.h"

#include <cstdio>
#include <vector>

#include "buf.h"
#include "cb_enter.h"
#include "file.h"
#include "ifexpr.h"
#include "cpass_msgs.h"
#include "lex.h"
#include "pp.h"
#include "syms.h"
#include "token.h"

namespace {
// Tracks nested conditional groups and keeps in gr_current whether lines are being taken. An
// opening directive pushes a frame that starts as not taken, #elif and #else switch the top frame,
// #endif pops it, and gr_check pops those that an ended file left open. gr_init must run first: it
// pushes a taken frame that is not popped, so frames.back() is valid outside any group. The values
// of Kind index kind_names.
enum Kind : unsigned char { k_if, k_ifdef, k_ifndef };

struct gr_frame {
    // Compared with fl_curfile(), so a directive in an included file cannot continue or close a
    // group of its includer.
    FILE *stream;  // file in which the group was opened
    long line;     // line of its opening directive
    // taken_now describes the part being read. taken_once stays set after the first taken part and
    // keeps later #elif and #else parts from being taken.
    bool taken_now, taken_once, else_seen;
    Kind kind;
};
std::vector<gr_frame> frames;
int gr_current = 1;

const char *const kind_names[] = {"#if", "#ifdef", "#ifndef"};

long skip_from = 0;  // browser data: first line of the current run of skipped lines

// Browser data: a run of skipped lines is entered when lines are taken again. AFTER_LINE: the
// run begins on the line after the directive (#if, #elif).
struct Track {
    int before;
    bool after_line;
    ~Track()
    {
        if (!cb_flag)
            return;
        long line = bf_curline();
        if (before && !gr_current)
            skip_from = after_line ? line + 1 : line;
        else if (!before && gr_current)
            cb_enter_inactive_lines(static_cast<int>(skip_from - 1), static_cast<int>(line + 1));
    }
};

// Whether the part around the top entry is taken.
bool enclosing_taken() { return frames.size() < 2 || frames[frames.size() - 2].taken_now; }

gr_frame &open(Kind kind)
{
    frames.push_back({fl_curfile(), bf_curline(), false, false, false, kind});
    // A new group counts as skipped until its handler calls take, so an early return leaves it
    // skipped.
    gr_current = 0;
    return frames.back();
}

void take(gr_frame &f)
{
    f.taken_now = f.taken_once = true;
    gr_current = 1;
}

void skip(gr_frame &f)
{
    f.taken_now = false;
    gr_current = 0;
}

// The top entry belongs to the current file.
bool open_here() { return frames.size() > 1 && frames.back().stream == fl_curfile(); }

// Tokens after #else and #endif: checked under -Xc, else dropped.
tk_token *trailing(tk_token *operands, bool check)
{
    if (check && (pp_flags & pp_xc)) {
        tk_extra(operands);
        return nullptr;
    }
    return operands;
}

// #ifdef, #ifndef: the name, or null with warning N.
const tk_token *name_of(const tk_token *operands)
{
    return operands && operands->kind == tk_id ? operands : nullptr;
}
}

void gr_init()
{
    frames.clear();
    frames.reserve(10);
    frames.push_back({nullptr, 0, true, true, false, k_if});
    gr_current = 1;
}

int gr_truepart() { return gr_current; }

void gr_check()
{
    Track track{gr_current, false};
    // Innermost groups come first, and the loop stops at a group opened in another file.
    while (open_here()) {
        const gr_frame &f = frames.back();
        fl_uerr(E_NO_MATCHING_ENDIF, kind_names[f.kind], f.line);
        frames.pop_back();
    }
    // The state goes back to that of the group which encloses the ended file.
    gr_current = frames.back().taken_now;
}

tk_token *gr_if(tk_token *operands, int)
{
    Track track{gr_current, true};
    gr_frame &f = open(k_if);
    // Inside a skipped part the condition is not evaluated. The frame stays on the stack, not
    // taken, so that the matching #endif finds it.
    if (!enclosing_taken())
        return operands;
    // The line is read now because xp_value takes over the list; the operands are not touched
    // after that call.
    long last = operands ? tk_eol(operands)->line : bf_curline();
    if (!operands) {
        fl_werr(E_IF_REQUIRES_CONST_EXP);
        take(f);
    } else if (xp_value(operands) != 0) {
        // The entry is looked up again, since a reference into the vector would not survive its
        // growth.
        take(frames.back());
    }
    if (cb_flag)
        cb_enter_symbol("#if", static_cast<int>(last), gr_current ? 32 : 33);
    return nullptr;
}

tk_token *gr_ifdef(tk_token *operands, int)
{
    Track track{gr_current, false};
    gr_frame &f = open(k_ifdef);
    if (!enclosing_taken())
        return operands;
    const tk_token *name = name_of(operands);
    if (!name) {
        fl_werr(E_IFDEF_REQUIRES_IDENTIFIER);
        // Without a name the group stays skipped here, whereas #ifndef takes it.
        return operands;
    }
    bool defined = st_ismacro(name) != nullptr;
    cb_enter_token(operands, defined ? 26 : 27);
    if (defined)
        take(f);
    // The name goes back to the pool after its browser entry is made, and tk_extra gets what
    // follows it.
    tk_extra(tk_rm(operands));
    return nullptr;
}

tk_token *gr_ifndef(tk_token *operands, int)
{
    Track track{gr_current, false};
    gr_frame &f = open(k_ifndef);
    if (!enclosing_taken())
        return operands;
    const tk_token *name = name_of(operands);
    if (!name) {
        fl_werr(E_IFNDEF_REQUIRES_IDENTIFIER);
        take(f);
        return operands;
    }
    bool defined = st_ismacro(name) != nullptr;
    cb_enter_token(operands, defined ? 28 : 29);
    if (!defined)
        take(f);
    tk_extra(tk_rm(operands));
    return nullptr;
}

tk_token *gr_elif(tk_token *operands, int)
{
    Track track{gr_current, true};
    if (!open_here()) {
        fl_uerr(E_ELIF_MISSING_IF);
        return operands;
    }
    gr_frame &f = frames.back();
    bool outer = enclosing_taken();
    if (!operands && outer)
        fl_werr(E_ELIF_REQUIRES_CONST_EXP);
    if (f.else_seen) {
        fl_werr(E_ELIF_FOLLOWS_ELSE);
        // After #else the part is skipped whatever its expression says.
        skip(f);
        return operands;
    }
    // Once a part was taken, or when the surrounding part is skipped, the expression is not
    // evaluated at all.
    if (f.taken_now || f.taken_once || !outer) {
        skip(f);
        return operands;
    }
    skip(f);
    // An empty expression counts as true, as in #if.
    if (!operands || xp_value(operands) != 0)
        take(frames.back());
    return nullptr;
}

tk_token *gr_else(tk_token *operands, int)
{
    Track track{gr_current, false};
    if (!open_here()) {
        fl_uerr(E_ELSE_MISSING_IF);
        return operands;
    }
    gr_frame &f = frames.back();
    if (f.else_seen) {
        fl_werr(E_TOO_MANY_ELSES);
        skip(f);
        return trailing(operands, enclosing_taken());
    }
    f.else_seen = true;
    bool outer = enclosing_taken();
    // After #if 0 and #elif 1, taken_once is set, so the #else part is skipped.
    if (!f.taken_once && outer)
        take(f);
    else
        skip(f);
    return trailing(operands, outer);
}

tk_token *gr_endif(tk_token *operands, int)
{
    Track track{gr_current, false};
    if (!open_here()) {
        fl_uerr(E_IFLESS_ENDIF);
        return trailing(operands, gr_current);
    }
    frames.pop_back();
    // The enclosing part decides again, and its state also tells whether stray tokens are checked.
    gr_current = frames.back().taken_now;
    return trailing(operands, gr_current);
}
