// Redeclaration rules: one rule set per kind and place, each giving actions and a message.
#include "redecl.h"

#include <string>

#include "cpass_msgs.h"
#include "err.h"
#include "options.h"
#include "sym.h"

namespace {
// Actions on the visible symbol.
enum Act : unsigned {
    A_SHADOW = 0x1,     // a new entry hides it
    A_KEEP = 0x2,       // it carries the declaration
    A_COMPOSITE = 0x4,  // the type becomes the composite of both
    A_CONFLICT = 0x8,   // 374 or 375, then a new entry
    A_EXTERN = 0x10,    // look for the declaration with linkage
    A_STATIC = 0x20,    // the kept symbol becomes static
};

struct Rule {
    unsigned acts;
    int msg = 0;        // message number, 0 none
    bool error = false;
};

// What the rule functions decide on, gathered once by dcl_redeclare. In e, 0 means incompatible
// types, a negative value is tolerated with a warning unless a rule says otherwise, and -2 is
// singled out by some tests.
struct Facts {
    const Symbol &old;
    Type t;           // the new type
    int c;            // the old class
    int k;            // the new class
    int e;            // ty_eqtype(new, old)
    int level;
    bool defining;
    bool funcdef;
    bool defined;     // both the old and the new declaration define
};

bool is_function(Type t) { return ty_word(t) & TF_FUNC; }
bool extern_like(int c) { return c == SC_NONE || c == SC_EXTERN; }
bool ansi_mode() { return !(version & 1); }
bool strict_or_verbose() { return verbose || version == 6; }

// 376: a declaration of the outermost block of a body hides a parameter.
bool hides_parameter(const Facts &f) { return f.old.sclass == SC_PARAM && f.old.level == 1 && f.level == 2; }
// Through ansi_mode this is an error in modes 2 and 6 and a warning in modes 1 and 9.
Rule hide_parameter() { return {A_SHADOW, E_DECLARATION_HIDES_PARAMETER, ansi_mode()}; }

// An extern-like class at file scope becomes static: 378 for a kept block copy, else 379.
Rule made_static(const Facts &f, unsigned acts)
{
    if (!strict_or_verbose())
        return {acts | A_STATIC};
    int m = (f.old.flags & SY_KEPT) ? E_OUT_SCOPE_EXTERN_REDECL_STAT : E_EXTERN_PRIOR_REDECL_STATIC;
    return {acts | A_STATIC, m};
}

Rule objects_other_level(const Facts &f)
{
    // The old entry is a mere declaration, so an extern of another type hides it without a
    // conflict here; the search for the linked declaration in dcl_redeclare can still report the
    // mismatch.
    bool neither = !(f.old.flags & (SY_DEFINED | SY_TENTATIVE));
    auto as_extern = [&]() -> Rule {
        if (f.k != SC_EXTERN)
            return {A_SHADOW};
        if (f.e != 0 || neither)
            return {A_SHADOW | A_EXTERN};
        return {A_CONFLICT};
    };
    if (f.c == SC_STATIC)
        return f.k == SC_EXTERN && f.old.level == 0 ? as_extern() : Rule{A_SHADOW};
    if (extern_like(f.c))
        return as_extern();
    if (hides_parameter(f))
        return hide_parameter();
    return {A_SHADOW | (f.k == SC_EXTERN ? A_EXTERN : 0u)};
}

Rule objects_file_scope(const Facts &f)
{
    if (f.e == 0 || f.defined)
        return {A_CONFLICT};
    if (f.c == SC_TYPEDEF || f.k == SC_TYPEDEF) {
        // A repeated typedef is kept, with a message, only for e above 0; a type that is merely
        // tolerated (e below 0) is a conflict.
        if (f.c == f.k && f.e > 0)
            return {A_KEEP, E_TYPEDEF_REDECLARED};
        return {A_CONFLICT};
    }
    // The old class wins: after "static int x;" a plain "int x;" draws the message and the symbol
    // stays static.
    if (f.c == SC_STATIC && f.k == SC_NONE)
        return {A_KEEP | A_EXTERN, E_ID_REDECL_ANSI_REQS_STATIC};
    // After "extern int x;" a "static int x;" turns the kept symbol static, but once x is defined
    // the same line falls through to the conflict at the end.
    if (extern_like(f.c) && f.k == SC_STATIC && !(f.old.flags & SY_DEFINED))
        return made_static(f, A_KEEP | A_EXTERN);
    if ((extern_like(f.c) && extern_like(f.k)) ||
        (f.c == SC_STATIC && (f.k == SC_EXTERN || f.k == SC_STATIC)))
        return {A_KEEP | A_EXTERN};
    return {A_CONFLICT};
}

Rule objects_block(const Facts &f)
{
    if (!extern_like(f.c))
        return {A_CONFLICT};
    // Auto, static and typedef are errors even when the types are equal, each with its own
    // message, and A_SHADOW still gives the name a new entry.
    switch (f.k) {
    case SC_AUTO: return {A_SHADOW, E_AUTO_REDECLARES_EXTERNAL, true};
    case SC_STATIC: return {A_SHADOW, E_STATIC_REDECLARES_EXTERN, true};
    case SC_TYPEDEF: return {A_SHADOW, E_TYPEDEF_REDCLS_EXTERN, true};
    case SC_EXTERN:
        if (f.e != 0 && !f.defined)
            return {A_KEEP | A_EXTERN};
        return {A_CONFLICT};
    default: return {A_CONFLICT};
    }
}

Rule functions_file_scope(const Facts &f)
{
    // A difference of -2 is normally worth a warning, but against a definition with a hidden type
    // it becomes a conflict.
    bool hidden_definition = (f.old.flags & SY_DEFINED) && ty_hashidden(f.old.type);
    if (f.e == 0 || (f.e == -2 && hidden_definition) || f.defined)
        return {A_CONFLICT};
    switch (f.c) {
    case SC_STATIC:
        if (extern_like(f.k)) {
            if (f.old.flags & SY_KEPT)
                return {A_SHADOW, E_ID_REDECL_ANSI_REQS_STATIC};
            return {A_KEEP | A_COMPOSITE};
        }
        return f.k == SC_STATIC ? Rule{A_KEEP | A_COMPOSITE} : Rule{A_CONFLICT};
    case SC_ASM:
        if (extern_like(f.k) && !f.defining)
            return {A_KEEP | A_COMPOSITE};
        return {A_CONFLICT};
    case SC_NONE:
    case SC_EXTERN:
        if (extern_like(f.k))
            return {A_KEEP | A_COMPOSITE};
        if (f.k == SC_STATIC) {
            // "extern int f();" may be followed by the definition "static int f() {}", which makes
            // the symbol static; a static declaration without a body is a conflict.
            if (f.funcdef && !(f.old.flags & SY_DEFINED))
                return made_static(f, A_KEEP | A_COMPOSITE);
            return {A_CONFLICT};
        }
        if (f.k == SC_ASM) {
            if (f.old.flags & SY_DEFINED)
                return {A_CONFLICT};
            return {A_SHADOW | (f.e >= 0 ? A_COMPOSITE : 0u)};
        }
        return {A_CONFLICT};
    default:
        return {A_CONFLICT};
    }
}

Rule functions_block(const Facts &f)
{
    if (f.e != 0 && (f.k == f.c || (f.c == SC_EXTERN && f.k == SC_NONE)))
        return {A_KEEP | A_COMPOSITE};
    if (f.c == SC_EXTERN && f.k == SC_STATIC)
        return {A_SHADOW, f.e != 0 ? E_INCONSISTENT_STOR_CLASS_FUNC : E_STATIC_REDECLARES_EXTERN};
    return {A_CONFLICT};
}

Rule functions_other_level(const Facts &f)
{
    unsigned composite = f.e != 0 ? A_COMPOSITE : 0u;
    if (f.old.level == 0) {
        if (f.old.flags & SY_KEPT)
            return {A_SHADOW | A_EXTERN | composite};
        if (f.c == SC_ASM) {
            if (f.e == 0)
                return {A_CONFLICT};
            if (f.k == SC_STATIC)
                return {A_SHADOW | A_COMPOSITE, E_INCONSISTENT_STOR_CLASS_FUNC, true};
            return {A_SHADOW | A_COMPOSITE};
        }
        if (!extern_like(f.c) && f.c != SC_STATIC)
            return {A_SHADOW | A_EXTERN};
        if (f.e == 0)
            return {A_CONFLICT};
        if (f.k == SC_STATIC && f.c != SC_STATIC)
            return {A_SHADOW | A_COMPOSITE | A_EXTERN, E_INCONSISTENT_STOR_CLASS_FUNC};
        if (verbose && is_function(f.old.type) && ty_hasproto(f.old.type) && !ty_hasproto(f.t))
            return {A_SHADOW | A_COMPOSITE | A_EXTERN, E_OLD_STYLE_DECL_HIDES_PROTO};
        return {A_SHADOW | A_COMPOSITE | A_EXTERN};
    }
    if (hides_parameter(f))
        return hide_parameter();
    if (f.e != 0) {
        if ((f.k == SC_STATIC) != (f.c == SC_STATIC))
            return {A_SHADOW | A_COMPOSITE, E_INCONSISTENT_STOR_CLASS_FUNC};
        return {A_SHADOW | A_COMPOSITE};
    }
    if (f.c == SC_EXTERN || is_function(f.old.type))
        return {A_CONFLICT};
    return {A_SHADOW | A_EXTERN};
}

std::string class_text(Type t, int k)
{
    std::string text = ty_print_s(t);
    return k == SC_STATIC ? "static " + text : text;
}

// The arguments must match each message's format: the redeclared and redefined messages take the
// name, both types and the old place, the hidden parameter takes the name and two types, the rest
// just the name. A message with other arguments needs its own case.
void report(const Rule &r, const Symbol &old, Type t, int k, bool redefined)
{
    const char *file = old.file ? old.file : "";
    switch (r.msg) {
    case E_IDENTIFIER_REDECLARED:
    case E_IDENTIFIER_REDEFINED: {
        // The new class is shown only for a conflict that is not a redefinition, where "static
        // int" against "int" may be the whole difference.
        std::string current = class_text(t, r.error && !redefined ? k : SC_NONE);
        std::string previous = ty_print_s(old.type);
        if (r.error)
            ac_uerr(r.msg, 0, old.name, current.c_str(), previous.c_str(), file, old.line);
        else
            ac_werr(r.msg, 0, old.name, current.c_str(), previous.c_str(), file, old.line);
        return;
    }
    case E_DECLARATION_HIDES_PARAMETER: {
        std::string declared = ty_print_s(t);
        std::string param = ty_print_s(old.type);
        if (r.error)
            ac_uerr(r.msg, 0, old.name, declared.c_str(), param.c_str());
        else
            ac_werr(r.msg, 0, old.name, declared.c_str(), param.c_str());
        return;
    }
    default:
        if (r.error)
            ac_uerr(r.msg, 0, old.name);
        else
            ac_werr(r.msg, 0, old.name);
    }
}
}

