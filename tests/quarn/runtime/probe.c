/* Calls the run-time routines over a table of edge operands and compares their results with C's
   own operators and casts. probe_call, in assembly below, fills the x87 stack, gives %ebx, %esi,
   %edi and %ebp known values, makes the call and saves what the routine leaves behind.
   Usage: probe ROUTINE; prints each mismatch and a count, exits 1 on a mismatch. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Under stdcall the routine itself removes its arguments from the stack, which is why esp_delta
   must be 0 even after four pushes. */
#define STDCALL __attribute__((stdcall))
extern uint64_t STDCALL __mul64(uint64_t, uint64_t);
extern int64_t STDCALL __div64(int64_t, int64_t);
extern int64_t STDCALL __rem64(int64_t, int64_t);
extern uint64_t STDCALL __udiv64(uint64_t, uint64_t);
extern uint64_t STDCALL __urem64(uint64_t, uint64_t);
/* These take their operand in st(0), which no C prototype expresses, so they are reached through
   probe_call alone. */
extern void __xtol(void), __xtoll(void), __xtoul(void), __xtoull(void);

/* An x87 extended value has 10 significant bytes, while struct probe stores each in a 12-byte
   slot. */
enum { X87 = 8, X87_BYTES = 10 };

/* The assembly addresses these fields by fixed byte offsets, so any change of order or size must
   be carried into probe_call and the assertions below. */
struct probe {
    void (*routine)(void);
    uint32_t args[4];      /* pushed last to first when nargs is 4 */
    /* Tested just for zero: any other value pushes all four words. */
    uint32_t nargs;
    uint32_t sentinel[4];  /* %ebx, %esi, %edi, %ebp at the call */
    unsigned char load[X87][12]; /* load[0] ends in st(0) */
    uint32_t regs[6];      /* %eax, %edx, %ebx, %esi, %edi, %ebp after it */
    /* %esp after the call minus %esp before the arguments were pushed. */
    int32_t esp_delta;
    uint32_t cw;           /* the control word the call starts with */
    unsigned char fpu[108]; /* fnsave after the call */
};
/* A wrong offset stops the build here instead of corrupting a run. The sums assume 4-byte
   pointers: load starts at 4 + 16 + 4 + 16 = 40, and regs at 40 + 8 * 12 = 136. */
_Static_assert(offsetof(struct probe, nargs) == 20, "probe_call offsets");
_Static_assert(offsetof(struct probe, load) == 40, "probe_call offsets");
_Static_assert(offsetof(struct probe, regs) == 136, "probe_call offsets");
_Static_assert(offsetof(struct probe, cw) == 164, "probe_call offsets");
_Static_assert(offsetof(struct probe, fpu) == 168, "probe_call offsets");

/* After the call no register can be relied on, so the assembly finds the probe and the old stack
   pointer at these fixed addresses. Only one probe can therefore be in progress at a time. */
struct probe *probe_p;
uint32_t probe_esp;
void probe_call(struct probe *);

/* The argument is at 20(%esp) because four saved registers and the return address lie below it.
   The values load from load[7] down to load[0], so load[0] ends on top. %eax and %edx get a
   marker, so a result the routine never set shows up. %esp is put back from probe_esp before the
   pops, so that a routine that unbalances the stack can still be reported. fnsave also resets the
   x87 unit, so the C code resumes with an empty register stack. */
__asm__(
    "\t.text\n"
    "probe_call:\n"
    "\tpushl\t%ebp\n\tpushl\t%ebx\n\tpushl\t%esi\n\tpushl\t%edi\n"
    "\tmovl\t20(%esp),%eax\n"
    "\tmovl\t%eax,probe_p\n"
    "\tfninit\n"
    "\tfldcw\t164(%eax)\n"
    "\tfldt\t124(%eax)\n\tfldt\t112(%eax)\n\tfldt\t100(%eax)\n\tfldt\t88(%eax)\n"
    "\tfldt\t76(%eax)\n\tfldt\t64(%eax)\n\tfldt\t52(%eax)\n\tfldt\t40(%eax)\n"
    "\tmovl\t%esp,probe_esp\n"
    "\tcmpl\t$0,20(%eax)\n"
    "\tje\t1f\n"
    "\tpushl\t16(%eax)\n\tpushl\t12(%eax)\n\tpushl\t8(%eax)\n\tpushl\t4(%eax)\n"
    "1:\tmovl\t0(%eax),%ecx\n"
    "\tmovl\t24(%eax),%ebx\n\tmovl\t28(%eax),%esi\n\tmovl\t32(%eax),%edi\n\tmovl\t36(%eax),%ebp\n"
    "\tmovl\t$0xdeadbeef,%eax\n\tmovl\t$0xdeadbeef,%edx\n"
    "\tcall\t*%ecx\n"
    "\tmovl\t%esp,%ecx\n"
    "\tsubl\tprobe_esp,%ecx\n"
    "\tmovl\tprobe_esp,%esp\n"
    "\tpushl\t%ecx\n"
    "\tmovl\tprobe_p,%ecx\n"
    "\tmovl\t%eax,136(%ecx)\n\tmovl\t%edx,140(%ecx)\n\tmovl\t%ebx,144(%ecx)\n"
    "\tmovl\t%esi,148(%ecx)\n\tmovl\t%edi,152(%ecx)\n\tmovl\t%ebp,156(%ecx)\n"
    "\tpopl\t160(%ecx)\n"
    "\tfnsave\t168(%ecx)\n"
    "\tpopl\t%edi\n\tpopl\t%esi\n\tpopl\t%ebx\n\tpopl\t%ebp\n"
    "\tret\n");

