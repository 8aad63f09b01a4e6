// Pass-2 action numbers of code records (the low 6 bits of the action byte).
#pragma once

enum action : unsigned {
    ACT_NONE = 0,         // the bits as they are
    ACT_DESC_SYM = 1,     // old debugging directives under -T: the described symbol
    ACT_DESC_VAL = 2,     // ... its value
    ACT_GOT = 3,
    ACT_PLT = 4,
    ACT_GOTOFF = 5,
    ACT_DESC_SCL = 6,     // ... its storage class
    ACT_DESC_END = 7,     // ... end of the description
    ACT_ZERO = 8,         // the value as a count of zero bytes
    ACT_ABS8 = 10,
    ACT_PC8 = 11,
    ACT_CJMP = 12,
    ACT_UJMP = 13,
    ACT_LOOP = 14,
    ACT_16 = 15,
    ACT_PC32 = 16,
    ACT_BITS8 = 17,       // bit field in an 8-bit unit; the record's bits are the field width
    ACT_BITS16 = 18,      // ... in a 16-bit unit
    ACT_BITS_FLUSH = 19,  // emits the pending unit (value: its width); bits: the padding
    ACT_SEG = 20,         // <s>
    ACT_32 = 21,
    ACT_OFFSET = 22,      // <o>
    ACT_STAB_END = 23,    // value: the string's offset (negative: in xstrtab) or 0
    ACT_STAB_VAL = 24,
    ACT_STAB_FIXVAL = 25,
    ACT_STAB_TYPE = 26,
    ACT_STAB_OTHER = 27,
    ACT_STAB_DESC = 28,
    ACT_PAD = 29,         // value: the padding record in the section's jump list
    ACT_STAB_VALDIFF = 30,
    ACT_REL = 31,
    ACT_DEFERRED = 0x40   // the record holds an expression tree
};

inline unsigned deferred_flag(bool deferred) { return deferred ? unsigned{ACT_DEFERRED} : 0u; }
