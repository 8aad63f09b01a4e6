/*
 * Hands out byte offsets for frame places and for arguments from two bit counters, each with a
 * high-water mark, and does arithmetic on such offsets. The frame counter grows downward and
 * yields negative offsets, the argument counter grows upward. off_init starts a region, and the
 * set_next functions move a counter to a given offset, which also resets its high mark. No type is
 * given a register, since tyreg and canbereg answer 0.
 */
#include "regs.h"

#include "err.h"
#include "opst.h"

int regvar = 0;
// Arguments begin above the return address and the saved frame pointer.
int arginit = 64;

void regvar_init() { regvar = 0; }

namespace {
struct Counter {
    unsigned long long current = 0, high = 0;  // bits
};
Counter frame, args;

unsigned long long round_up(unsigned long long v, unsigned long long a) { return a ? (v + a - 1) / a * a : v; }
bool aggregate(Type t) { return (ty_word(t) & (TF_STRUCT | TF_UNION)) != 0; }
bool sized(Type t) { return !(ty_word(t) & TF_FUNC) && ty_kind(t) != TY_VOID; }
constexpr unsigned long_bits = 32;

void reset(Counter &c, unsigned long long bits) { c.current = c.high = bits; }

int check(int region, const char *what)
{
    switch (region) {
    case NAME: case ICON: case PARAM: case TEMP: case AUTO: return region;
    default: ac_cerror("%s", what);
    }
}
}

int next_temp(Type t, unsigned size, unsigned align)
{
    unsigned long long s = size;
    unsigned long long a = align;
    if (sized(t)) {
        if (!aggregate(t) && ty_size(t) > s)
            s = ty_size(t);
        if (ty_align(t) > a)
            a = ty_align(t);
    }
    // The size is added before rounding, because a place is named by its lowest byte: with 8 bits
    // used, 32 bits aligned on 32 give 40, rounded up to 64, so the offset is -8.
    frame.current = round_up(frame.current + s, a);
    if (frame.current > frame.high)
        frame.high = frame.current;
    return -static_cast<int>(frame.current / 8);
}

void set_next_temp(int offset) { reset(frame, static_cast<unsigned long long>(-static_cast<long long>(offset)) * 8); }

int max_temp() { return -static_cast<int>(frame.high / 8); }

int next_arg(Type t, unsigned size)
{
    unsigned long long s = sized(t) && !aggregate(t) ? ty_size(t) : size;
    if (s < long_bits)
        s = long_bits;
    args.current = round_up(args.current, long_bits);
    // Arguments grow upward, so the place is taken before the size is added: from 64 bits a char
    // gets offset 8 and the next argument 12.
    unsigned long long place = args.current;
    args.current += s;
    if (args.current > args.high)
        args.high = args.current;
    return static_cast<int>(place / 8);
}

void set_next_arg(int offset) { reset(args, static_cast<unsigned long long>(offset) * 8); }

void off_init(int region)
{
    switch (region) {
    case PARAM: case NAME: reset(args, static_cast<unsigned long long>(arginit)); break;
    case AUTO: case TEMP: reset(frame, 0); break;
    case ICON: break;
    default: ac_cerror("unknown stack space for off_init()");
    }
}

// The sign is opposite to the offsets the region's own counter returns: positive for the frame,
// negative for arguments.
int off_error(int region)
{
    switch (region) {
    case NAME: case ICON: case PARAM: return -1;
    case TEMP: case AUTO: return 1;
    default: ac_cerror("unknown memory space for off_error()");
    }
}

int off_conv(int region, int offset, Type from, Type to)
{
    check(region, "unknown memory space for off_conv()");
    return ty_size(to) <= ty_size(from) ? offset : off_error(region);
}

int off_incr(int region, int offset, int bits)
{
    check(region, "unknown stack space for off_incr()");
    return bits % 8 == 0 ? offset + bits / 8 : off_error(region);
}

int tyreg(Type) { return 0; }
int canbereg(Type) { return 0; }
