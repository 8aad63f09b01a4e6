// Declarations: specifier sets and base types, declarator chains, types, and dcl_defid.
#include "decl.h"

#include <cstring>
#include <string>
#include <vector>

#include "allo.h"
#include "cb_expr.h"
#include "code.h"
#include "cpass_msgs.h"
#include "decl_browse.h"
#include "decl_state.h"
#include "err.h"
#include "i18n.h"
#include "init.h"
#include "ir/ir_leaves.h"
#include "options.h"
#include "redecl.h"
#include "sh_pragma.h"
#include "stabdebug.h"
#include "sym.h"
#include "tree_build.h"
#include "trees.h"

namespace dcl {
// The state of the declaration being parsed. The specifier routines (dcl_tycl, dcl_type) collect
// into it, dcl_e_ds turns the collected set into st.type, the declarator routines add a name and a
// chain of nodes, and dcl_norm reads it all to build the type and enter the symbol.
State st;
// Declarator and parameter nodes refer to each other by index into this vector. Slot 0 is kept
// unused so that index 0 can mean the end of a list.
std::vector<Dnode> nodes(1);
namespace {
// Enclosing states, innermost last. Both push() and the parentheses of a declarator (dcl_lp) save
// here, so each must be undone in reverse order by its own partner.
std::vector<State> saved;
}

// Starts a nested declaration with a clean state. Only the base type is carried over from the
// enclosing one, which comes back unchanged at pop().
void push(int context)
{
    saved.push_back(st);
    State fresh;
    fresh.context = context;
    fresh.base = st.base;
    st = fresh;
}

void pop()
{
    if (saved.empty())
        ac_cerror("declaration stack underflow");
    st = saved.back();
    saved.pop_back();
}

// Returns an index rather than a pointer, because adding a node can move the whole vector and
// leave any Dnode pointer or reference dangling.
int new_node(int op)
{
    Dnode n;
    n.op = op;
    n.next = 0;
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
}

// Links B after the last node of A in place and returns the head. Chains run from the base type
// towards the name, so whatever is put in front is applied to the base first.
int concat(int a, int b)
{
    if (!a)
        return b;
    int n = a;
    while (nodes[n].next)
        n = nodes[n].next;
    nodes[n].next = b;
    return a;
}
}

