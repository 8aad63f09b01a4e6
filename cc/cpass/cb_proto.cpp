/*
 * Builds one string that describes a function, with each piece opened by a "#" letter mark and
 * most of them closed by "#E". The entry point at the end writes the result type, the name and
 * then the parameters, taking them from a definition's symbols or else from the prototype's types.
 * Types are spelled by a recursive walk that goes through pointers and arrays down to a tag or
 * basic name, and no state is kept between calls.
 */
#include "cb_proto.h"

#include <cstdio>

#include "decl.h"
#include "sym.h"
#include "tr_core.h"

namespace {
// Null for a kind without a plain name, which type_text turns into a "BAD" text.
const char *basic_name(Type kind)
{
    switch (kind) {
    case TY_CHAR: return "char";
    case TY_UCHAR: return "unsigned char";
    case TY_SCHAR: return "signed char";
    case TY_SHORT: return "short";
    case TY_USHORT: return "unsigned short";
    case TY_SSHORT: return "signed short";
    case TY_INT: case TY_AINT: return "int";
    case TY_UINT: case TY_AUINT: return "unsigned int";
    case TY_SINT: return "signed int";
    case TY_LONG: return "long";
    case TY_ULONG: return "unsigned long";
    case TY_SLONG: return "signed long";
    case TY_LLONG: return "long long";
    case TY_ULLONG: return "unsigned long long";
    case TY_SLLONG: return "signed long long";
    case TY_FLOAT: return "float";
    case TY_DOUBLE: return "double";
    case TY_LDOUBLE: return "long double";
    case TY_VOID: return "void";
    default: return nullptr;
    }
}

// Each qualifier brings its own trailing space, so the result can stand directly before a type
// name and is empty for an unqualified type.
std::string qualifiers(Type t)
{
    Type w = ty_word(t);
    return std::string(w & TQ_CONST ? "const " : "") + (w & TQ_VOLATILE ? "volatile " : "");
}

// A promoted parameter of a function without prototype.
Type promoted(Type t)
{
    switch (ty_kind(t)) {
    case TY_CHAR: case TY_UCHAR: case TY_SCHAR: case TY_SHORT: case TY_USHORT: case TY_SSHORT: return TY_INT;
    case TY_FLOAT: return TY_DOUBLE;
    default: return t;
    }
}

// Recurses from the outside in: a const pointer to const char first gives "const char" for its
// target, then "const char *const".
std::string type_text(Type t)
{
    Type w = ty_word(t);
    if (w & TF_PTR) {
        Type target = ty_target(t);
        // Only the result type of a pointed-to function is spelled; its parameters are left out,
        // so a pointer to a function returning int is "int (*)()".
        if (ty_isfunc(target))
            return type_text(ty_word(target, tw::ret)) + " (*)()";
        std::string s = type_text(target);
        if (w & TQ_CONST)
            return s + " *const";
        if (w & TQ_VOLATILE)
            return s + " *volatile";
        if (w & TQ_RESTRICT)
            return s + " *_Restrict";
        return s + "*";
    }
    if (w & TF_ARY) {
        int n = ty_nelem(t);
        // A negative element count means an unknown size and leaves the brackets empty.
        return type_text(ty_target(t)) + " [" + (n >= 0 ? std::to_string(n) : "") + "]";
    }
    if (w & TF_SUE) {
        int tag = ty_suetag(t);
        const char *name = tag ? sy_name(tag) : nullptr;
        const char *kind = (w & TF_STRUCT) ? "struct " : (w & TF_UNION) ? "union " : "enum ";
        // A tag name beginning with "." counts as unnamed, just like a missing tag.
        return qualifiers(t) + kind + (name && name[0] != '.' ? name : "anon{}");
    }
    if (const char *name = basic_name(ty_kind(t)))
        return qualifiers(t) + name;
    char bad[64];
    if (ty_kind(t) < TY_NBASE && !(w & TF_FUNC))
        return "BAD BASETYPE";
    std::snprintf(bad, sizeof bad, "BAD TYPE %d, (%#x)", static_cast<int>(ty_kind(t)), static_cast<unsigned>(w));
    return bad;
}

// The typedef's name when the declaration used one, then the type unless it is the typedef's.
std::string named_type(Type t, int typedef_sym)
{
    // Symbol 0 means no typedef was used.
    if (!typedef_sym)
        return type_text(t);
    const Symbol &td = sy_entry(typedef_sym);
    return std::string(td.name) + (t == td.type ? "" : type_text(t));
}
}

// For a definition int f(const char *s, ...) the result is "#Tint#E #nf(#A#Yconst char*#E #Ps#E,
// #i...#E)".
void cb_gen_prototype_string(int fsym, std::string &out, const int *params, int nparams)
{
    out.clear();
    const Symbol &f = sy_entry(fsym);
    if (!ty_isfunc(f.type))
        return;
    Type ft = f.type;
    bool proto = ty_hasproto(ft) != 0;
    out += "#T" + named_type(ty_word(ft, tw::ret), dcl_typedef_of(fsym)) + "#E #n" + f.name + "(#A";
    // NPARAMS counts only together with PARAMS; a negative count from the type is taken as no
    // parameters.
    int count = params ? nparams : (ty_nparam(ft) > 0 ? ty_nparam(ft) : 0);
    bool variadic = ty_isvararg(ft) != 0;
    for (int i = 0; i < count; ++i) {
        const Symbol *p = params ? &sy_entry(params[i]) : nullptr;
        Type t = p ? p->type : ty_proprm(ft, i);
        if (!proto)
            t = promoted(t);
        out += "#Y" + named_type(t, p ? dcl_typedef_of(params[i]) : 0) + "#E";
        if (p && p->name && p->name[0])
            out += std::string(" #P") + p->name + "#E";
        // The separator is also needed after the last parameter when the ellipsis follows.
        if (i + 1 < count || variadic)
            out += ", ";
    }
    if (variadic)
        out += "#i...";
    out += "#E)";
}
