/*
 * Holds the rules for cutting a constant to a type's width and for assigning one pointer type to
 * another.
 */
#include "tr_core.h"

Type ty_plain(Type t) { return ty_unqual(t, TQ_MASK); }

std::int64_t tr_truncate(std::int64_t value, Type t)
{
    switch (ty_kind(t)) {
    case TY_CHAR:
        // Depends on char_is_signed: 200 becomes -56 when it is set and stays 200 otherwise.
        return char_is_signed ? static_cast<std::int8_t>(value) : static_cast<std::uint8_t>(value);
    case TY_UCHAR:
        return static_cast<std::uint8_t>(value);
    case TY_SCHAR:
        return static_cast<std::int8_t>(value);
    case TY_SHORT:
    case TY_SSHORT:
        return static_cast<std::int16_t>(value);
    case TY_USHORT:
        return static_cast<std::uint16_t>(value);
    case TY_INT:
    case TY_SINT:
    case TY_LONG:
    case TY_SLONG:
        return static_cast<std::int32_t>(value);
    case TY_UINT:
    case TY_ULONG:
        return static_cast<std::uint32_t>(value);
    default:
        return value;
    }
}

int tr_ptr_assignable(Type target, Type source)
{
    Type t = ty_target(target), s = ty_target(source);
    // The target must carry each qualifier of the source, so char * goes to const char * but not
    // back.
    if (ty_word(s) & TQ_MASK & ~ty_word(t))
        return 0;
    Type pt = ty_plain(t), ps = ty_plain(s);
    if (ty_eqtype(pt, ps))
        return 1;
    // A void pointer pairs with any other except a function pointer.
    return (ty_isvoid(pt) && !ty_isfunc(ps)) || (ty_isvoid(ps) && !ty_isfunc(pt));
}