namespace {
using namespace dcl;

constexpr unsigned ALL = 0x7fffe;  // bits 1-18

// The specifiers each one may be combined with.
unsigned allowed(int n)
{
    const unsigned q = QUALS;
    switch (n) {
    case S_CHAR: return q | bit(S_SIGNED) | bit(S_UNSIGNED);
    case S_DOUBLE: case S_FLOAT: return q | bit(S_LONG);
    case S_ENUM: case S_STRUCT: case S_UNION: case S_VOID: return q;
    case S_INT:
        return q | bit(S_LONG) | bit(S_SHORT) | bit(S_SIGNED) | bit(S_UNSIGNED) | bit(S_LLONG);
    case S_LONG:
        return q | bit(S_DOUBLE) | bit(S_FLOAT) | bit(S_INT) | bit(S_SIGNED) | bit(S_UNSIGNED);
    case S_SHORT: return q | bit(S_INT) | bit(S_SIGNED) | bit(S_UNSIGNED);
    case S_SIGNED: case S_UNSIGNED:
        return q | bit(S_CHAR) | bit(S_INT) | bit(S_LONG) | bit(S_SHORT) | bit(S_LLONG);
    case S_LLONG: return q | bit(S_INT) | bit(S_SIGNED) | bit(S_UNSIGNED);
    case S_TYPEDEF: return 0;
    default: return ALL & ~bit(n);  // the qualifiers
    }
}
// A specifier missing from its own allowed() set conflicts with itself, which is how a repetition
// such as "int int" is caught.
unsigned conflicts(int n) { return ALL & ~allowed(n); }

const char *const spec_names[] = {"",         "char",   "const",  "double",   "enum",
                                  "float",    "int",    "long",   "noalias",  "short",
                                  "signed",   "struct", "union",  "unsigned", "void",
                                  "volatile", "typedef", "long long", "_Restrict"};


bool verbose_mode() { return verbose != 0; }

// Tells whether specifier N cannot join SET. Without a typedef on either side the table alone
// decides: long after {int} passes, char after {int} does not. With a typedef, the specifiers
// behind it are compared instead: TYPEDEF_SET when N is the typedef itself, or those dcl_type
// merged into SET when it came first.
bool conflict(int n, unsigned set, unsigned typedef_set)
{
    if (!(conflicts(n) & set))
        return false;
    if (!(set & bit(S_TYPEDEF)) && n != S_TYPEDEF)
        return true;
    // The specifiers being added: the typedef's own when a typedef name arrives, otherwise just N.
    unsigned a = n == S_TYPEDEF ? typedef_set : bit(n);
    // A qualifier repeated alongside a typedef is harmless, so it is accepted, with a warning for
    // const.
    if (a & set & QUALS) {
        if (a & set & bit(S_CONST))
            ac_werr(E_DUPLICATE_CONST, 0);
        return false;
    }
    if (n == S_TYPEDEF && !(set & ~QUALS))
        return false;
    for (int m = 1; m <= S_RESTRICT; ++m)
        if ((a & bit(m)) && (conflicts(m) & set & ~bit(S_TYPEDEF)))
            return true;
    // Nothing truly clashes here, as with unsigned before a typedef of int, but a typedef cannot
    // be modified that way. The modifiers are named in warnings, except in a prototype, and the
    // combination is still refused.
    if (st.context != DS_PROTO) {
        unsigned named = n == S_TYPEDEF ? set : bit(n);
        for (int m = 1; m <= S_RESTRICT; ++m)
            if ((named & bit(m)) && m != S_TYPEDEF)
                ac_werr(E_MODIFY_TYPEDEF_IGNORED, 0, spec_names[m]);
    }
    return true;
}

// Maps a specifier set to its base type. Qualifiers, int and the typedef bit are dropped first and
// the rest must match exactly, so "unsigned int" and "unsigned" both leave {unsigned} and give
// TY_UINT. Plain int leaves nothing and falls through to TY_INT at the end.
Type basic_type(unsigned set)
{
    unsigned rest = set & ~(QUALS | bit(S_INT) | bit(S_TYPEDEF));
    auto is = [rest](std::initializer_list<int> specs) {
        unsigned want = 0;
        for (int s : specs)
            want |= bit(s);
        return rest == want;
    };
    if (is({S_CHAR})) return TY_CHAR;
    if (is({S_UNSIGNED, S_CHAR})) return TY_UCHAR;
    if (is({S_SIGNED, S_CHAR})) return TY_SCHAR;
    if (is({S_SHORT})) return TY_SHORT;
    if (is({S_UNSIGNED, S_SHORT})) return TY_USHORT;
    if (is({S_SIGNED, S_SHORT})) return TY_SSHORT;
    if (is({S_UNSIGNED})) return TY_UINT;
    if (is({S_SIGNED})) return TY_SINT;
    if (is({S_LONG})) return TY_LONG;
    if (is({S_UNSIGNED, S_LONG})) return TY_ULONG;
    if (is({S_SIGNED, S_LONG})) return TY_SLONG;
    if (is({S_LLONG}) || is({S_SIGNED, S_LLONG})) return TY_LLONG;
    if (is({S_UNSIGNED, S_LLONG})) return TY_ULLONG;
    if (is({S_FLOAT})) return TY_FLOAT;
    if (is({S_DOUBLE})) return TY_DOUBLE;
    if (is({S_LONG, S_DOUBLE})) return TY_LDOUBLE;
    if (is({S_LONG, S_FLOAT})) {
        ac_werr(E_USE_DOUBLE_INSTEAD_LONG_FLOAT, 0);
        return TY_DOUBLE;
    }
    if (is({S_VOID})) return TY_VOID;
    return TY_INT;
}



// Makes the function type returning RET for node F. An array or function return type is an error
// and is replaced by int so that parsing can go on. Only a prototype records parameters; an empty
// or identifier list leaves the type without any.
Type function_type(Type ret, const Dnode &f, bool definition)
{
    if (is_array(ret) || is_function(ret)) {
        ac_uerr(E_FUNC_CANT_RTN_FUNC_ARY, 0);
        ret = TY_INT;
    }
    Type t = ty_mkfunc(ret);
    bool old_style_warning = fdflag && version != 9;
    if (f.kind == F_EMPTY && old_style_warning)
        ac_werr(definition ? E_OLD_STYLE_FUNC_DEF : E_OLD_STYLE_FUNC_DECL, 0);
    if (f.kind == F_IDENTS) {
        if (!definition)
            ac_werr(E_FUNC_PROTO_REQ_TYPES, 0);
        else if (old_style_warning)
            ac_werr(E_OLD_STYLE_FUNC_DEF, 0);
    } else if (f.kind == F_PROTO) {
        // An ellipsis is recorded as a parameter of type 0, in its place in the list.
        for (int p = f.params; p; p = nodes[p].next)
            ty_mkparm(t, nodes[p].op == DN_VARARG ? 0 : nodes[p].type, 0);
    }
    return t;
}

}

