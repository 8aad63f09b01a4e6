#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "instab.h"

TEST(Hash, SignedBytesPlusLastCharacter)
{
    // h = 4h + c, then + 32 * last, modulo 719.
    EXPECT_EQ(ashash("a", 719), (97u + 32u * 97u) % 719u);
    EXPECT_EQ(ashash("ab", 719), ((97u * 4 + 98u) + 32u * 98u) % 719u);
    EXPECT_EQ(ashash("", 719), 0u);
    // Bytes above 127 count as negative; the sum wraps in 32 bits.
    std::uint32_t h = static_cast<std::uint32_t>(-16) * 4 + static_cast<std::uint32_t>(-1);
    h += 32u * static_cast<std::uint32_t>(-1);
    EXPECT_EQ(ashash("\xf0\xff", 719), h % 719u);
    std::uint32_t w = 0;
    for (int i = 0; i < 20; ++i)
        w = w * 4 + 'z';
    EXPECT_EQ(ashash(std::string(20, 'z').c_str(), 1009), (w + 32u * 'z') % 1009u);
}

TEST(Index, LaterOfTwoEqualNamesIsFound)
{
    const instr rows[] = {{"same", 1, 10, 8, 1}, {"other", 1, 11, 8, 2}, {"same", 2, 12, 8, 3}};
    inst_index index(rows, 3);
    ASSERT_NE(index.find("same"), nullptr);
    EXPECT_EQ(index.find("same")->opcode, 3u);
    EXPECT_EQ(index.find("other")->opcode, 2u);
    EXPECT_EQ(index.find("none"), nullptr);
}

TEST(Table, RegistersAndPseudoOps)
{
    struct row {
        const char *name;
        int kind, cls, bits;
        unsigned opcode;
    };
    const row cases[] = {
        {"eax", 13, 188, 0, 0}, {"edi", 7, 189, 0, 7},   {"bx", 7, 170, 0, 3},   {"ah", 10, 175, 0, 4},
        {"al", 10, 176, 0, 0},  {"cl", 10, 177, 0, 1},   {"gs", 11, 174, 0, 5},  {"dr7", 15, 192, 0, 7},
        {"tr3", 15, 193, 0, 3}, {"mm6", 16, 216, 0, 6},  {"st", 51, 20, 0, 0},   {".globl", 12, 64, 0, 0},
        {".jmpbeg", 12, 107, 8, 0xF1}, {".jmpend", 12, 107, 16, 0xFFFF}, {".xstabs", 12, 110, 0, 0},
    };
    for (const row &r : cases) {
        const instr *e = instlookup(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->kind, r.kind) << r.name;
        EXPECT_EQ(e->cls, r.cls) << r.name;
        EXPECT_EQ(e->bits, r.bits) << r.name;
        EXPECT_EQ(e->opcode, r.opcode) << r.name;
    }
    EXPECT_TRUE(is_register(*instlookup("esp")));
    EXPECT_FALSE(is_register(*instlookup(".long")));
    EXPECT_EQ(instlookup("EAX"), nullptr);
    EXPECT_EQ(instab[instab_count].kind, 0);
}

namespace {
struct row {
    const char *name;
    int kind, cls, bits;
    unsigned opcode;
};

void expect_row(const row &r)
{
    const instr *e = instlookup(r.name);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->kind, r.kind) << r.name;
    EXPECT_EQ(e->cls, r.cls) << r.name;
    EXPECT_EQ(e->bits, r.bits) << r.name;
    EXPECT_EQ(e->opcode, r.opcode) << r.name;
}

// Every blank-separated name of NAMES is an entry of class CLS.
void expect_class(int cls, const std::string &names)
{
    std::size_t at = 0;
    while (at < names.size()) {
        std::size_t end = names.find(' ', at);
        if (end == std::string::npos)
            end = names.size();
        std::string name = names.substr(at, end - at);
        const instr *e = instlookup(name.c_str());
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->cls, cls) << name;
        at = end + 1;
    }
}
}

