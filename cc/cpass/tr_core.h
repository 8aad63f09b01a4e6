// Type classes and the two conversion rules that lint shares with the compiler.
#pragma once
#include <cstdint>

#include "types.h"

extern int char_is_signed;  // plain char is signed

bool ty_isintegral(Type t);
bool ty_isarith(Type t);
bool ty_isscalar(Type t);
bool ty_isptr(Type t);
bool ty_issu(Type t);  // struct or union
bool ty_isvoid(Type t);
bool ty_isfloat(Type t);
bool ty_isfunc(Type t);
bool ty_isary(Type t);
Type ty_target(Type t);  // pointed-to type of a pointer, element type of an array
Type ty_plain(Type t);   // T without its top-level qualifiers

// VALUE cut to the width of T, sign- or zero-extended by its kind.
std::int64_t tr_truncate(std::int64_t value, Type t);
// 1 when a pointer of type SOURCE may be assigned to one of type TARGET.
int tr_ptr_assignable(Type target, Type source);