// Applies the chain to st.type node by node, so the last node is the constructor nearest the name.
// For "int *a[3]" the chain is pointer, array: int becomes pointer to int, then array of 3 of
// those. Bad combinations are reported and patched, so a usable type comes back.
Type dcl::build_type(int chain, bool definition)
{
    Type t = st.type;
    const char *name = st.name;
    for (int n = chain; n; n = nodes[n].next) {
        const Dnode &d = nodes[n];
        switch (d.op) {
        case DN_PTR:
            t = ty_mkptrto(t);
            if (d.quals)
                t = ty_mkqual(t, d.quals);
            break;
        case DN_ARY:
            if (ty_kind(t) == TY_VOID || is_function(t)) {
                ac_uerr(E_CANT_DECL_ARY_OF_FUNC_VOID, 0);
                t = TY_INT;
            } else if (is_array(t) && ty_nelem(t) == -1) {
                // An element that is itself an array of unknown length has no size to step by.
                // Only the dimension nearest the name may be left out, and that one is never an
                // element here.
                if (name)
                    ac_uerr(E_NULL_DIMENSION, 0, name);
                else
                    ac_uerr(E_NULL_DIMENSION_UNNAMED, 0);
            }
            t = ty_mkaryof(t, d.bound);
            break;
        case DN_FUNC:
            // Only the last function node is the one being defined; earlier ones describe
            // something it returns or points to, and count as plain declarations.
            t = function_type(t, d, definition && !d.next);
            break;
        default:
            ac_cerror("can't handle DN op %d\n", d.op);
        }
    }
    // Walks down through pointers, arrays and functions looking for restrict on something that is
    // not a pointer. The qualifier test precedes the stop at base and tagged types, so those are
    // checked too, and one report per declarator is enough.
    for (Type u = t;;) {
        Type w = ty_word(u);
        if (!(w & TF_PTR) && (w & TQ_RESTRICT)) {
            ac_uerr(E_NON_PTR_CANT_RESTRICT_QUALIFY, 0);
            break;
        }
        if (u < TY_NBASE || (w & TF_SUE))
            break;
        if (w & TF_PTR)
            u = ty_word(u, tw::target);
        else if (w & (TF_ARY | TF_FUNC))
            u = ty_word(u, tw::elem);
        else
            break;
    }
    return t;
}

namespace {

// The outermost constructor of a chain (the one nearest the name).
const Dnode *outermost(int chain)
{
    const Dnode *last = nullptr;
    for (int n = chain; n; n = nodes[n].next)
        last = &nodes[n];
    return last;
}

// Chooses the flags for ty_chksize. The context is tested before the storage class, so a static
// function definition gets 4, not the file-scope 1.
int chksize_flags(int context, int sclass, bool file_scope)
{
    if (context == DN_FUNCDEF)
        return 4;
    if (context == DN_INIT)
        return 5;
    if (sclass == SC_EXTERN || sclass == SC_TYPEDEF)
        return 0;
    if (sclass == SC_AUTO || sclass == SC_PARAM)
        return 7;
    return file_scope ? 1 : 7;
}

bool const_object(Type t) { return ty_word(t) & (TQ_CONST | TM_CONST); }

// The flags that pragmas naming NAME give its symbol.
unsigned pragma_marks(const char *name)
{
    if (pf_lookup(name, PF_RENAMED, 0))
        return SY_RENAMED | SY_REFERENCED;
    if (pf_lookup(name, PF_NEW_NAME | PF_WEAK_VALUE | PF_INIT | PF_FINI, 0))
        return SY_REFERENCED;
    return 0;
}

}