TEST(Table, TellingRowsAndCount)
{
    const row cases[] = {
        {"addl", 14, 53, 16, 0x0100},    {"addlIG", 14, 121, 16, 0x8100}, {"addlIA", 7, 117, 8, 0x05},
        {"movl", 14, 184, 16, 0x8900},   {"movlA", 14, 184, 8, 0xA1},     {"movlIR", 14, 184, 8, 0xB8},
        {"movlC", 14, 184, 24, 0x0F2000}, {"je", 1, 33, 8, 0x74},          {"jmp", 2, 34, 8, 0xE9},
        {"call", 2, 35, 8, 0xE8},        {"jmpIN", 8, 123, 16, 0xFF20},   {"pushlS1", 4, 114, 16, 0x0F80},
        {"fstsw", 2, 18, 24, 0x9BDD38},  {"fadd", 2, 15, 16, 0xD8C0},     {"btlI", 6, 195, 24, 0x0FBA00},
        {"psllwI", 6, 220, 24, 0x0F7100}, {".jmpbeg", 12, 107, 8, 0xF1},   {".jmpend", 12, 107, 16, 0xFFFF},
        {"eax", 13, 188, 0, 0},          {"edi", 7, 189, 0, 7},
    };
    for (const row &r : cases)
        expect_row(r);
    EXPECT_EQ(instab_count, 889u);
    for (std::size_t i = 0; i < instab_count; ++i)
        EXPECT_NE(instab[i].kind, 0) << instab[i].name;
}

TEST(Table, DuplicatedRowsFindTheLaterOne)
{
    for (const char *name : {"packsswb", "packssdw", "packuswb"}) {
        std::vector<const instr *> rows;
        for (std::size_t i = 0; i < instab_count; ++i)
            if (std::string(instab[i].name) == name)
                rows.push_back(&instab[i]);
        ASSERT_EQ(rows.size(), 2u) << name;
        EXPECT_EQ(rows[0]->opcode, rows[1]->opcode);
        EXPECT_EQ(instlookup(name), rows[1]) << name;
    }
}

