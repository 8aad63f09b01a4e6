// Struct, union and enum specifiers: tags and their scopes, members and bit-fields,
// enumerators, and the checks at the end of the specifiers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cpass_msgs.h"
#include "decl.h"
#include "decl_browse.h"
#include "decl_state.h"
#include "err.h"
#include "layout.h"
#include "options.h"
#include "stabdebug.h"
#include "sym.h"
#include "tree_build.h"
#include "trees.h"

using namespace dcl;

namespace {
// The last value of the enumerators read.
std::int64_t enum_counter = 0;
// Numbers the made-up names of unnamed tags, ".0fake", ".1fake" and so on. It only counts up, so
// two unnamed tags never share a symbol.
int anonymous_tags = 0;

// What a tag keyword stands for: the type a new tag is built from, the class its symbol carries,
// and the word shown in messages.
struct Tag_kind {
    Type type;
    int sclass;
    const char *word;
};
Tag_kind tag_kind(int spec)
{
    switch (spec) {
    case S_STRUCT: return {TY_STRUCT, SC_STRTAG, "struct"};
    case S_UNION: return {TY_UNION, SC_UNIONTAG, "union"};
    default: return {TY_ENUM, SC_ENUMTAG, "enum"};
    }
}
const char *class_word(int sclass)
{
    return sclass == SC_STRTAG ? "struct" : sclass == SC_UNIONTAG ? "union" : "enum";
}

// Made-up tag names begin with a dot, which no C identifier can, so the first character tells them
// from written ones. NAME must not be null.
bool anonymous(const char *name) { return name[0] == '.'; }
// The name of every unnamed struct or union member: a made-up one, never written in a source.
const char *unnamed_member() { return st_lookup(".mbrfake"); }

// The member declared without a declarator is a struct or union written with its body and
// without a tag: it keeps its place in the layout and takes its initialiser, as in gcc.
bool unnamed_aggregate(Type t)
{
    // The keyword must stand in the specifiers themselves, so a typedef of a struct does not
    // qualify. A tag with a written name fails the last test: "struct s { int a; };" as a member
    // gets no symbol, and dcl_e_soru then leaves it out of the layout.
    if (!(st.specs & (bit(S_STRUCT) | bit(S_UNION))) || st.typedef_sym || !(ty_word(t) & (TF_STRUCT | TF_UNION)))
        return false;
    int tag = ty_suetag(t);
    return tag && anonymous(sy_entry(tag).name);
}
// The value is set as soon as a body is announced, so a tag counts as defined while its own
// members are still being read. The other test finds a type that already has a first member.
bool defined_tag(const Symbol &tag) { return tag.value == 1 || ty_word(ty_base(tag.type), tw::sue_first) != 0; }
void dollar(int n, const char *name)
{
    if (version == 1 && std::strchr(name, '$'))
        ac_werr(n, 0, name);
}

// Makes a new symbol for the tag, hiding OLD if there is one, and gives it a fresh type without
// members. In a prototype it also warns and registers the tag with dcl_proto_tag, since the tag
// ends with the parameter list.
int new_tag(const char *name, int old, bool body, const Tag_kind &k)
{
    if (st.context == DS_PROTO) {
        bool unnamed = anonymous(name);
        if (body)
            unnamed ? ac_werr(E_DUB_DECL_USE_TAG_ONLY_UNNAMED, 0, k.word)
                    : ac_werr(E_DUBIOUS_DECL_USE_TAG_ONLY, 0, k.word, name);
        else
            unnamed ? ac_werr(E_DUBIOUS_TAG_DECL_UNNAMED, 0, k.word)
                    : ac_werr(E_DUBIOUS_TAG_DECLARATION, 0, k.word, name);
    }
    int tag = old ? sy_hide(old) : sy_lookup(name, SY_TAG, 1);
    Type t = ty_mktag(k.type, tag);
    Symbol &e = sy_entry(tag);
    e.type = t;
    e.sclass = static_cast<unsigned char>(k.sclass);
    e.flags = (e.flags & SY_NAMESPACE) | SY_VISIBLE;
    // defined_tag reads this mark, so a second body for the same tag at the same level is caught
    // even inside the first.
    e.value = body ? 1 : 0;
    e.line = er_getline();
    if (st.context == DS_PROTO)
        dcl_proto_tag(tag);
    if (!anonymous(name))
        dollar(E_DOLLAR_USED_IN_TAG, name);
    st.tag_declared = true;
    return tag;
}

// The tag named NAME (null: anonymous) of the kind in the specifiers.
void tag(const char *name, bool body, bool declare_here)
{
    Tag_kind k = tag_kind(st.su_kind);
    if (!name) {
        char made[32];
        std::snprintf(made, sizeof made, "%c%dfake", '.', anonymous_tags++);
        name = st_lookup(made);
    }
    int level = sy_getlev();
    int old = sy_lookup(name, SY_TAG, 0);
    int use = 0;
    // With DECLARE_HERE an outer tag is ignored as a candidate and new_tag hides it; dcl_chkend
    // relies on this.
    if (old && !declare_here) {
        const Symbol &o = sy_entry(old);
        // Parameters are at level 1 and the outermost block of the body at level 2. They count as
        // one scope, so a body there completes a tag named among the parameters.
        bool here = o.level == level || (o.level == 1 && level == 2);
        // Adds 1 for a body, 2 for a defined tag, 4 for the same kind and 8 for the same scope.
        // "struct s;" followed by "struct s {" gives 1 + 4 + 8 = 13 and completes the tag; another
        // body after that gives 15, a redeclaration.
        int d = (body ? 1 : 0) + (defined_tag(o) ? 2 : 0) + (o.sclass == k.sclass ? 4 : 0) + (here ? 8 : 0);
        switch (d) {
        // No body, and the tag is from an outer scope, perhaps of another kind. It is taken for
        // now and noted, because only dcl_chkend knows whether a declarator follows.
        case 0: case 2: case 4: case 6:
            use = old;
            st.tag_named = old;
            break;
        case 12: case 14:
            use = old;
            if (k.type != TY_ENUM)
                st.tag_declared = true;
            break;
        case 13:
            // A body completes the tag declared earlier in this scope. The symbol and type stay
            // the same, so pointers already made to it see the members.
            use = old;
            sy_entry(old).value = 1;
            if (st.context == DS_NORMAL)
                st.tag_declared = true;
            break;
        // A body in an inner scope begins a tag of its own; USE stays 0 and new_tag hides the
        // outer one.
        case 1: case 3: case 5: case 7:
            break;
        // Reached by 8 to 11, another kind in the same scope, and by 15, a second body. USE stays
        // 0, so after the message a new tag replaces the old and reading goes on.
        default:
            ac_uerr(E_TAG_REDECLARED, 0, class_word(o.sclass), name);
            break;
        }
        if (use && st.context == DS_PROTO && sy_entry(use).level != 0)
            ac_werr(E_DUBIOUS_TAG_IN_FUNC_PROTO, 0, k.word, name);
    }
    if (!use)
        use = new_tag(name, old, body, k);
    if (k.type == TY_ENUM && !body)
        st.enum_named = true;
    st.base = sy_entry(use).type;
}

// 406: a member of LIST named like one of ITEMS.
void check_duplicates(int list, int items)
{
    // Names are compared by address, which needs equal names to share one string. Unnamed members
    // have a null name and are passed over.
    for (int a = list; a; a = nodes[a].next)
        for (int b = items; b; b = nodes[b].next)
            if (nodes[a].name && nodes[a].name == nodes[b].name)
                ac_uerr(E_DUPLICATE_MEMBER_NAME, 0, nodes[b].name);
}

// Unsigned and signed int are missing because field_width accepts them before it asks here.
bool bitfield_type_ok(Type k)
{
    switch (k) {
    case TY_CHAR: case TY_UCHAR: case TY_SCHAR: case TY_SHORT: case TY_USHORT: case TY_SSHORT:
    case TY_INT: case TY_LONG: case TY_ULONG: case TY_SLONG: case TY_ENUM:
        return true;
    default:
        return false;
    }
}

// The width of a bit-field NAME of type T (may become int).
int field_width(Type &t, ND1 *expr, const char *name, bool in_union)
{
    std::int64_t w = tr_inconex(expr);
    const char *shown = name ? name : "";
    // Width 0 is allowed only for an unnamed field of a struct, as in "int : 0;". A rejected width
    // becomes 1 so that the layout can continue.
    if (w < 0 || (w == 0 && (name || in_union))) {
        ac_uerr(E_BIT_FLD_SIZE_LESS_EQUAL_ZERO, 0, shown);
        w = 1;
    }
    Type k = ty_kind(t);
    if (k != TY_UINT && k != TY_SINT) {
        if (bitfield_type_ok(k)) {
            if (k == TY_ENUM)
                t = ty_chksize(t, name, 4, er_getline(), er_curname());
            if (version == 6)
                ac_werr(E_NONPORTABLE_BIT_FIELD_TYPE, 0);
        } else {
            ac_uerr(E_INVALID_TYPE_FOR_BIT_FIELD, 0, shown);
            t = TY_INT;
        }
    }
    std::int64_t size = static_cast<std::int64_t>(ty_size(t));
    // Both numbers are in bits. With a 32-bit int, "int x : 40" is reported and cut to 32. A field
    // whose type was refused is measured as an int.
    if (w > size) {
        ac_uerr(E_BIT_FIELD_TOO_BIG, 0, shown);
        w = size;
    }
    return static_cast<int>(w);
}

// 413: EXPR names the enumerator NAME.
bool names(const ND1 *expr, const char *name)
{
    if (!expr)
        return false;
    // A name node holds either a symbol or, without one, the bare name in extra; both are compared
    // by address.
    if (expr->op == NAME && (expr->sym ? sy_entry(expr->sym).name == name : expr->extra == name))
        return true;
    return names(expr->left, name) || names(expr->right, name);
}

// Sets the value and only then makes the name visible. The counter keeps all 64 bits while the
// symbol gets the low 32: after 2147483647 the counter holds 2147483648 and the symbol
// -2147483648.
void enumerator_value(int sym, std::int64_t value)
{
    enum_counter = value;
    Symbol &e = sy_entry(sym);
    e.value = static_cast<int>(static_cast<std::uint32_t>(value));
    e.flags |= SY_VISIBLE;
}
}