// Enters a declared name and returns its symbol. It first settles storage class K, deciding on the
// way whether this is a definition, a tentative one or a mere declaration. Then it checks the
// type's size, merges with any earlier declaration through dcl_redeclare, fills in the entry, and
// last allocates storage and writes debugging records. Level 0 is file scope, 1 the parameters
// (objects with no class or register there are an internal error, being dcl_param's work), and
// higher levels are blocks.
int dcl_defid(const char *name, Type t, int context, int k, int typedef_sym)
{
    if (!name)
        ac_cerror("bad name in dcl_defid()");
    int level = sy_getlev();
    bool file_scope = level == 0;
    bool func = is_function(t);
    bool defining = context == DN_FUNCDEF || context == DN_INIT;
    bool tentative = false;
    bool reg = false;
    if (func && k == SC_ASM && ty_isvararg(t))
        ac_werr(E_CANT_HAVE_DOT_DOT_DOT_ASM, 0);
    if (func) {
        if (k == SC_STATIC && level > 1 && version == 6) {
            ac_werr(E_STATIC_FUNC_AT_BLOCK_LEVEL, 0);
        } else if (k == SC_TYPEDEF && context == DN_FUNCDEF) {
            ac_werr(E_TYPEDEF_VALID_ONLY_FUNC_DEF, 0);
            k = SC_NONE;
        } else if (k == SC_ASM && context != DN_FUNCDEF) {
            ac_werr(E_ASM_VALID_ONLY_FOR_FUNC_DEF, 0);
            k = SC_NONE;
        } else if (k == SC_AUTO || k == SC_REGISTER) {
            ac_werr(E_SC_FUNC_MUST_STATIC_OR_EXTERN, 0);
            k = SC_NONE;
        }
    } else if (k == SC_ASM) {
        ac_uerr(E_ASM_VALID_ONLY_FOR_FUNC_DEF, 0);
        k = SC_NONE;
        // The object goes on as if no class had been written: tentative at file scope unless
        // initialised, automatic in a block.
        tentative = file_scope && !defining;
        if (!file_scope)
            k = SC_AUTO;
    } else if (k == SC_NONE) {
        if (level == 1)
            ac_cerror("expect dcl_param()");
        if (file_scope)
            tentative = !defining;
        else
            k = SC_AUTO;
    } else if (k == SC_EXTERN && defining && !file_scope) {
        ac_uerr(E_CANT_INIT_EXTERN_DECL, 0, name);
        // After the error the name is still entered, as an ordinary extern declaration.
        defining = false;
    } else if (k == SC_REGISTER) {
        if (level == 1)
            ac_cerror("saw SC_REGISTER in dcl_defid()");
        k = SC_AUTO;
        // Register is not kept as a class: the symbol becomes automatic and carries SY_REGISTER,
        // which later code tests when an address is taken.
        reg = true;
    } else if (k == SC_STATIC) {
        if (file_scope)
            tentative = !defining;
        else
            defining = true;
        // A block's static counts as defined even without an initialiser, since no later
        // declaration can complete it; dcl_norm then emits its storage.
        if (globalize_flag == 2 && (level >= 3 || pf_lookup(name, PF_WEAK_VALUE, 0)))
            ac_werr(E_CANT_FIXCONTINUE_REINITIALIZE, 0, name);
    } else if (k != SC_EXTERN && k != SC_AUTO && k != SC_TYPEDEF) {
        ac_cerror("unknown storage class %d", k);
    }
    if (context == DN_INIT && k == SC_TYPEDEF)
        ac_uerr(E_CANT_INIT_TYPEDEF, 0, name);
    else if (context == DN_INIT && func)
        ac_uerr(E_CANT_INIT_FUNCTION, 0, name);
    if (std::strncmp(name, "#ftn.", 5) != 0)
        t = ty_chksize(t, name, chksize_flags(context, k, file_scope), er_getline(), er_curname());
    int s = sy_lookup(name, SY_NORMAL, 0);
    Redeclaration r;
    if (s)
        r = dcl_redeclare(s, t, k, level, defining, context == DN_FUNCDEF);
    else
        r.type = t;
    // A non-zero r.sym means the earlier entry is reused. Otherwise a new entry is made, hiding an
    // older one when dcl_redeclare asked for that.
    int result = r.sym;
    if (!result) {
        result = !r.hide ? sy_lookup(name, SY_NORMAL, 1) : r.file_entry ? sy_hidelev0(r.hide) : sy_hide(r.hide);
        if (k != SC_NONE && k != SC_AUTO && k != SC_EXTERN && k != SC_STATIC && k != SC_TYPEDEF && k != SC_ASM)
            ac_cerror("confused class %d in dcl_defid()", k);
        Symbol &e = sy_entry(result);
        e.type = r.type;
        // A declaration without a class, which here means a function or a file-scope object, has
        // external linkage.
        e.sclass = static_cast<unsigned char>(k == SC_NONE ? SC_EXTERN : k);
        e.reg = -1;
        // Only the namespace bits survive from the entry's previous flags; everything else
        // describes this declaration alone.
        e.flags = (e.flags & SY_NAMESPACE) | (tentative ? SY_TENTATIVE : 0) | (reg ? SY_REGISTER : 0);
        e.line = er_getline();
        e.file = st_current_file();
    } else {
        Symbol &e = sy_entry(result);
        e.type = r.type;
        // The first tentative definition fixes the line and file that dcl_tentative later reports.
        // A repeated one, or one after a real definition, leaves them alone.
        if (tentative && !(e.flags & (SY_DEFINED | SY_TENTATIVE))) {
            e.flags |= SY_TENTATIVE;
            e.line = er_getline();
            e.file = st_current_file();
        }
    }
    {
        Symbol &e = sy_entry(result);
        e.flags |= pragma_marks(name);
        e.outer = r.outer;
        if (level != 0 && (func || k == SC_EXTERN) && !r.outer_defined && !r.sym)
            e.flags |= SY_MERGE;
    }
    Symbol &e = sy_entry(result);
    if (defining) {
        e.flags |= SY_DEFINED;
        // A real definition ends the tentative state, so the object is not completed a second time
        // as a common.
        e.flags &= ~SY_TENTATIVE;
        if (level == 0)
            sh_check_weak_alias(result);
    }
    // A typedef keeps its specifier set, without qualifiers, as its value. dcl_type reads it back
    // to judge what the name may be combined with; qualifiers are found in the type itself.
    if (k == SC_TYPEDEF)
        e.value = static_cast<int>(st.specs & ~QUALS);
    // Only a new automatic gets a stack place; a redeclaration keeps the one it has, and a
    // zero-sized object gets none.
    if (k == SC_AUTO && !r.sym && ty_size(t) > 0)
        al_auto(result);
    cb_typedef_of(result, typedef_sym);  // before the symbol's stab, which names the typedef
    if ((k == SC_AUTO || k == SC_TYPEDEF) && !r.sym)
        db_symbol(result);
    if (verbose_mode() && !func && context != DN_INIT && level > 1 && (k == SC_AUTO || k == SC_STATIC) &&
        const_object(t) && std::strncmp(name, "#tmp", 4) != 0)
        ac_werr(E_CONST_OBJ_SHOULD_HAVE_INITIZR, 0, name);
    if (verbose_mode() && func && ty_word(t, tw::ret) == TY_FLOAT && ty_erettype(t) == TY_DOUBLE)
        ac_werr(E_FUNC_RETURNS_DOUBLE, 0, name);
    e.flags |= SY_VISIBLE;
    if (version == 1 && std::strchr(name, '$'))
        ac_werr(E_DOLLAR_USED_IN_IDENTIFIER, 0, name);
    return result;
}