TEST(Table, ClassLists)
{
    const std::pair<int, const char *> lists[] = {
        {1, "addr16 data16 nop xlat lahf sahf pushf popf pushfl popfl pushfw popfw aaa daa aas aam das aad rep "
            "repz repnz cltd cwtl cwtd cbtw into iret clc cmc stc cld std cli sti hlt wait lock pusha popa "
            "pushal popal pushaw popaw leave clts invd wbinvd cpuid rdtsc rdmsr wrmsr rsm rdpmc emms"},
        {2, "slodb lodsb smovb movsb scmpb cmpsb scab sscab scasb sstob stosb insb outsb"},
        {3, "slodw lodsw smovw movsw scmpw cmpsw scaw sscaw scasw sstow stosw insw outsw"},
        {4, "slodl slod lodsl lods smovl smov movsl movs scmpl scmp cmpsl cmps scal sscal ssca scasl scas sstol "
            "ssto stosl stos insl ins outsl outs"},
        {5, "lldt sldt ltr str verr verw"}, {6, "lar lsl"}, {7, "lmsw smsw"}, {8, "lgdt sgdt lidt sidt"},
        {9, "arpl"}, {10, "boundw"}, {11, "boundl bound"}, {12, "enter"},
        {13, "f2xm1 fabs fchs fclex fcompp fucompp fdecstp fincstp finit fld1 fldl2e fldl2t fldlg2 fldln2 fldpi "
             "fldz fnclex fninit fnop fpatan fprem fprem1 fptan fcos fsin fsincos frndint fscale fsetpm fsqrt "
             "ftst fwait fxam fxtract fyl2x fyl2xp1"},
        {14, "fldcw fstcw fnstcw fstenv fnstenv fldenv fsave fnsave frstor fbld fbstp fiadd fiaddl ficom ficoml "
             "ficomp ficompl fidiv fidivl fidivr fidivrl fild fildl fildll fimul fimull fist fistl fistp fistpl "
             "fistpll fisub fisubl fisubr fisubrl fadds faddl fcoms fcoml fcomps fcompl fdivs fdivl fdivrs "
             "fdivrl flds fldl fldt fmuls fmull fsts fstl fstps fstpl fstpt fsubs fsubl fsubrs fsubrl"},
        {15, "fadd fdiv fdivr fmul fsub fsubr"}, {16, "ffree fld fst fstp"},
        {17, "faddp fdivp fdivrp fmulp fsubp fsubrp"}, {18, "fstsw fnstsw"}, {19, "fcom fcomp fucom fucomp fxch"},
        {21, "int"}, {22, "inb inw inl in outb outw outl out"}, {23, "ret lret lretE"}, {24, "pushw popw"},
        {25, "pushl push popl pop"}, {26, "clrw"}, {27, "clrl clr"}, {44, "clrb"}, {28, "incw decw"},
        {29, "incl inc decl dec"}, {45, "incb decb"}, {30, "mulw imulw divw idivw imulwI imulwR"},
        {31, "mull mul imull imul divl div idivl idiv imullI imulI imullR imulR"},
        {32, "loop loopz loope loopnz loopne jcxz jecxz"},
        {33, "je jz jl jnge jle jng jc jb jnae jbe jna jp jpe jo js jne jnz jnl jge jnle jg jnc jnb jae jnbe ja "
             "jnp jpo jno jns"},
        {34, "jmp"}, {35, "call"}, {36, "lcall"}, {37, "ljmp"}, {38, "negw notw esc"}, {39, "negl neg notl not"},
        {46, "negb notb"}, {40, "shlw salw shrw sarw rolw rorw rclw rcrw"},
        {41, "shl sal shr sar rol ror rcl rcr shll sall shrl sarl roll rorl rcll rcrl"},
        {47, "shlb salb shrb sarb rolb rorb rclb rcrb"}, {42, "andw orw xorw"}, {43, "and andl or orl xor xorl"},
        {48, "mulb imulb divb idivb"}, {49, "movw"}, {50, "testw"}, {51, "test testl"}, {61, "testb"},
        {52, "addw adcw subw sbbw cmpw"}, {53, "add addl adc adcl sub subl sbb sbbl cmp cmpl"},
        {62, "addb adcb subb sbbb cmpb andb orb xorb"}, {54, "leaw ldsw lesw"}, {55, "leal lea ldsl lds lesl les"},
        {56, "xchgw"}, {57, "xchgl xchg"}, {63, "xchgb"}, {58, "lfsl lfs lgsl lgs lssl lss"}, {59, "lfsw lgsw lssw"},
        {60, "movb"}, {184, "movl mov movlA movlIR movlIG movlC movlD movlT movA movIR movIG movC movD movT"},
        {185, "seta setae setb setbe setc sete setg setge setl setle setna setnae setnb setnbe setnc setne setng "
              "setnge setnl setnle setno setnp setns setnz seto setp setpe setpo sets setz"},
        {194, "btw btsw btrw btcw btwI btswI btrwI btcwI"}, {195, "btl btsl btrl btcl btlI btslI btrlI btclI"},
        {196, "bsfw bsrw"}, {197, "bsfl bsrl"}, {198, "shldw shrdw shldwI shrdwI"}, {199, "shldl shrdl shldlI shrdlI"},
        {200, "movsbw"}, {201, "movsbl movswl"}, {202, "movzbw"}, {203, "movzbl movzwl"}, {204, "cmpxchgb"},
        {205, "cmpxchgw"}, {206, "cmpxchgl cmpxchg"}, {207, "bswap"}, {208, "xaddb"}, {209, "xaddw"},
        {210, "xaddl xadd"}, {211, "invlpg"},
        {212, "fcmov.b fcmov.e fcmov.be fcmov.u fcmov.nb fcmov.ne fcmov.nbe fcmov.nu fcomi fcomip fucomi fucomip"},
        {215, "cmpxchg8b"}, {217, "movd"}, {218, "movq"},
        {219, "packsswb packssdw packuswb paddb paddw paddd paddsb paddsw paddusb paddusw psubb psubw psubd psubsb "
              "psubsw psubusb psubusw pand pandn por pxor pmaddwd pmulhw pmullw pcmpeqb pcmpeqw pcmpeqd pcmpgtb "
              "pcmpgtw pcmpgtd punpckhbw punpckhwd punpckhdq punpcklbw punpcklwd punpckldq"},
        {220, "psllw pslld psllq psrlw psrld psrlq psraw psrad psllwI pslldI psllqI psrlwI psrldI psrlqI psrawI psradI"},
        // Internal variants.
        {111, "inbE inwE inlE inE outbE outwE outlE outE retE intI"},
        {113, "pushwR popwR pushwI pushwIB pushIB"},
        {114, "pushlR pushR pushlS pushlS1 pushS pushS1 poplS poplS1 popS popS1 poplR popR pushlI pushlIB pushI"},
        {115, "addbIA adcbIA subbIA sbbbIA cmpbIA andbIA orbIA xorbIA testbIA testbS"},
        {116, "addwIA adcwIA subwIA sbbwIA cmpwIA andwIA orwIA xorwIA testwIA testwS"},
        {117, "addIA addlIA adcIA adclIA subIA sublIA sbbIA sbblIA cmpIA cmplIA andIA andlIA orIA orlIA xorIA xorlIA "
              "testIA testlIA testS testlS"},
        {118, "incwR inclR incR decwR declR decR"}, {119, "xchgwA xchglA xchgA"},
        {121, "movbIG movbIR movwIG movwIR addbIG addwIG addIG addlIG adcbIG adcwIG adcIG adclIG subbIG subwIG "
              "subIG sublIG sbbbIG sbbwIG sbbIG sbblIG cmpbIG cmpwIG cmpIG cmplIG andbIG andwIG andIG andlIG "
              "orbIG orwIG orIG orlIG xorbIG xorwIG xorIG xorlIG testbIG testwIG testIG testlIG"},
        {122, "movbA movwA"}, {123, "callIN lcallIN jmpIN ljmpIN"}, {124, "movwGS movwSG"},
    };
    for (const auto &l : lists)
        expect_class(l.first, l.second);
    for (const char *c : {"a", "ae", "b", "be", "c", "e", "g", "ge", "l", "le", "na", "nae", "nb", "nbe", "nc", "ne",
                          "ng", "nge", "nl", "nle", "no", "np", "ns", "nz", "o", "p", "pe", "po", "s", "z"}) {
        expect_class(213, std::string("cmovw.") + c);
        expect_class(214, std::string("cmovl.") + c);
    }
}