void dcl_tag(const char *name, bool body, int line)
{
    cb_tag(name, line, st.su_kind, body);
    tag(name, body, false);
}

// Members are read in a state of their own, so their specifiers do not overwrite those of the
// enclosing declaration. dcl_e_soru must undo this push.
void dcl_s_soru() { push(st.su_kind == S_UNION ? DS_UNION : DS_STRUCT); }

int dcl_mbr(int chain, bool field, ND1 *width)
{
    const char *name = st.name;
    // Must come before build_type: it may declare the tag anew and change the base type. An
    // unnamed bit-field does not count as a declaration without a declarator.
    dcl_chkend(!name && !field);
    bool in_union = st.context == DS_UNION;
    Type t = build_type(chain, false);
    if (!name) {
        if (in_union)
            ac_werr(E_UNNAMED_UNION_MEMBER, 0);
        else if (!field)
            ac_werr(E_UNNAMED_STRUCT_MEMBER, 0);
    }
    int w = 0;
    if (field) {
        w = field_width(t, width, name, in_union);
    } else if (is_function(t)) {
        ac_uerr(E_MEMBER_CANT_BE_FUNCTION, 0, name ? name : "");
        t = TY_INT;
    } else if (is_array(t) && ty_nelem(t) == -1 && !(version & 1)) {
        ac_uerr(E_NULL_DIMENSION, 0, name ? name : "");
    } else {
        t = ty_chksize(t, name, 7, er_getline(), er_curname());
        // A size of 0 would give the layout nothing to place, so the member becomes an int. Arrays
        // are exempt, as one without a dimension may get here when version is odd.
        if (ty_size(t) == 0 && !is_array(t))
            t = TY_INT;  // an incomplete type, reported
    }
    int m = new_node(DN_MEMBER);
    nodes[m].type = t;
    nodes[m].field = field;
    nodes[m].width = w;
    nodes[m].name = name;
    const char *symbol_name = name ? name : !field && unnamed_aggregate(t) ? unnamed_member() : nullptr;
    if (symbol_name) {
        // Members of all structs share one name space, so a name used in an earlier struct is
        // hidden rather than reported. Duplicates within one struct are found by check_duplicates.
        int old = sy_lookup(symbol_name, SY_MEMBER, 0);
        int s = old ? sy_hide(old) : sy_lookup(symbol_name, SY_MEMBER, 1);
        Symbol &e = sy_entry(s);
        e.type = t;
        e.sclass = static_cast<unsigned char>(in_union ? SC_UNIONMBR : SC_STRMBR);
        e.flags = (e.flags & SY_NAMESPACE) | SY_VISIBLE;
        e.line = er_getline();
        nodes[m].sym = s;
    }
    if (name)
        dollar(E_DOLLAR_USED_IN_MEMBER, name);
    return m;
}