namespace {

const char *sue_kind_name(Type t)
{
    Type w = ty_word(ty_base(t));
    return (w & TF_STRUCT) ? "struct" : (w & TF_UNION) ? "union" : "enum";
}

// 326: a prototype parameter names a typedef of a tag that is not at file scope.
void dubious_tag_typedef(const Symbol &typedef_sym)
{
    Type t = typedef_sym.type;
    if (!(ty_word(ty_base(t)) & TF_SUE) || ty_base(t) < TY_NBASE)
        return;
    int tag = ty_suetag(t);
    if (tag && sy_entry(tag).level != 0)
        ac_werr(E_DUBIOUS_REF_TYPEDEF, 0, sue_kind_name(t), typedef_sym.name);
}

}

namespace {
// Where each open block began: the depth of the state stack and of the parameter lists, and
// the scope level.
struct Block_mark {
    // dcl_recover unwinds to these three values after a syntax error.
    std::size_t depth;
    int params;
    int level;
};
std::vector<Block_mark> block_marks;
}

void dcl_block_start() { block_marks.push_back({saved.size(), param_depth, sy_getlev()}); }

// Does nothing when no mark is left, as after a file-scope recovery has cleared them.
void dcl_block_end()
{
    if (!block_marks.empty())
        block_marks.pop_back();
}

// Brings the declaration state back to the innermost open block, or to file scope, after an error.
// Saved states, parameter lists and scopes opened since the mark are dropped. At file scope the
// marks go first, so the target is zero for all three, and the state and any unfinished definition
// are discarded as well.
void dcl_recover(bool file_scope)
{
    if (file_scope)
        block_marks.clear();
    Block_mark m = block_marks.empty() ? Block_mark{0, 0, 0} : block_marks.back();
    while (saved.size() > m.depth)
        pop();
    param_depth = m.params;
    while (sy_getlev() > m.level)
        sy_declev();
    if (file_scope) {
        st = State{};
        dcl_abandon_definition();
    }
}

// Resets the state for a new declaration, except for the context, which belongs to the enclosing
// push().
void dcl_start()
{
    st.specs = 0;
    st.sclass = 0;
    st.base = TY_INT;
    st.type = TY_INT;
    st.oktype = true;
    st.name = nullptr;
    st.typedef_sym = 0;
    st.su_kind = 0;
    st.tag_named = 0;
    st.enum_named = false;
    st.tag_declared = false;
    // Nodes can be discarded only when no saved state, parameter list or open scope may still hold
    // an index into them. Slot 0 stays.
    if (saved.empty() && param_depth == 0 && sy_getlev() == 0)
        nodes.resize(1);
}

