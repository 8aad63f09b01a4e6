// Parameter lists, old-style parameter declarations, the checks of an old-style definition
// against an earlier prototype, and the start and end of a function definition.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "allo.h"
#include "cpass_msgs.h"
#include "decl.h"
#include "decl_browse.h"
#include "decl_state.h"
#include "err.h"
#include "options.h"
#include "stabdebug.h"
#include "stmt.h"
#include "sym.h"

namespace dcl {
// Raised by dcl_f_lp and dcl_s_formal, lowered by dcl_f_rp and dcl_e_formal, so it counts the
// parameter lists and old-style declaration sections now open.
int param_depth = 0;
}
using namespace dcl;

namespace {
// The function being defined.
struct Definition {
    int fsym = 0;
    int params = 0;          // its parameter nodes
    // Makes dcl_e_formal run check_old_style.
    bool old_style = false;
    // Filled by dcl_e_formal, empty until then; the symbol of "..." comes last.
    std::vector<int> args;   // parameter symbols in order
};
Definition def;

// Only the outermost constructor changes: int a[3][4] becomes a pointer to int[4], and a function
// becomes a pointer to it.
Type outer_param_type(Type t)
{
    if (is_array(t))
        return ty_mkptrto(ty_word(t, tw::elem));
    if (is_function(t))
        return ty_mkptrto(t);
    return t;
}

// A parameter symbol at the current level; 0 when the name is declared here already (331
// when REPORT).
int declare_param(const char *name, Type t, int sclass, bool report)
{
    int old = sy_lookup(name, SY_NORMAL, 0);
    if (old && sy_entry(old).level == sy_getlev()) {
        if (report)
            ac_uerr(E_PARAM_REDECLARED, 0, name);
        return 0;
    }
    // A declaration from an outer level is hidden, not overwritten.
    int s = old ? sy_hide(old) : sy_lookup(name, SY_NORMAL, 1);
    Symbol &e = sy_entry(s);
    // Type 0 marks an identifier-list name that has no declaration yet; it counts as int.
    e.type = t ? t : TY_INT;
    e.sclass = SC_PARAM;
    e.reg = -1;
    // Only the SY_NAMESPACE bits survive from the entry; the other flags start afresh.
    e.flags = (e.flags & SY_NAMESPACE) | SY_VISIBLE | (sclass == SC_REGISTER ? SY_REGISTER : 0);
    e.line = er_getline();
    if (report && version == 1 && std::strchr(name, '$'))
        ac_werr(E_DOLLAR_USED_IN_PARAMETER, 0, name);
    return s;
}

bool integral(Type t)
{
    Type k = ty_kind(t);
    return (k >= TY_CHAR && k <= TY_SLLONG) || k == TY_ENUM;
}
bool floating(Type t)
{
    Type k = ty_kind(t);
    return k >= TY_FLOAT && k <= TY_LDOUBLE;
}

// The default promotion of an old-style parameter's type.
Type promoted(Type t)
{
    // Qualifiers play no part in the comparison with the prototype.
    Type u = ty_unqual(t, TQ_MASK);
    Type k = ty_kind(u);
    // Types narrower than int widen. An unsigned char gives TY_AUINT when version is odd and
    // TY_AINT when it is even; an enum stays as it is.
    if (integral(u) && k != TY_ENUM && ty_size(u) < ty_size(TY_INT))
        return (version & 1) && ty_isunsigned(u) ? TY_AUINT : TY_AINT;
    if (k == TY_FLOAT && u < TY_NBASE)
        return TY_DOUBLE;
    return u;
}

// An old-style parameter of promoted type Q against the prototype's type P.
bool agrees(Type q, Type p)
{
    // Normally equal size is enough, so int agrees with unsigned int; verbose or version 6 asks
    // for a positive ty_eqtype result.
    if (integral(q) && integral(p))
        return (verbose || version == 6) ? ty_eqtype(q, p) > 0 : ty_size(q) == ty_size(p);
    if (floating(q) && floating(p))
        return ty_eqtype(q, p) > 0;
    // Here any nonzero result of ty_eqtype will do, while floating types need a positive one.
    return ty_eqtype(q, p) != 0;
}

// Compares name pointers, not characters, so NAME must be the same stored string as the node's.
// Returns 0 when no parameter has it.
int node_of(const char *name)
{
    for (int p = def.params; p; p = nodes[p].next)
        if (nodes[p].op == DN_PARAM && nodes[p].name == name)
            return p;
    return 0;
}

// The tags of parameter lists: those of each list being read, and the lists of closed ones.
struct Saved_tag {
    const char *name;
    Type type;
    unsigned char sclass;
    // Stays 0 until dcl_f_rp fills it in at the closing parenthesis.
    int value;
};
// A stack with one entry per open list, the innermost last.
std::vector<std::vector<Saved_tag>> open_tags;
// Entry 0 is a placeholder, so that index 0 can mean a list without tags.
std::vector<std::vector<Saved_tag>> closed_tags(1);
// Handed from dcl_f_rp to the dcl_func call that follows, which takes it and resets it to 0.
int last_closed = 0;

// Declares the tags of list LIST again at the current level; their types name the new tags.
void redeclare_tags(int list)
{
    if (list <= 0 || static_cast<std::size_t>(list) >= closed_tags.size())
        return;
    for (const Saved_tag &t : closed_tags[static_cast<std::size_t>(list)]) {
        int s = sy_lookup(t.name, SY_TAG, 1);
        Symbol &e = sy_entry(s);
        e.type = t.type;
        e.sclass = t.sclass;
        e.value = t.value;
        e.flags |= SY_VISIBLE;
        // The type still names the tag symbol of the prototype's own level; without this step it
        // would not lead to the entry just made.
        ty_word(ty_base(t.type), tw::sue_tag) = static_cast<Type>(s);
    }
}

bool is_asm() { return def.fsym && sy_entry(def.fsym).sclass == SC_ASM; }

// Checks the old-style parameters against the function's list and gives the function a hidden
// list when it has none or they disagree.
void check_old_style()
{
    Symbol &f = sy_entry(def.fsym);
    Type ft = f.type;
    bool has_list = ty_hasproto(ft) || ty_hashidden(ft);
    // -1 stands for no list, which keeps it apart from a list of 0 parameters.
    int declared = has_list ? ty_nparam(ft) : -1;
    bool mismatch = false;
    std::vector<Type> promotions;
    for (std::size_t i = 0; i < def.args.size(); ++i) {
        const Symbol &p = sy_entry(def.args[i]);
        Type q = promoted(p.type);
        // Collected even when there is nothing to compare, since the hidden list below is built
        // from these.
        promotions.push_back(q);
        int n = static_cast<int>(i);
        // Parameters past the end of the list are left to the count check: with 2 declared and 3
        // defined, two are compared and then 2 and 3 are reported.
        if (has_list && n < declared) {
            Type proto = ty_proprm(ft, n);
            if (!agrees(q, proto)) {
                // Copied, so the text does not depend on what ty_print_s does in the later calls.
                std::string was = ty_print_s(p.type);
                if (q == p.type)
                    ac_werr(E_PROTOTYPE_MISMATCH, 0, n + 1, f.name, was.c_str(), ty_print_s(proto));
                else
                    ac_werr(E_PROTOTYPE_MISMATCH_PROMOTE, 0, n + 1, f.name, was.c_str(), ty_print_s(q),
                            ty_print_s(proto));
                mismatch = true;
            }
        }
    }
    int defined = static_cast<int>(def.args.size());
    if (declared >= 0 && declared != defined) {
        ac_werr(E_PARAM_MISMATCH_DECL_DEFINED, 0, declared, defined);
        mismatch = true;
    }
    // A list that agrees stays the function's type; otherwise a new function type with the same
    // return type replaces it.
    if (has_list && !mismatch)
        return;
    Type hidden = ty_mkfunc(ty_word(sy_entry(def.fsym).type, tw::ret));
    // An empty definition is recorded as a single void, as in (void).
    if (promotions.empty())
        ty_mkparm(hidden, TY_VOID, 1);
    for (Type q : promotions)
        ty_mkparm(hidden, q, 1);
    sy_entry(def.fsym).type = hidden;
}
}

