// Declarations: specifiers, declarator chains, types, and the declared symbols.
#pragma once
#include <cstdint>

#include "types.h"

struct ND1;

// Contexts of the declaration state.
enum Dcl_context : int {
    DS_NORMAL = 0, DS_STRUCT = 1, DS_UNION = 2, DS_PROTO = 3, DS_OLDPARAM = 5, DS_TYPENAME = 6
};
// Contexts of dcl_norm.
enum Dcl_norm_context : int { DN_DECL = 0, DN_FUNCDEF = 1, DN_TYPENAME = 2, DN_INIT = 3 };

void dcl_start();
void dcl_tycl(int value);         // a storage class (19-24) or type specifier (1-18)
// A typedef name among the specifiers: true when it is taken as a type, false when it is the
// name to declare.
bool dcl_type(int sym, int line = 0);
void dcl_e_ds();
void dcl_topnull();
bool dcl_oktype();                // the lexer may read a typedef name as a type here
void dcl_set_type();
void dcl_clr_type();
bool dcl_in_members();            // reading the members of a struct or union

// Declarator chains: node indexes, 0 none; a chain lists its constructors from the base type
// towards the name.
void dcl_s_dcor();
// The declared name, at LINE (negative: from a macro expansion); returns an empty chain (0).
int dcl_dcor(const char *name, int line = 0);
// Grouping parentheses of a declarator: the state is kept, the name declared inside taken out.
void dcl_lp();
void dcl_rp();
void dcl_s_ptrtsl();
int dcl_ptrto();                  // one "*" with the qualifiers read since dcl_s_ptrtsl
int dcl_ofptr(int pointers, int inner);
int dcl_arrof(int chain, ND1 *bound);  // bound null: none given
void dcl_f_lp();
void dcl_f_rp();
int dcl_func(int chain, int params);   // params: a parameter chain from dcl_plist, 0 for ()
int dcl_param(int chain);              // a prototype parameter declared with CHAIN
int dcl_vparam();                      // "..."
int dcl_ident(const char *name);       // an identifier-list entry
int dcl_plist(int list, int item);
void dcl_norm(int chain, int context);
void dcl_s_absdcl();
Type dcl_e_absdcl(int chain);

// Struct, union and enum specifiers. NAME null: an anonymous tag; BODY: a body follows.
void dcl_tag(const char *name, bool body, int line = 0);
void dcl_s_soru();
int dcl_mbr(int chain, bool field, ND1 *width);  // a member node (CHAIN applies to the base type)
int dcl_mlist(int list, int items);
void dcl_nosusemi();
void dcl_e_soru(int list);
void dcl_s_enu(const char *name, bool body, int line = 0);
int dcl_menu(const char *name, bool has_value, int line = 0);  // an enumerator node
void dcl_eexpr(int node, ND1 *value);
int dcl_elist(int list, int item);
void dcl_noenumcomma();
void dcl_e_enu(int list);
// End of the specifiers: ALONE when no declarator follows.
void dcl_chkend(int alone);

// Declares NAME with type T in CONTEXT (Dcl_norm_context) and class K at the current level,
// its type given through the typedef TYPEDEF_SYM (0: none); returns the symbol that carries the
// declaration.
int dcl_defid(const char *name, Type t, int context, int k, int typedef_sym = 0);

// Function definitions.
void dcl_s_formal();
void dcl_e_formal();
void dcl_s_func();
void dcl_e_func();
int getcurrfun();          // the function being defined, 0 outside
// Browser data: the line of the name of the function definition begun last, once (0: none).
int dcl_definition_line();
// Browser data: the typedef whose name the declaration of SYM used as its type (0: none).
int dcl_typedef_of(int sym);
int dcl_g_arg(int i);      // its parameter symbol I, 0 past the end

// Blocks of a function body, and the state after a syntax error: the declarations being read
// are dropped back to the innermost block (FILE_SCOPE: to file scope, leaving the function).
void dcl_block_start();
void dcl_block_end();
void dcl_recover(bool file_scope);

// Pending tentative definitions at the end of the unit (the symbol table's hook).
void dcl_tentative(int sym);
void dcl_init_hooks();