// Takes one storage class or one type specifier; the two occupy separate ranges of VALUE. A
// rejected one is reported and leaves the collected class or set without it.
void dcl_tycl(int value)
{
    if (value >= SC_AUTO && value <= SC_ASM) {
        if ((st.specs & ~QUALS) && verbose_mode())
            ac_werr(E_TYP_STORAGE_CLASS_OBSOLESCENT, 0);
        if (st.sclass) {
            ac_uerr(E_ONLY_ONE_STORAGE_CLASS_ALLOWD, 0);
            return;
        }
        // Parameters take register only. A typedef in an old-style parameter list is warned about
        // but kept, and any other class is an error that leaves the parameter without one.
        if (st.context == DS_PROTO || st.context == DS_OLDPARAM) {
            if (value == SC_REGISTER || (value == SC_TYPEDEF && st.context == DS_OLDPARAM)) {
                if (value == SC_TYPEDEF)
                    ac_werr(E_ONLY_REG_VALID_FORMAL_PARAM, 0);
                st.sclass = value;
            } else {
                ac_uerr(E_ONLY_REG_VALID_FORMAL_PARAM, 0);
            }
            return;
        }
        if (st.context != DS_NORMAL) {
            ac_uerr(E_INVALID_TYPE_COMBINATION, 0);
            return;
        }
        bool file_scope = sy_getlev() == 0;
        if ((file_scope && (value == SC_AUTO || value == SC_REGISTER)) ||
            (!file_scope && value == SC_ASM)) {
            ac_uerr(E_AUTO_REG_INAPPROPRIATE_HERE, 0);
            return;
        }
        st.sclass = value;
        return;
    }
    if (value < S_CHAR || value > S_RESTRICT)
        ac_cerror("illegal type/class value");
    int n = value;
    if (n == S_LONG && (st.specs & bit(S_LONG))) {
        if (version == 6) {
            ac_uerr(E_LONG_LONG_NOT_ALLOWED_XC, 0);
        } else {
            // The second long replaces the first. In "long unsigned long" the set {long, unsigned}
            // becomes {unsigned}, and long long then joins it, giving TY_ULLONG. A third long
            // meets long long in the set and conflicts.
            st.specs &= ~bit(S_LONG);
            n = S_LLONG;
        }
    }
    if (n == S_STRUCT || n == S_UNION || n == S_ENUM)
        st.su_kind = n;
    // Qualifiers leave oktype alone because a typedef name may still follow, as in "const T x".
    if (!(bit(n) & QUALS))
        st.oktype = false;
    unsigned typedef_set = st.typedef_sym ? static_cast<unsigned>(sy_entry(st.typedef_sym).value) : 0;
    if (conflict(n, st.specs, typedef_set)) {
        ac_uerr(E_INVALID_TYPE_COMBINATION, 0);
        return;
    }
    st.specs |= bit(n);
}

// Takes typedef SYM as the type specifier. On a false return nothing in the state has changed, so
// the caller can still treat the name as something else.
bool dcl_type(int sym, int line)
{
    const Symbol &t = sy_entry(sym);
    unsigned typedef_set = static_cast<unsigned>(t.value);
    if (st.specs && conflict(S_TYPEDEF, st.specs, typedef_set))
        return false;
    Type w = ty_word(t.type);
    if ((w & TQ_CONST) && (st.specs & bit(S_CONST)))
        ac_werr(E_TYPE_DEF_ALREADY_QUALIFIED, 0, "const");
    else if ((w & TQ_VOLATILE) && (st.specs & bit(S_VOLATILE)))
        ac_werr(E_TYPE_DEF_ALREADY_QUALIFIED, 0, "volatile");
    else if ((w & TQ_RESTRICT) && (st.specs & bit(S_RESTRICT)))
        ac_werr(E_TYPE_DEF_ALREADY_QUALIFIED, 0, "_Restrict");
    if (st.context == DS_PROTO)
        dubious_tag_typedef(t);
    cb_typedef_use(t.name, line);
    // The typedef's specifiers join the set, so that a later one is checked against them: char
    // after a typedef of int is refused.
    st.specs |= bit(S_TYPEDEF) | typedef_set;
    st.base = t.type;
    st.typedef_sym = sym;
    st.oktype = false;
    sy_entry(sym).flags |= SY_REFERENCED;
    return true;
}