// Notes TAG in the innermost parameter list being read; outside such a list it does nothing.
void dcl::dcl_proto_tag(int tag)
{
    if (!open_tags.empty())
        open_tags.back().push_back({sy_entry(tag).name, sy_entry(tag).type, sy_entry(tag).sclass, 0});
}

void dcl_f_lp()
{
    // Must come before the parameters are read, as their names would replace the pending browser
    // entry of the function's name.
    cb_function_declarator();
    open_tags.emplace_back();
    ++param_depth;
    push(DS_PROTO);
    // The parameters get a level of their own, closed again by dcl_f_rp.
    sy_inclev();
}

void dcl_f_rp()
{
    if (st.context != DS_PROTO)
        ac_cerror("confused dcl_f_rp()");
    --param_depth;
    pop();
    last_closed = 0;
    if (!open_tags.empty()) {
        std::vector<Saved_tag> tags = std::move(open_tags.back());
        open_tags.pop_back();
        // Read before sy_declev closes the level the tags were declared at, and late enough to see
        // a body given inside the list.
        for (Saved_tag &t : tags)
            t.value = sy_entry(ty_suetag(t.type)).value;
        if (!tags.empty()) {
            closed_tags.push_back(std::move(tags));
            last_closed = static_cast<int>(closed_tags.size()) - 1;
        }
    }
    sy_declev();
}