// Picks a rule by kind and level, lets the linked outer declaration add a message, settles and
// reports the final message, then fills the result and updates a kept symbol's class.
Redeclaration dcl_redeclare(int old, Type t, int k, int level, bool defining, bool funcdef)
{
    const Symbol &o = sy_entry(old);
    Facts f{o, t, o.sclass, k, ty_eqtype(t, o.type), level, defining, funcdef,
            (o.flags & SY_DEFINED) && defining};
    bool same_level = o.level == level;
    Rule r;
    // The kind comes from the new type alone, so an old object redeclared as a function goes by
    // the function rules.
    if (is_function(t))
        r = !same_level ? functions_other_level(f) : level == 0 ? functions_file_scope(f) : functions_block(f);
    else
        r = !same_level ? objects_other_level(f) : level == 0 ? objects_file_scope(f) : objects_block(f);

    Redeclaration d;
    if (r.acts & A_EXTERN) {
        if (int x = sy_chkfunext(old)) {
            const Symbol &ext = sy_entry(x);
            int eq = ty_eqtype(ext.type, t);
            // A compatible find is linked through outer. A result of -2 links and also warns,
            // while 0 leaves outer at 0 and is an error. A message the rule already chose is kept.
            if (eq != 0) {
                d.outer = x;
                d.outer_defined = (ext.flags & SY_DEFINED) != 0;
            }
            if ((eq == 0 || eq == -2) && !r.msg)
                r = {r.acts,
                     ext.sclass == SC_STATIC ? E_INCONSISTENT_REDECL_STATIC : E_INCONSISTENT_REDECL_EXTERN,
                     eq == 0};
        }
    }
    // A conflict overrides any message found so far, including one from the extern search.
    // Otherwise a negative e with no message yet becomes a warning: e of -1 with a plain A_KEEP
    // gives E_IDENTIFIER_REDECLARED.
    if (r.acts & A_CONFLICT)
        r = {r.acts, f.defined ? E_IDENTIFIER_REDEFINED : E_IDENTIFIER_REDECLARED, true};
    else if (!r.msg && f.e < 0)
        r = {r.acts, E_IDENTIFIER_REDECLARED, false};
    if (r.msg)
        report(r, sy_entry(old), t, k, f.defined);

    Symbol &s = sy_entry(old);
    d.type = t;
    // A kept symbol merges types even when its rule lacks A_COMPOSITE: "int a[];" then "int a[3];"
    // gives the array of 3. Across levels ty_mkhidden builds the type instead, with the old type
    // as its first argument.
    if ((r.acts & A_COMPOSITE) || ((r.acts & A_KEEP) && f.e != 0))
        d.type = same_level ? ty_mkcomposite(t, s.type) : ty_mkhidden(s.type, t);
    // Only the class is written to the symbol here; the merged type goes back to the caller in
    // d.type.
    if (r.acts & A_KEEP) {
        d.sym = old;
        if (r.acts & A_STATIC)
            sy_entry(old).sclass = SC_STATIC;
        return d;
    }
    d.hide = old;
    d.file_entry = (r.acts & A_CONFLICT) && funcdef && s.level == 0;
    return d;
}