int dcl_mlist(int list, int items)
{
    // The check must precede the joining: afterwards each new member would be found in LIST and
    // match itself.
    check_duplicates(list, items);
    return concat(list, items);
}

void dcl_nosusemi() { ac_werr(E_SEMI_COLON_REQD_AFT_LAST_MBR, 0); }

void dcl_e_soru(int list)
{
    // Brings back the state saved by dcl_s_soru, in which st.base is the struct or union itself
    // rather than the type of its last member.
    pop();
    std::vector<Layout_member> members;
    for (int m = list; m; m = nodes[m].next)
        if (nodes[m].sym || nodes[m].field)
            members.push_back({nodes[m].sym, nodes[m].type, nodes[m].field, nodes[m].width});
    su_layout(st.base, members);
    db_sue(st.base);
}

void dcl_s_enu(const char *name, bool body, int line)
{
    cb_tag(name, line, S_ENUM, body);
    tag(name, body, false);
    // The first enumerator takes the counter plus one, hence 0. In "enum { A, B = 5, C }" the
    // values are 0, 5 and 6.
    if (body)
        enum_counter = -1;
}

// Enters the enumerator and, without an initialiser, gives it the next value at once. With one,
// the symbol stays invisible until dcl_eexpr sets the value, so the initialiser does not see the
// new name.
int dcl_menu(const char *name, bool has_value, int line)
{
    cb_enumerator(name, line, has_value);
    int level = sy_getlev();
    int old = sy_lookup(name, SY_NORMAL, 0);
    if (old) {
        const Symbol &o = sy_entry(old);
        if (o.level == level)
            ac_uerr(E_ID_REDECLARED, 0, name);
        else if (o.level == 1 && level > 1)
            ac_werr(E_ENUM_CONST_HIDES_PARAMETER, 0, name);
    }
    int s = old ? sy_hide(old) : sy_lookup(name, SY_NORMAL, 1);
    Symbol &e = sy_entry(s);
    e.type = st.base;
    e.sclass = SC_ENUMCONST;
    e.flags = e.flags & SY_NAMESPACE;
    e.line = er_getline();
    dollar(E_DOLLAR_USED_IN_ENUM, name);
    int n = new_node(DN_ENUM);
    nodes[n].sym = s;
    if (!has_value) {
        if (enum_counter == 2147483647)
            ac_werr(E_ENUM_VAL_OVERFLOWS_INT_MAX, 0, static_cast<long>(enum_counter));
        enumerator_value(s, enum_counter + 1);
    }
    return n;
}