int dcl_func(int chain, int params)
{
    int f = new_node(DN_FUNC);
    nodes[f].params = params;
    // Relies on dcl_f_rp having run just before, with no other list closed in between.
    nodes[f].tags = last_closed;
    last_closed = 0;
    nodes[f].kind = F_EMPTY;
    // The last node decides: () stays F_EMPTY, (a, b) has type 0 and gives F_IDENTS, (int a, ...)
    // ends in DN_VARARG and gives F_PROTO.
    for (int p = params; p; p = nodes[p].next)
        nodes[f].kind = nodes[p].op == DN_PARAM && nodes[p].type == 0 ? F_IDENTS : F_PROTO;
    // the declarations of an identifier list's parameters may begin with a typedef name, which
    // the parser reads before the definition begins
    if (nodes[f].kind == F_IDENTS)
        dcl_set_type();
    if (params && nodes[params].op == DN_VARARG && (version == 6 || verbose))
        ac_werr(E_ANSI_REQS_FRML_PARM_BFORE_DOT, 0);
    // The function goes in front, nearer the base type: for (*p)() the chain reads function, then
    // pointer, so p is a pointer to a function.
    return concat(f, chain);
}

int dcl_param(int chain)
{
    // The specifiers must be finished before build_type applies the chain to them.
    dcl_chkend(0);
    Type t = outer_param_type(build_type(chain, false));
    if (ty_kind(t) == TY_VOID && st.name) {
        ac_uerr(E_VOID_PARAM_CANT_HAVE_NAME, 0, st.name);
        // Going on with int gives the named parameter a usable type.
        t = TY_INT;
    }
    int p = new_node(DN_PARAM);
    nodes[p].type = t;
    nodes[p].name = st.name;
    nodes[p].sclass = st.sclass;
    nodes[p].typedef_sym = st.typedef_sym;
    if (st.name)
        nodes[p].sym = declare_param(st.name, t, st.sclass, true);
    return p;
}

// The "..." gets a symbol too, of type void *, which dcl_e_formal later places behind the named
// parameters.
int dcl_vparam()
{
    int p = new_node(DN_VARARG);
    nodes[p].name = st_lookup("...");
    nodes[p].sym = declare_param(nodes[p].name, ty_voidstar, SC_PARAM, false);
    return p;
}

// The node's type is left 0 although the symbol is int: dcl_func recognises an identifier list by
// it, and dcl_oldparam a parameter not declared yet.
int dcl_ident(const char *name)
{
    int p = new_node(DN_PARAM);
    nodes[p].name = name;
    nodes[p].sym = declare_param(name, TY_INT, SC_PARAM, true);
    return p;
}

int dcl_plist(int list, int item)
{
    list = concat(list, item);
    // A lone void is the valid empty list, so the check starts at two items.
    if (nodes[list].next)
        for (int p = list; p; p = nodes[p].next)
            if (nodes[p].op == DN_PARAM && nodes[p].type == TY_VOID) {
                ac_uerr(E_VOID_MUST_BE_SOLE_PARAMETER, 0);
                // Each call scans the whole list again; the change to int keeps the same void from
                // being reported twice.
                nodes[p].type = TY_INT;
            }
    return list;
}

void dcl::dcl_begin_definition(int fsym, int params, int tags, bool old_style)
{
    cb_function_definition();
    // Drops the argument symbols of the previous definition.
    def = Definition{};
    def.fsym = fsym;
    def.params = params;
    def.old_style = old_style;
    // The parameters and the tags of their list are declared again at level 1, for the body.
    sy_inclev();
    // The tags come before the parameters, whose types may refer to them.
    redeclare_tags(tags);
    for (int p = params; p; p = nodes[p].next) {
        Dnode &n = nodes[p];
        if (n.op == DN_PARAM && n.name) {
            // Not reported again, as dcl_param or dcl_ident has done so. For f(a, a) the second
            // node gets symbol 0, which dcl_e_formal replaces.
            n.sym = declare_param(n.name, n.type, n.sclass, false);
            cb_typedef_of(n.sym, n.typedef_sym);
        }
        else if (n.op == DN_VARARG)
            n.sym = declare_param(n.name, ty_voidstar, SC_PARAM, false);
        else
            n.sym = 0;
    }
}

