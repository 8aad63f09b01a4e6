// Type classes and the two conversion rules that lint shares with the compiler.
#pragma once
#include <cstdint>

#include "types.h"

extern int char_is_signed;  // plain char is signed

// Classes read from the type word, inline: the tree builders ask on every node.
inline bool ty_isintegral(Type t) { return ty_word(t) & (TS_MASK | TF_ENUM); }
inline bool ty_isarith(Type t) { return ty_word(t) & (TS_MASK | TF_ENUM | TF_FLOAT); }
inline bool ty_isscalar(Type t) { return ty_word(t) & (TS_MASK | TF_ENUM | TF_FLOAT | TF_PTR); }
inline bool ty_isptr(Type t) { return ty_word(t) & TF_PTR; }
inline bool ty_issu(Type t) { return ty_word(t) & (TF_STRUCT | TF_UNION); }  // struct or union
inline bool ty_isvoid(Type t) { return ty_kind(t) == TY_VOID; }
inline bool ty_isfloat(Type t) { return ty_word(t) & TF_FLOAT; }
inline bool ty_isfunc(Type t) { return ty_word(t) & TF_FUNC; }
inline bool ty_isary(Type t) { return ty_word(t) & TF_ARY; }
// pointed-to type of a pointer, element type of an array
inline Type ty_target(Type t) { return ty_word(t, tw::target); }
Type ty_plain(Type t);   // T without its top-level qualifiers

// VALUE cut to the width of T, sign- or zero-extended by its kind.
std::int64_t tr_truncate(std::int64_t value, Type t);
// 1 when a pointer of type SOURCE may be assigned to one of type TARGET.
int tr_ptr_assignable(Type target, Type source);