// Ends the specifiers and leaves the finished type in st.type. A typedef, structure, union or enum
// has already put its type in st.base; otherwise basic_type works it out from the set.
void dcl_e_ds()
{
    bool supplied = (st.specs & (bit(S_TYPEDEF) | bit(S_STRUCT) | bit(S_UNION) | bit(S_ENUM))) != 0;
    Type t = supplied ? st.base : basic_type(st.specs);
    // Int adds nothing beside another specifier, so "short int" is stored just as "short" is.
    if ((st.specs & ~bit(S_INT)) && (st.specs & bit(S_INT)))
        st.specs &= ~bit(S_INT);
    // a typedef's own qualifiers are not added again; those of a pointer's target are another
    // object's (const P, P a pointer to const, is a const pointer)
    Type carried = st.typedef_sym ? (ty_word(t) & TQ_MASK) : 0;
    Type q = 0;
    if ((st.specs & bit(S_CONST)) && !(carried & TQ_CONST))
        q |= TQ_CONST;
    if ((st.specs & bit(S_VOLATILE)) && !(carried & TQ_VOLATILE))
        q |= TQ_VOLATILE;
    if ((st.specs & bit(S_RESTRICT)) && !(carried & TQ_RESTRICT))
        q |= TQ_RESTRICT;
    // The qualifiers already on the type are passed along with the new ones. For "const T" with T
    // already const, Q is zero and the type stays as it is.
    if (q)
        t = ty_mkqual(t, (ty_word(t) & TQ_MASK) | q);
    st.type = t;
}

void dcl_topnull() { ac_werr(E_EMPTY_DECLARATION, 0); }

bool dcl_oktype() { return st.oktype; }
void dcl_set_type() { st.oktype = true; }
void dcl_clr_type() { st.oktype = false; }
bool dcl_in_members() { return st.context == DS_STRUCT || st.context == DS_UNION; }

void dcl_s_dcor() { st.name = nullptr; }

int dcl_dcor(const char *name, int line)
{
    // each declarator begins with none (dcl_s_dcor); a recovery may leave one behind
    if (st.name && !nerrors)
        ac_cerror("overwriting previous symbol id %d for %s", sy_lookup(st.name, SY_NORMAL, 0), st.name);
    st.name = name;
    cb_declarator(name, line);
    return 0;
}

// Saves the state at an opening parenthesis without clearing it; parsing goes on in the same
// state.
void dcl_lp() { saved.push_back(st); }

// Restores the state saved by dcl_lp, carrying out only the name found inside, as for "(*f)", and
// the mark of an identifier list. Both must be read before pop() overwrites st.
void dcl_rp()
{
    const char *inner = st.name;
    bool idents = st.oktype;  // set in the parentheses only by an identifier list
    pop();
    if (idents)
        dcl_set_type();
    if (inner) {
        if (st.name)
            ac_cerror("dcl_rp() overwrites symbol ID %d", sy_lookup(st.name, SY_NORMAL, 0));
        st.name = inner;
    }
    cb_not_function();
}

// Sets the declaration's specifiers aside so that the qualifiers after a star collect in an empty
// set. There is one place to keep them, so dcl_ptrto must follow before the next star begins.
void dcl_s_ptrtsl()
{
    st.qual_mark = st.specs;
    st.specs = 0;
}

// Makes the pointer node from the qualifiers collected since dcl_s_ptrtsl. In "int *const p" the
// const lands on the node, and the declaration's own specifiers come back untouched. Anything but
// a qualifier is an error, and the pointer is then left unqualified.
int dcl_ptrto()
{
    int p = new_node(DN_PTR);
    if (st.specs & ~QUALS) {
        ac_uerr(E_ONLY_QUALS_ALLOWED_AFTER_STAR, 0);
    } else {
        Type q = 0;
        if (st.specs & bit(S_CONST))
            q |= TQ_CONST;
        if (st.specs & bit(S_VOLATILE))
            q |= TQ_VOLATILE;
        if (st.specs & bit(S_RESTRICT))
            q |= TQ_RESTRICT;
        nodes[p].quals = q;
    }
    st.specs = st.qual_mark;
    return p;
}

// Pointers go in front of the inner declarator because suffixes bind tighter: in "int *a[3]" the
// pointer applies to int before the array does.
int dcl_ofptr(int pointers, int inner)
{
    if (!pointers)
        ac_cerror("null pointer tree?");
    for (int p = pointers; p; p = nodes[p].next)
        if (nodes[p].op != DN_PTR)
            ac_cerror("non-PTR declnode");
    return concat(pointers, inner);
}

// Puts a new array node in front of the chain. For "a[2][3]" the node for 3 ends up before the
// node for 2, so build_type makes an array of 3 first and then 2 of those. A bound of -1 means no
// dimension was given, -2 one that was rejected.
int dcl_arrof(int chain, ND1 *bound)
{
    int a = new_node(DN_ARY);
    nodes[a].bound = -1;
    if (bound) {
        cb_expr_init(bound, false);
        bool is_signed = !ty_isunsigned(bound->type);
        bool wide = ty_size(bound->type) > 32;
        std::int64_t v = tr_inconex(bound);
        // an unsigned bound narrower than 64 bits may come back sign-extended
        std::uint64_t u = wide ? static_cast<std::uint64_t>(v) : static_cast<std::uint32_t>(v);
        if (v == 0 || (is_signed && v < 0)) {
            ac_uerr(E_ZERO_OR_NEGATIVE_SUBSCRIPT, 0);
            nodes[a].bound = -2;
        } else if ((is_signed ? static_cast<std::uint64_t>(v) : u) >= 0xfffffffeu) {
            ac_uerr(E_ARRAY_DIMENSION_TOO_BIG, 0);
            nodes[a].bound = -2;
        } else {
            nodes[a].bound = static_cast<int>(v);
        }
    }
    return concat(a, chain);
}