/* Four different values, so that swapped registers are noticed as well as overwritten ones. */
static const uint32_t sentinels[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
static const long double others[X87 - 1] = {1.5L, -2.25L, 3e100L, -4e-200L, 5.0L, 0.0L, 7.125L};
static int failures, cases;

static void fail(const char *what, const char *operands)
{
    /* Prints the first 20 failures but counts them all, so the total and exit status stay right. */
    if (++failures <= 20)
        printf("%s: %s\n", operands, what);
}

/* Fills P's x87 values: FIRST in st(0), the seven others below it. */
static void prepare(struct probe *p, void (*routine)(void), long double first)
{
    /* Clearing leaves nargs at 0, which suits the x87 routines; one_int64 must set its arguments
       after this call. */
    memset(p, 0, sizeof *p);
    p->routine = routine;
    memcpy(p->sentinel, sentinels, sizeof sentinels);
    /* The rounding bits are clear, meaning round to nearest, whereas a C cast truncates. A routine
       that switches the mode has to switch it back, which check_state tests. */
    p->cw = 0x037f;
    memcpy(p->load[0], &first, X87_BYTES);
    for (int i = 1; i < X87; i++)
        memcpy(p->load[i], &others[i - 1], X87_BYTES);
}

/* What a call leaves: only %eax, %ecx, %edx changed, %esp back, the control word kept, no
   stack fault, and POPPED values gone from the x87 stack with the rest in place. */
static void check_state(const struct probe *p, int popped, const char *operands)
{
    uint16_t cw, sw, tw;
    /* In the 32-bit fnsave image the control, status and tag words are at 0, 4 and 8, and the
       registers start at 28. */
    memcpy(&cw, p->fpu, 2);
    memcpy(&sw, p->fpu + 4, 2);
    memcpy(&tw, p->fpu + 8, 2);
    /* Skips %eax and %edx, which carry results. */
    if (memcmp(p->regs + 2, sentinels, sizeof sentinels) != 0)
        fail("%ebx, %esi, %edi or %ebp changed", operands);
    if (p->esp_delta != 0)
        fail("%esp not restored", operands);
    if (cw != p->cw)
        fail("control word not restored", operands);
    /* Bit 0 flags an invalid operation and bit 6 a stack fault. Both are sticky, so a fault midway
       through the routine still shows. */
    if (sw & 0x41)
        fail("invalid operation or stack fault", operands);
    /* Eight loads after fninit bring the top-of-stack field round to 0, and each pop adds one, so
       the field equals the number of values popped. */
    int top = (sw >> 11) & 7;
    if (top != popped)
        fail("x87 stack depth changed wrongly", operands);
    for (int reg = 0; reg < X87; reg++) {
        /* Tag 3 marks an empty register. Tags go by physical register, and load[0] sits in
           register 0, so one pop must empty register 0 and no other. */
        int empty = ((tw >> (2 * reg)) & 3) == 3;
        if (empty != (reg < popped))
            fail("x87 register emptied or filled wrongly", operands);
    }
    /* The saved registers are in stack order, st(0) first, so after one pop st(0) must match
       load[1]. */
    for (int i = 0; i + popped < X87; i++)
        if (memcmp(p->fpu + 28 + 10 * i, p->load[i + popped], X87_BYTES) != 0)
            fail("x87 value below the operand changed", operands);
}

/* 64-bit routines. */
struct int64_routine {
    const char *name;
    void (*entry)(void);
    int is_signed, divides;
    uint64_t (*direct)(uint64_t, uint64_t); /* through the stdcall declaration */
    uint64_t (*c)(uint64_t, uint64_t);       /* C's own operator */
};

/* Wraps a routine so that all five share one unsigned signature: the operands are cast to its own
   type and the result back. This goes through an ordinary stdcall call, so the declared convention
   is tested as well as the raw entry. */
#define DIRECT(name, type) \
    static uint64_t direct##name(uint64_t a, uint64_t b) { return (uint64_t)name((type)a, (type)b); }
DIRECT(__mul64, uint64_t)
DIRECT(__div64, int64_t)
DIRECT(__rem64, int64_t)
DIRECT(__udiv64, uint64_t)
DIRECT(__urem64, uint64_t)
static uint64_t c_mul(uint64_t a, uint64_t b) { return a * b; }
/* The casts select signed division, so the bits of -7 over 2 give the bits of -3. */
static uint64_t c_div(uint64_t a, uint64_t b) { return (uint64_t)((int64_t)a / (int64_t)b); }
static uint64_t c_rem(uint64_t a, uint64_t b) { return (uint64_t)((int64_t)a % (int64_t)b); }
static uint64_t c_udiv(uint64_t a, uint64_t b) { return a / b; }
static uint64_t c_urem(uint64_t a, uint64_t b) { return a % b; }

/* The entry pointers are cast to a plain type just to hold the address; probe_call pushes the
   arguments itself. */
static const struct int64_routine int64_routines[] = {
    {"__mul64", (void (*)(void))__mul64, 1, 0, direct__mul64, c_mul},
    {"__div64", (void (*)(void))__div64, 1, 1, direct__div64, c_div},
    {"__rem64", (void (*)(void))__rem64, 1, 1, direct__rem64, c_rem},
    {"__udiv64", (void (*)(void))__udiv64, 0, 1, direct__udiv64, c_udiv},
    {"__urem64", (void (*)(void))__urem64, 0, 1, direct__urem64, c_urem},
};

/* The values crowd around the 32-bit and 64-bit boundaries, where carries, borrows and signs pass
   between the two halves. */
static const uint64_t int64_edges[] = {
    0, 1, UINT64_MAX /* -1 */, 2, 3, 7, 10, UINT64_MAX - 6 /* -7 */,
    INT32_MAX, (uint64_t)INT32_MIN, 1ULL << 31, (1ULL << 32) - 1, 1ULL << 32, (1ULL << 32) + 1,
    -(1ULL << 32), 0x123456789abcdefULL, 0xfedcba9876543210ULL, 0x00000001ffffffffULL,
    (uint64_t)INT64_MAX, 1ULL << 63 /* INT64_MIN */, (1ULL << 63) + 1, UINT64_MAX - 1,
};

static void one_int64(const struct int64_routine *r, uint64_t a, uint64_t b)
{
    /* Leaves out division by zero and, for signed routines, INT64_MIN by -1, whose quotient does
       not fit. C defines neither, so there is no result to compare with. */
    if (r->divides && (b == 0 || (r->is_signed && a == 1ULL << 63 && b == UINT64_MAX)))
        return;
    char operands[80];
    snprintf(operands, sizeof operands, "%s(%#llx, %#llx)", r->name, (unsigned long long)a,
             (unsigned long long)b);
    uint64_t want = r->c(a, b);
    struct probe p;
    /* The 42.0 is not an operand; it fills st(0) so that check_state can see that integer routines
       leave it alone. */
    prepare(&p, r->entry, 42.0L);
    p.nargs = 4;
    /* Low word first, the order in which a 64-bit argument lies in memory. */
    p.args[0] = (uint32_t)a;
    p.args[1] = (uint32_t)(a >> 32);
    p.args[2] = (uint32_t)b;
    p.args[3] = (uint32_t)(b >> 32);
    probe_call(&p);
    cases++;
    /* A 64-bit result comes back with its high half in %edx and its low half in %eax. */
    uint64_t got = (uint64_t)p.regs[1] << 32 | p.regs[0];
    if (got != want || r->direct(a, b) != want) {
        char what[80];
        snprintf(what, sizeof what, "%#llx, C gives %#llx", (unsigned long long)got,
                 (unsigned long long)want);
        fail(what, operands);
    }
    check_state(&p, 0, operands);
}

/* Operands of every width, so that each division path is taken often. */
static uint64_t next_operand(uint64_t *state)
{
    /* The state must not be zero, since shifts and xors would keep it zero for good. */
    uint64_t x = *state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    *state = x;
    /* The shift of 0 to 63 bits varies the width of the operand, while the stored state keeps all
       its bits. */
    return x >> (x % 64);
}

static void run_int64(const struct int64_routine *r)
{
    size_t n = sizeof int64_edges / sizeof int64_edges[0];
    for (size_t i = 0; i < n; i++)
        for (size_t j = 0; j < n; j++)
            one_int64(r, int64_edges[i], int64_edges[j]);
    /* A fixed seed gives the same operands in every run, so a failure can be repeated. */
    uint64_t state = 88172645463325252ULL;
    for (int k = 0; k < 20000; k++) {
        /* Drawn in its own statement, because C leaves the order of evaluating two arguments open
           and a and b could change places. */
        uint64_t a = next_operand(&state);
        one_int64(r, a, next_operand(&state));
    }
}

/* x87 conversions: the operand range over which C's cast is defined, bounds excluded. */
struct x87_routine {
    const char *name;
    void (*entry)(void);
    /* Both bounds are exclusive. For __xtol, -2^31 - 0.5 is allowed since it truncates to -2^31,
       while 2^31 itself is not. */
    long double below, above;
    int wide;
    uint64_t (*c)(long double);
};

/* Passing through uint32_t clears the upper half: -1 becomes 0xffffffff, to match a result read
   from %eax alone. */
static uint64_t c_int(long double v) { return (uint32_t)(int32_t)v; }
static uint64_t c_uint(long double v) { return (uint32_t)v; }
static uint64_t c_llong(long double v) { return (uint64_t)(int64_t)v; }
static uint64_t c_ullong(long double v) { return (uint64_t)v; }

#define TWO_31 2147483648.0L
#define TWO_32 4294967296.0L
#define TWO_63 9223372036854775808.0L
#define TWO_64 18446744073709551616.0L
static const struct x87_routine x87_routines[] = {
    {"__xtol", __xtol, -TWO_31 - 1, TWO_31, 0, c_int},
    {"__xtoul", __xtoul, -1, TWO_32, 0, c_uint},
    {"__xtoll", __xtoll, -TWO_63 - 1, TWO_63, 1, c_llong},
    {"__xtoull", __xtoull, -1, TWO_64, 1, c_ullong},
};

/* One list serves all the routines; run_x87 skips the values outside each one's range. */
static const long double x87_edges[] = {
    0.0L, -0.0L, 1.0L, -1.0L, 0.5L, -0.5L, 1.5L, -1.5L, 2.5L, 0.999L, -0.999L, 1e10L + 0.75L,
    TWO_31 - 0.5L, -(TWO_31 - 0.5L), TWO_31 - 1, -TWO_31, -TWO_31 - 0.5L, TWO_31, TWO_31 + 0.5L,
    TWO_32 - 1, TWO_32 - 0.5L, TWO_32, TWO_32 + 1, -TWO_32 - 1,
    TWO_63 - 1, TWO_63 - 0.5L, -TWO_63, -TWO_63 + 0.5L, TWO_63, TWO_63 + 1, TWO_63 + 2048,
    TWO_64 - 1, TWO_64 - 2048,
};

static void run_x87(const struct x87_routine *r)
{
    for (size_t i = 0; i < sizeof x87_edges / sizeof x87_edges[0]; i++) {
        long double v = x87_edges[i];
        if (!(v > r->below && v < r->above))
            continue;
        char operands[80];
        snprintf(operands, sizeof operands, "%s(%.3Lf)", r->name, v);
        struct probe p;
        prepare(&p, r->entry, v);
        probe_call(&p);
        cases++;
        /* For a 32-bit routine %edx is ignored, as it may hold anything. */
        uint64_t got = r->wide ? (uint64_t)p.regs[1] << 32 | p.regs[0] : p.regs[0];
        uint64_t want = r->c(v);
        if (got != want) {
            char what[80];
            snprintf(what, sizeof what, "%#llx, C gives %#llx", (unsigned long long)got,
                     (unsigned long long)want);
            fail(what, operands);
        }
        /* The conversion must consume its operand, hence one value popped. */
        check_state(&p, 1, operands);
    }
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    /* A name found in neither table runs no cases. */
    for (size_t i = 0; i < sizeof int64_routines / sizeof int64_routines[0]; i++)
        if (strcmp(argv[1], int64_routines[i].name) == 0)
            run_int64(&int64_routines[i]);
    for (size_t i = 0; i < sizeof x87_routines / sizeof x87_routines[0]; i++)
        if (strcmp(argv[1], x87_routines[i].name) == 0)
            run_x87(&x87_routines[i]);
    printf("%d cases, %d failures\n", cases, failures);
    /* A run without cases also exits 1, so a misspelt routine name cannot pass. */
    return failures || cases == 0;
}
