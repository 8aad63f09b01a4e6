// The declaration state and declarator nodes shared by the parts of the declaration module
// (specifiers and declarators, tags and members, parameters).
#pragma once
#include <vector>

#include "decl.h"
#include "types.h"

namespace dcl {
// Type specifier numbers (the keyword values).
enum Spec : int {
    S_CHAR = 1, S_CONST, S_DOUBLE, S_ENUM, S_FLOAT, S_INT, S_LONG, S_NOALIAS, S_SHORT, S_SIGNED,
    S_STRUCT, S_UNION, S_UNSIGNED, S_VOID, S_VOLATILE, S_TYPEDEF, S_LLONG, S_RESTRICT
};
constexpr unsigned bit(int n) { return 1u << n; }
constexpr unsigned QUALS = bit(S_CONST) | bit(S_NOALIAS) | bit(S_VOLATILE) | bit(S_RESTRICT);

struct State {
    unsigned specs = 0;
    int sclass = 0;
    int context = DS_NORMAL;
    bool oktype = true;
    Type base = TY_INT;
    Type type = TY_INT;  // base type with its qualifiers (dcl_e_ds)
    int typedef_sym = 0;
    int su_kind = 0;     // struct, union or enum keyword value being read
    const char *name = nullptr;
    unsigned qual_mark = 0;  // specifiers before the qualifiers of a "*"
    int tag_named = 0;       // an outer tag named without a body in these specifiers
    bool enum_named = false; // an enum was named without a body
    bool tag_declared = false;  // the specifiers declared or completed a tag
};
extern State st;
void push(int context);
void pop();

// Declarator nodes.
enum Dop : int { DN_PTR = 1, DN_ARY = 2, DN_FUNC = 4, DN_PARAM = 5, DN_VARARG = 6, DN_MEMBER = 8, DN_ENUM = 9 };
enum Func_kind : int { F_EMPTY, F_PROTO, F_IDENTS };
struct Dnode {
    int op;
    int next;           // the next constructor towards the name; the next entry of a list
    Type quals = 0;     // pointer
    int bound = 0;      // array
    int params = 0;     // function: first parameter node
    int kind = F_EMPTY; // function: Func_kind
    Type type = 0;      // parameter, member
    const char *name = nullptr;
    int sym = 0;        // parameter, member, enumerator
    bool field = false; // member
    int width = 0;      // member
    int sclass = 0;     // parameter
    int typedef_sym = 0; // parameter: the typedef named as its type (browser data)
    int tags = 0;       // function: the tags its parameter list declared (a list of saved tags)
};
extern std::vector<Dnode> nodes;
extern int param_depth;  // parameter lists and old-style parameter declarations being read
// A tag declared in a prototype parameter list: it leaves scope at the list's ")", and a
// definition declares it again for the body.
void dcl_proto_tag(int tag);
int new_node(int op);
int concat(int a, int b);

// Applies CHAIN to the base type; DEFINITION: the outermost function declarator is defined.
Type build_type(int chain, bool definition);
// A declarator of an old-style parameter declaration (NAME null: none).
void dcl_oldparam(const char *name, Type t, int context, int sclass);
// The function definition FSYM begins; PARAMS: its parameter nodes; TAGS: the tags of its list
// (Dnode::tags); OLD_STYLE: an identifier list or none.
void dcl_begin_definition(int fsym, int params, int tags, bool old_style);
void dcl_abandon_definition();
inline bool is_function(Type t) { return ty_word(t) & TF_FUNC; }
inline bool is_array(Type t) { return (ty_word(t) & TF_ARY) && t >= TY_NBASE; }
}