// Finishes a declarator: builds its type and hands it on according to context. A type name only
// leaves its type in st.type, an old-style parameter goes to dcl_oldparam, and everything else is
// entered by dcl_defid, followed by its initialiser, storage or function body.
void dcl_norm(int chain, int context)
{
    dcl_chkend(0);
    bool definition = context == DN_FUNCDEF;
    Type t = build_type(chain, definition);
    const char *name = st.name;
    // The consistency checks are made only while there are no errors, since recovery can leave the
    // context and the state out of step.
    if (!nerrors && st.context == DS_TYPENAME && context != DN_TYPENAME)
        ac_cerror("DS_ABS in DCL_TOP");
    if (!nerrors && context == DN_TYPENAME && st.context != DS_TYPENAME)
        ac_cerror("non DS_ABS state for DCL_ABS context");
    if (context == DN_TYPENAME || st.context == DS_TYPENAME) {
        st.type = t;
        return;
    }
    if (st.context == DS_OLDPARAM) {
        dcl_oldparam(name, t, context, st.sclass);
        return;
    }
    if (!name)
        ac_cerror("no symbol for declarator");
    if (definition) {
        const Dnode *outer = outermost(chain);
        if (!is_function(t)) {
            ac_uerr(E_UNDEFINED_OR_NOT_A_TYPE, 0, name);
            // Something that is not a function but is followed by a body is given a function type,
            // so that the body can still be parsed.
            t = ty_frint;
        } else if (!outer || outer->op != DN_FUNC) {
            // The type is a function only through a typedef, as in "F f { }", so there is no
            // parameter list to work with.
            ac_uerr(E_PARENLESS_FUNC_DEF, 0);
        }
    }
    if (!st.specs && !st.sclass && context != DN_FUNCDEF)
        ac_werr(E_OLD_STYLE_DECL_OR_BAD_TYPE, 0, name);
    int sym = dcl_defid(name, t, context, st.sclass, st.typedef_sym);
    if (context == DN_INIT)
        in_decl(sym);
    else if (context == DN_DECL && sy_getlev() > 1 && sy_entry(sym).sclass == SC_STATIC)
        cg_tentative(sym);  // a block's static without initialiser: a local common
    if (definition) {
        // Looked up again because the earlier pointer is into the node vector, which may have
        // grown since.
        const Dnode *outer = outermost(chain);
        bool func = outer && outer->op == DN_FUNC;
        // The last argument is true for every form but a prototype. Without a function node, the
        // parameters and tags are passed as empty lists.
        dcl_begin_definition(sym, func ? outer->params : 0, func ? outer->tags : 0, !func || outer->kind != F_PROTO);
    }
}

void dcl_s_absdcl() { push(DS_TYPENAME); }

// The type must be taken out of st before pop() brings the enclosing declaration back.
Type dcl_e_absdcl(int chain)
{
    dcl_norm(chain, DN_TYPENAME);
    Type t = st.type;
    pop();
    return t;
}

// Completes a tentative definition that never got an initialiser. An array still without a length,
// such as "int a[];", becomes an array of one element.
void dcl_tentative(int sym)
{
    Symbol &s = sy_entry(sym);
    if (verbose_mode() && const_object(s.type))
        ac_werr(E_CONST_OBJ_SHOULD_HAVE_INITIZR, 0, s.name);
    Type t = s.type;
    if (is_array(t) && ty_nelem(t) == -1)
        sy_entry(sym).type = ty_mkaryof(ty_word(t, tw::elem), 1);
    else if (ty_size(t) == 0 && !(is_array(t) && ty_nelem(t) == -2))
        ty_chksize(t, s.name, 6, s.line, s.file);
    cg_tentative(sym);
}

// Connects the symbol table to the routines it calls back, among them dcl_tentative for completing
// tentative definitions. Hooks not set here keep the defaults of sym_hooks.
void dcl_init_hooks()
{
    sym_hooks h;
    h.complete_tentative = dcl_tentative;
    h.map_aliases = ir::ir_map_aliases;
    h.new_label = getlab;
    h.scope_debug = db_sy_clear;
    h.is_typedef = typedef_name_for;
    sy_set_hooks(h);
}