void dcl::dcl_oldparam(const char *name, Type t, int context, int sclass)
{
    if (!name)
        return;
    if (context == DN_INIT)
        ac_uerr(E_CANT_INITIALIZE_PARAM, 0, name);
    int p = node_of(name);
    if (!p) {
        if (sclass != SC_TYPEDEF)
            ac_uerr(E_PARAM_NOT_IN_IDENTIFIER_LIST, 0, name);
        // A name outside the list still becomes an ordinary local symbol, so later uses find a
        // declaration.
        dcl_defid(name, t, DN_DECL, sclass == SC_TYPEDEF ? SC_TYPEDEF : SC_AUTO, st.typedef_sym);
        return;
    }
    Dnode &n = nodes[p];
    // A nonzero type means an earlier declaration has already given this parameter its type.
    if (n.type) {
        ac_uerr(E_PARAM_REDECLARED, 0, name);
        return;
    }
    if (is_asm())
        ac_uerr(E_ASM_CANT_HAVE_OLD_STYLE_PARMS, 0);
    t = outer_param_type(t);
    n.type = t;
    n.sclass = sclass;
    if (!n.sym)
        return;
    Symbol &s = sy_entry(n.sym);
    s.type = t;
    add_to_assoc_list(n.sym, st.typedef_sym);
    if (sclass == SC_TYPEDEF) {
        s.sclass = SC_TYPEDEF;
        return;
    }
    if (sclass == SC_REGISTER)
        s.flags |= SY_REGISTER;
    // The caller passes an old-style float promoted to double, so the symbol is marked apart from
    // its declared type.
    if (ty_kind(t) == TY_FLOAT)
        s.flags |= SY_FLOATPARAM;
}

void dcl_s_formal()
{
    ++param_depth;
    push(DS_OLDPARAM);
}

void dcl_e_formal()
{
    int count = 0;
    for (int p = def.params; p; p = nodes[p].next) {
        Dnode &n = nodes[p];
        if (n.op == DN_VARARG)
            break;
        if (n.op != DN_PARAM)
            ac_cerror("confused dcl_e_formal(1)");
        // The (void) list: no arguments. It can only stand alone, since dcl_plist turns void into
        // int in longer lists.
        if (n.type == TY_VOID && !n.name) {
            if (count)
                ac_cerror("confused dcl_e_formal(2)");
            break;
        }
        ++count;
        if (!n.sym) {
            if (!n.name)
                ac_uerr(E_FORMAL_PARAM_LACKS_NAME, 0, count);
            char made[32];
            // Gives "parameter.2" for the second one; the dot cannot occur in a C identifier, so
            // no declared name clashes.
            std::snprintf(made, sizeof made, "parameter%c%d", '.', count);
            n.sym = declare_param(st_lookup(made), n.type, n.sclass, false);
        }
        if (n.sym)
            def.args.push_back(n.sym);
    }
    // Done before the "..." symbol joins the arguments, so that it is not counted as a defined
    // parameter.
    if (def.fsym && is_function(sy_entry(def.fsym).type) && def.old_style && !is_asm())
        check_old_style();
    // Storage is assigned in list order between al_s_param and al_e_param.
    al_s_param();
    for (int s : def.args) {
        Symbol &p = sy_entry(s);
        p.type = ty_chksize(p.type, p.name, 5, p.line, p.file);
        sy_entry(s).flags |= SY_DEFINED;
        al_param(s);
    }
    al_e_param();
    for (int p = def.params; p; p = nodes[p].next)
        if (nodes[p].op == DN_VARARG && nodes[p].sym) {
            Symbol &v = sy_entry(nodes[p].sym);
            v.flags |= SY_DEFINED;
            // Taken after the named parameters have been placed, as the value depends on the
            // allocator's state at that point.
            v.value = al_g_param();
            v.reg = -1;
            def.args.push_back(nodes[p].sym);
        }
    --param_depth;
    pop();
}

void dcl_s_func()
{
    if (!is_asm())
        sm_begf();
}

void dcl_e_func()
{
    // after a syntax error the recovery may leave a block's level open
    if (sy_getlev() != 1 && !nerrors)
        ac_cerror("confused scope level %d at function exit", sy_getlev());
    // Returns to file scope, closing the parameters' level and any block left open.
    while (sy_getlev() > 0)
        sy_declev();
    // Pairs with sm_begf under the same test, and must precede the reset below because is_asm
    // reads def.
    if (def.fsym && !is_asm())
        sm_endf();
    def = Definition{};
}

// Leaves the definition without sm_endf or level changes; getcurrfun then gives 0.
void dcl::dcl_abandon_definition() { def = Definition{}; }

int getcurrfun() { return def.fsym; }

int dcl_g_arg(int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < def.args.size() ? def.args[static_cast<std::size_t>(i)] : 0;
}