TEST(Table, RegisterKindsClassesAndNumbers)
{
    const row cases[] = {
        {"eax", 13, 188, 0, 0}, {"ecx", 13, 186, 0, 1}, {"edx", 13, 190, 0, 2}, {"ebx", 3, 187, 0, 3},
        {"esp", 13, 186, 0, 4}, {"ebp", 5, 187, 0, 5},  {"esi", 6, 189, 0, 6},  {"edi", 7, 189, 0, 7},
        {"ax", 9, 171, 0, 0},   {"cx", 9, 169, 0, 1},   {"dx", 9, 172, 0, 2},   {"bx", 7, 170, 0, 3},
        {"sp", 9, 169, 0, 4},   {"bp", 6, 170, 0, 5},   {"si", 4, 173, 0, 6},   {"di", 5, 173, 0, 7},
        {"al", 10, 176, 0, 0},  {"cl", 10, 177, 0, 1},  {"dl", 10, 175, 0, 2},  {"bh", 10, 175, 0, 7},
        {"es", 11, 174, 0, 0},  {"cs", 11, 174, 0, 1},  {"fs", 11, 174, 0, 4},  {"cr4", 15, 191, 0, 4},
        {"db6", 15, 192, 0, 6}, {"dr3", 15, 192, 0, 3}, {"tr5", 15, 193, 0, 5}, {"mm0", 16, 216, 0, 0},
    };
    for (const row &r : cases)
        expect_row(r);
}