void dcl_eexpr(int node, ND1 *expr)
{
    const char *name = sy_entry(nodes[node].sym).name;
    // The new symbol is still invisible here, so a use of the name means an outer one or none.
    // This only warns; the expression is evaluated all the same.
    if (names(expr, name))
        ac_werr(E_ENUM_USED_OWN_INITIALIZER, 0, name);
    enumerator_value(nodes[node].sym, tr_inconex(expr));
}

int dcl_elist(int list, int item) { return concat(list, item); }

void dcl_noenumcomma()
{
    if (verbose || version == 6)
        ac_werr(E_TRAILING_COMMA_IN_ENUM, 0);
}

void dcl_e_enu(int list)
{
    // dcl_s_enu pushes no state, so there is nothing to pop and st.base is read as it stands.
    Type t = st.base;
    for (int n = list; n; n = nodes[n].next)
        ty_mkmbr(t, nodes[n].sym);
    ty_e_sue(t, 32, 32, 0);
    db_sue(t);
}

// Settles what a tag named without a body meant, once it is known whether a declarator follows;
// ALONE says that none does. Both notes are cleared first, so they act once.
void dcl_chkend(int alone)
{
    int named = st.tag_named;
    bool enum_named = st.enum_named;
    st.tag_named = 0;
    st.enum_named = false;
    if (named) {
        const Symbol &t = sy_entry(named);
        Tag_kind k = tag_kind(st.su_kind);
        bool other_kind = t.sclass != k.sclass;
        // With an even version, "struct s;" in an inner block declares a new tag that hides the
        // outer s, while "struct s *p;" keeps the outer one. A keyword of another kind also makes
        // a new tag. With an odd version the outer tag stays and at most a warning is given.
        if (!(version & 1)) {
            if (alone || other_kind) {
                tag(t.name, false, true);
                named = 0;
            }
        } else if (transition_flag) {
            if (!alone && other_kind)
                ac_werr(E_BASE_TYPE_IS_REALLY, 0, class_word(t.sclass), t.name, st.name ? st.name : "");
            else if (alone)
                ac_werr(E_DECL_INTRODUCES_NEW_TYPE_ANSI, 0, k.word, t.name);
        }
    }
    // Catches declarations such as "int;". It comes after the step above, which may just have
    // declared a tag.
    if (alone && !st.tag_declared && (st.context == DS_NORMAL || st.context == DS_OLDPARAM) &&
        st.sclass != SC_TYPEDEF)
        ac_werr(E_USELESS_DECLARATION, 0);
    if (enum_named && (version == 2 || version == 6 || verbose) && enum_counter == 0) {
        Type t = st.base;
        if ((ty_word(ty_base(t)) & TF_ENUM) && !ty_word(ty_base(t), tw::sue_first)) {
            int tag_sym = ty_suetag(t);
            ac_werr(E_FWD_DECLARING_ENUM, 0, tag_sym ? sy_entry(tag_sym).name : "");
        }
    }
    if (alone && st.sclass == SC_TYPEDEF)
        ac_werr(E_TYPEDEF_DECLARES_NO_TYPE_NAME, 0);
}
