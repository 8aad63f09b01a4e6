/*
 * Checks the instruction table and its name lookup against expected values written out here. The
 * hash and the index are first tried on small inputs whose results can be worked out by hand. The
 * later tests look names up in the real table and compare kind, class, bits and opcode, or just
 * the class for the long name lists; expect_row and expect_class make these comparisons. A change
 * to the table may need the same change in the rows, lists and count below.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "instab.h"

// The expected values are spelled as arithmetic so that the rule can be read off them: "a" is 97 +
// 3104 = 3201, which is 325 modulo 719.
TEST(Hash, SignedBytesPlusLastCharacter)
{
    // h = 4h + c, then + 32 * last, modulo 719.
    EXPECT_EQ(ashash("a", 719), (97u + 32u * 97u) % 719u);
    // 97 * 4 + 98 = 486, plus 32 * 98 = 3136, makes 3622, or 27 modulo 719. The last character
    // counts twice, once in the sum and once in the added term.
    EXPECT_EQ(ashash("ab", 719), ((97u * 4 + 98u) + 32u * 98u) % 719u);
    // The empty string has no last character to add, so the result must be plain 0.
    EXPECT_EQ(ashash("", 719), 0u);
    // Bytes above 127 count as negative; the sum wraps in 32 bits.
    std::uint32_t h = static_cast<std::uint32_t>(-16) * 4 + static_cast<std::uint32_t>(-1);
    // The sum goes from -65 to -97, held as 4294967199, which is 567 modulo 719. Reading the bytes
    // as 240 and 255 would give 9375 and so 28, which is how this case tells signed from unsigned
    // bytes.
    h += 32u * static_cast<std::uint32_t>(-1);
    EXPECT_EQ(ashash("\xf0\xff", 719), h % 719u);
    // The fourteenth 'z' is the first to push the sum past 32 bits, so twenty of them show that
    // the hash wraps as unsigned arithmetic does.
    std::uint32_t w = 0;
    for (int i = 0; i < 20; ++i)
        w = w * 4 + 'z';
    EXPECT_EQ(ashash(std::string(20, 'z').c_str(), 1009), (w + 32u * 'z') % 1009u);
}

TEST(Index, LaterOfTwoEqualNamesIsFound)
{
    // The last column differs in each row, so the opcode found says which of the two rows named
    // "same" the index returned.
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
    // Registers have 0 bits and their number in the opcode column: ah is 4, as x86 numbers the
    // high byte registers from 4. Of the pseudo-ops listed here, .jmpbeg and .jmpend alone carry
    // bits and an opcode.
    const row cases[] = {
        {"eax", 13, CLASS_EAX, 0, 0},
        {"edi", 7, CLASS_ESI_EDI, 0, 7},
        {"bx", 7, CLASS_BX_BP, 0, 3},
        {"ah", 10, CLASS_BYTE_REG, 0, 4},
        {"al", 10, CLASS_AL, 0, 0},
        {"cl", 10, CLASS_CL, 0, 1},
        {"gs", 11, CLASS_SEG, 0, 5},
        {"dr7", 15, CLASS_DBG, 0, 7},
        {"tr3", 15, CLASS_TST, 0, 3},
        {"mm6", 16, CLASS_MM, 0, 6},
        {"st", 51, CLASS_ST, 0, 0},
        {".globl", 12, CLASS_GLOBL, 0, 0},
        {".jmpbeg", 12, CLASS_JMPMARK, 8, 0xF1},
        {".jmpend", 12, CLASS_JMPMARK, 16, 0xFFFF},
        {".xstabs", 12, CLASS_XSTABS, 0, 0},
    };
    // ASSERT_NE ends the whole test at a missing name, since the lines after it read through the
    // pointer. The streamed name tells which row failed.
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
    // Names are matched by case, so the upper-case spelling is unknown.
    EXPECT_EQ(instlookup("EAX"), nullptr);
    // One more row lies just past the counted ones, with kind 0 as its end mark, so this index is
    // valid.
    EXPECT_EQ(instab[instab_count].kind, 0);
}

namespace {
// Expected columns of one table entry. The braced lists below depend on this order of the members.
struct row {
    const char *name;
    int kind, cls, bits;
    unsigned opcode;
};

// An ASSERT in a helper returns from the helper alone, so a missing name ends the checks of this
// row and the caller's loop goes on to the next one.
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
        // In "lar lsl" the blank at 3 ends the first name and the search goes on from 4. No blank
        // follows, so the second name ends at 7, and the position 8 then ends the loop.
        std::size_t end = names.find(' ', at);
        if (end == std::string::npos)
            end = names.size();
        // Two blanks in a row would give an empty name here, so the lists need exactly one between
        // names, also where a list is split over several string literals.
        std::string name = names.substr(at, end - at);
        const instr *e = instlookup(name.c_str());
        // A missing name leaves the rest of its list unchecked, but the caller still tries the
        // later lists.
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->cls, cls) << name;
        at = end + 1;
    }
}
}

TEST(Table, TellingRowsAndCount)
{
    // Bits is the length of the opcode value: 0x05 takes 8, 0x8100 takes 16 and 0x0F2000 takes 24.
    // Suffixed names such as addlIG and addlIA are entries of their own beside the plain addl,
    // with their own class and opcode.
    const row cases[] = {
        {"addl", 14, CLASS_ARITH_L, 16, 0x0100},
        {"addlIG", 14, CLASS_IMM_RM_FORM, 16, 0x8100},
        {"addlIA", 7, CLASS_ACC_IMM_L, 8, 0x05},
        {"movl", 14, CLASS_MOV_L, 16, 0x8900},
        {"movlA", 14, CLASS_MOV_L, 8, 0xA1},
        {"movlIR", 14, CLASS_MOV_L, 8, 0xB8},
        {"movlC", 14, CLASS_MOV_L, 24, 0x0F2000},
        {"je", 1, CLASS_JCC, 8, 0x74},
        {"jmp", 2, CLASS_JMP, 8, 0xE9},
        {"call", 2, CLASS_CALL, 8, 0xE8},
        {"jmpIN", 8, CLASS_INDIRECT_FORM, 16, 0xFF20},
        {"pushlS1", 4, CLASS_PUSH_L_FORM, 16, 0x0F80},
        {"fstsw", 2, CLASS_FP_STATUS, 24, 0x9BDD38},
        {"fadd", 2, CLASS_FP_ARITH, 16, 0xD8C0},
        {"btlI", 6, CLASS_BT_L, 24, 0x0FBA00},
        {"psllwI", 6, CLASS_MMX_SHIFT, 24, 0x0F7100},
        {".jmpbeg", 12, CLASS_JMPMARK, 8, 0xF1},
        {".jmpend", 12, CLASS_JMPMARK, 16, 0xFFFF},
        {"eax", 13, CLASS_EAX, 0, 0},
        {"edi", 7, CLASS_ESI_EDI, 0, 7},
    };
    for (const row &r : cases)
        expect_row(r);
    // Pins the size of the table: adding or removing a row means changing this number too.
    EXPECT_EQ(instab_count, 889u);
    // Kind 0 marks the end, so a counted row of that kind would cut short a scan that stops there.
    for (std::size_t i = 0; i < instab_count; ++i)
        EXPECT_NE(instab[i].kind, 0) << instab[i].name;
}

TEST(Table, DuplicatedRowsFindTheLaterOne)
{
    for (const char *name : {"packsswb", "packssdw", "packuswb"}) {
        // Collected by a plain scan in table order, so that rows[1] is the later row whatever the
        // lookup under test does.
        std::vector<const instr *> rows;
        for (std::size_t i = 0; i < instab_count; ++i)
            if (std::string(instab[i].name) == name)
                rows.push_back(&instab[i]);
        ASSERT_EQ(rows.size(), 2u) << name;
        // With equal opcodes this column cannot tell the two rows apart, so the lookup is checked
        // by address instead.
        EXPECT_EQ(rows[0]->opcode, rows[1]->opcode);
        EXPECT_EQ(instlookup(name), rows[1]) << name;
    }
}

TEST(Table, ClassLists)
{
    // Each pair gives a class and names that must belong to it. The check runs one way: it fails
    // for a listed name that has another class, not for a table entry that is absent from the
    // list.
    const std::pair<int, const char *> lists[] = {
        {CLASS_NO_OPERANDS,
         "addr16 data16 nop xlat lahf sahf pushf popf pushfl popfl pushfw popfw aaa daa aas aam das aad rep "
         "repz repnz cltd cwtl cwtd cbtw into iret clc cmc stc cld std cli sti hlt wait lock pusha popa "
         "pushal popal pushaw popaw leave clts invd wbinvd cpuid rdtsc rdmsr wrmsr rsm rdpmc emms"},
        {CLASS_STRING_B, "slodb lodsb smovb movsb scmpb cmpsb scab sscab scasb sstob stosb insb outsb"},
        {CLASS_STRING_W, "slodw lodsw smovw movsw scmpw cmpsw scaw sscaw scasw sstow stosw insw outsw"},
        {CLASS_STRING_L,
         "slodl slod lodsl lods smovl smov movsl movs scmpl scmp cmpsl cmps scal sscal ssca scasl scas sstol "
         "ssto stosl stos insl ins outsl outs"},
        {CLASS_SYS_RM16, "lldt sldt ltr str verr verw"},
        {CLASS_LAR_LSL, "lar lsl"},
        {CLASS_MSW, "lmsw smsw"},
        {CLASS_DESC_TABLE, "lgdt sgdt lidt sidt"},
        {CLASS_ARPL, "arpl"},
        {CLASS_BOUND_W, "boundw"},
        {CLASS_BOUND_L, "boundl bound"},
        {CLASS_ENTER, "enter"},
        {CLASS_FP_NO_OPERANDS,
         "f2xm1 fabs fchs fclex fcompp fucompp fdecstp fincstp finit fld1 fldl2e fldl2t fldlg2 fldln2 fldpi "
         "fldz fnclex fninit fnop fpatan fprem fprem1 fptan fcos fsin fsincos frndint fscale fsetpm fsqrt "
         "ftst fwait fxam fxtract fyl2x fyl2xp1"},
        {CLASS_FP_MEMORY,
         "fldcw fstcw fnstcw fstenv fnstenv fldenv fsave fnsave frstor fbld fbstp fiadd fiaddl ficom ficoml "
         "ficomp ficompl fidiv fidivl fidivr fidivrl fild fildl fildll fimul fimull fist fistl fistp fistpl "
         "fistpll fisub fisubl fisubr fisubrl fadds faddl fcoms fcoml fcomps fcompl fdivs fdivl fdivrs "
         "fdivrl flds fldl fldt fmuls fmull fsts fstl fstps fstpl fstpt fsubs fsubl fsubrs fsubrl"},
        {CLASS_FP_ARITH, "fadd fdiv fdivr fmul fsub fsubr"},
        {CLASS_FP_REG, "ffree fld fst fstp"},
        {CLASS_FP_ARITH_POP, "faddp fdivp fdivrp fmulp fsubp fsubrp"},
        {CLASS_FP_STATUS, "fstsw fnstsw"},
        {CLASS_FP_COMPARE, "fcom fcomp fucom fucomp fxch"},
        {CLASS_INT, "int"},
        {CLASS_PORT, "inb inw inl in outb outw outl out"},
        {CLASS_RET, "ret lret lretE"},
        {CLASS_PUSH_W, "pushw popw"},
        {CLASS_PUSH_L, "pushl push popl pop"},
        {CLASS_CLR_W, "clrw"},
        {CLASS_CLR_L, "clrl clr"},
        {CLASS_CLR_B, "clrb"},
        {CLASS_INC_W, "incw decw"},
        {CLASS_INC_L, "incl inc decl dec"},
        {CLASS_INC_B, "incb decb"},
        {CLASS_MUL_W, "mulw imulw divw idivw imulwI imulwR"},
        {CLASS_MUL_L, "mull mul imull imul divl div idivl idiv imullI imulI imullR imulR"},
        {CLASS_LOOP, "loop loopz loope loopnz loopne jcxz jecxz"},
        {CLASS_JCC,
         "je jz jl jnge jle jng jc jb jnae jbe jna jp jpe jo js jne jnz jnl jge jnle jg jnc jnb jae jnbe ja "
         "jnp jpo jno jns"},
        {CLASS_JMP, "jmp"},
        {CLASS_CALL, "call"},
        {CLASS_LCALL, "lcall"},
        {CLASS_LJMP, "ljmp"},
        {CLASS_NEG_W, "negw notw esc"},
        {CLASS_NEG_L, "negl neg notl not"},
        {CLASS_NEG_B, "negb notb"},
        {CLASS_SHIFT_W, "shlw salw shrw sarw rolw rorw rclw rcrw"},
        {CLASS_SHIFT_L, "shl sal shr sar rol ror rcl rcr shll sall shrl sarl roll rorl rcll rcrl"},
        {CLASS_SHIFT_B, "shlb salb shrb sarb rolb rorb rclb rcrb"},
        {CLASS_LOGIC_W, "andw orw xorw"},
        {CLASS_LOGIC_L, "and andl or orl xor xorl"},
        {CLASS_MUL_B, "mulb imulb divb idivb"},
        {CLASS_MOV_W, "movw"},
        {CLASS_TEST_W, "testw"},
        {CLASS_TEST_L, "test testl"},
        {CLASS_TEST_B, "testb"},
        {CLASS_ARITH_W, "addw adcw subw sbbw cmpw"},
        {CLASS_ARITH_L, "add addl adc adcl sub subl sbb sbbl cmp cmpl"},
        {CLASS_ARITH_B, "addb adcb subb sbbb cmpb andb orb xorb"},
        {CLASS_LEA_W, "leaw ldsw lesw"},
        {CLASS_LEA_L, "leal lea ldsl lds lesl les"},
        {CLASS_XCHG_W, "xchgw"},
        {CLASS_XCHG_L, "xchgl xchg"},
        {CLASS_XCHG_B, "xchgb"},
        {CLASS_LOAD_SEG_L, "lfsl lfs lgsl lgs lssl lss"},
        {CLASS_LOAD_SEG_W, "lfsw lgsw lssw"},
        {CLASS_MOV_B, "movb"},
        {CLASS_MOV_L, "movl mov movlA movlIR movlIG movlC movlD movlT movA movIR movIG movC movD movT"},
        {CLASS_SETCC,
         "seta setae setb setbe setc sete setg setge setl setle setna setnae setnb setnbe setnc setne setng "
         "setnge setnl setnle setno setnp setns setnz seto setp setpe setpo sets setz"},
        {CLASS_BT_W, "btw btsw btrw btcw btwI btswI btrwI btcwI"},
        {CLASS_BT_L, "btl btsl btrl btcl btlI btslI btrlI btclI"},
        {CLASS_BSF_W, "bsfw bsrw"},
        {CLASS_BSF_L, "bsfl bsrl"},
        {CLASS_SHLD_W, "shldw shrdw shldwI shrdwI"},
        {CLASS_SHLD_L, "shldl shrdl shldlI shrdlI"},
        {CLASS_MOVSX_W, "movsbw"},
        {CLASS_MOVSX_L, "movsbl movswl"},
        {CLASS_MOVZX_W, "movzbw"},
        {CLASS_MOVZX_L, "movzbl movzwl"},
        {CLASS_CMPXCHG_B, "cmpxchgb"},
        {CLASS_CMPXCHG_W, "cmpxchgw"},
        {CLASS_CMPXCHG_L, "cmpxchgl cmpxchg"},
        {CLASS_BSWAP, "bswap"},
        {CLASS_XADD_B, "xaddb"},
        {CLASS_XADD_W, "xaddw"},
        {CLASS_XADD_L, "xaddl xadd"},
        {CLASS_INVLPG, "invlpg"},
        {CLASS_FP_CMOV_COMI,
         "fcmov.b fcmov.e fcmov.be fcmov.u fcmov.nb fcmov.ne fcmov.nbe fcmov.nu fcomi fcomip fucomi fucomip"},
        {CLASS_CMPXCHG8B, "cmpxchg8b"},
        {CLASS_MOVD, "movd"},
        {CLASS_MOVQ, "movq"},
        {CLASS_MMX_ARITH,
         "packsswb packssdw packuswb paddb paddw paddd paddsb paddsw paddusb paddusw psubb psubw psubd psubsb "
         "psubsw psubusb psubusw pand pandn por pxor pmaddwd pmulhw pmullw pcmpeqb pcmpeqw pcmpeqd pcmpgtb "
         "pcmpgtw pcmpgtd punpckhbw punpckhwd punpckhdq punpcklbw punpcklwd punpckldq"},
        {CLASS_MMX_SHIFT,
         "psllw pslld psllq psrlw psrld psrlq psraw psrad psllwI pslldI psllqI psrlwI psrldI psrlqI psrawI psradI"},
        // Internal variants.
        {CLASS_IMM_FORM, "inbE inwE inlE inE outbE outwE outlE outE retE intI"},
        {CLASS_PUSH_W_FORM, "pushwR popwR pushwI pushwIB pushIB"},
        {CLASS_PUSH_L_FORM,
         "pushlR pushR pushlS pushlS1 pushS pushS1 poplS poplS1 popS popS1 poplR popR pushlI pushlIB pushI"},
        {CLASS_ACC_IMM_B, "addbIA adcbIA subbIA sbbbIA cmpbIA andbIA orbIA xorbIA testbIA testbS"},
        {CLASS_ACC_IMM_W, "addwIA adcwIA subwIA sbbwIA cmpwIA andwIA orwIA xorwIA testwIA testwS"},
        {CLASS_ACC_IMM_L,
         "addIA addlIA adcIA adclIA subIA sublIA sbbIA sbblIA cmpIA cmplIA andIA andlIA orIA orlIA xorIA xorlIA "
         "testIA testlIA testS testlS"},
        {CLASS_INC_REG_FORM, "incwR inclR incR decwR declR decR"},
        {CLASS_XCHG_ACC_FORM, "xchgwA xchglA xchgA"},
        {CLASS_IMM_RM_FORM,
         "movbIG movbIR movwIG movwIR addbIG addwIG addIG addlIG adcbIG adcwIG adcIG adclIG subbIG subwIG "
         "subIG sublIG sbbbIG sbbwIG sbbIG sbblIG cmpbIG cmpwIG cmpIG cmplIG andbIG andwIG andIG andlIG "
         "orbIG orwIG orIG orlIG xorbIG xorwIG xorIG xorlIG testbIG testwIG testIG testlIG"},
        {CLASS_MOV_ACC_FORM, "movbA movwA"},
        {CLASS_INDIRECT_FORM, "callIN lcallIN jmpIN ljmpIN"},
        {CLASS_MOV_SEG_FORM, "movwGS movwSG"},
    };
    for (const auto &l : lists)
        expect_class(l.first, l.second);
    // Thirty condition suffixes, each joined to both widths, cover sixty entries: "ae" gives
    // cmovw.ae and cmovl.ae. They are the same thirty that follow "set" in the list above.
    for (const char *c :
         {"a",  "ae", "b",   "be", "c",   "e",  "g",  "ge", "l",  "le", "na", "nae", "nb", "nbe", "nc",
          "ne", "ng", "nge", "nl", "nle", "no", "np", "ns", "nz", "o",  "p",  "pe",  "po", "s",   "z"}) {
        expect_class(CLASS_CMOV_W, std::string("cmovw.") + c);
        expect_class(CLASS_CMOV_L, std::string("cmovl.") + c);
    }
}

TEST(Table, RegisterKindsClassesAndNumbers)
{
    // The last column is the register's number, and kind is a separate value: bx has number 3 but
    // kind 7, bp number 5 but kind 6. Kind alone does not identify a register either, since edi,
    // bx and the instruction entry addlIA all have 7.
    const row cases[] = {
        {"eax", 13, CLASS_EAX, 0, 0},     {"ecx", 13, CLASS_ECX_ESP, 0, 1}, {"edx", 13, CLASS_EDX, 0, 2},
        {"ebx", 3, CLASS_EBX_EBP, 0, 3},  {"esp", 13, CLASS_ECX_ESP, 0, 4}, {"ebp", 5, CLASS_EBX_EBP, 0, 5},
        {"esi", 6, CLASS_ESI_EDI, 0, 6},  {"edi", 7, CLASS_ESI_EDI, 0, 7},  {"ax", 9, CLASS_AX, 0, 0},
        {"cx", 9, CLASS_CX_SP, 0, 1},     {"dx", 9, CLASS_DX, 0, 2},        {"bx", 7, CLASS_BX_BP, 0, 3},
        {"sp", 9, CLASS_CX_SP, 0, 4},     {"bp", 6, CLASS_BX_BP, 0, 5},     {"si", 4, CLASS_SI_DI, 0, 6},
        {"di", 5, CLASS_SI_DI, 0, 7},     {"al", 10, CLASS_AL, 0, 0},       {"cl", 10, CLASS_CL, 0, 1},
        {"dl", 10, CLASS_BYTE_REG, 0, 2}, {"bh", 10, CLASS_BYTE_REG, 0, 7}, {"es", 11, CLASS_SEG, 0, 0},
        {"cs", 11, CLASS_SEG, 0, 1},      {"fs", 11, CLASS_SEG, 0, 4},      {"cr4", 15, CLASS_CTL, 0, 4},
        {"db6", 15, CLASS_DBG, 0, 6},     {"dr3", 15, CLASS_DBG, 0, 3},     {"tr5", 15, CLASS_TST, 0, 5},
        {"mm0", 16, CLASS_MM, 0, 0},
    };
    for (const row &r : cases)
        expect_row(r);
}
