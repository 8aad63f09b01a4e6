// The lexer's tokens and the records pass 1 makes of small sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "actions.h"
#include "driver.h"
#include "gram.h"
#include "lex.h"
#include "sect.h"
#include "sym.h"

namespace {
// Reads TEXT as a new run's first input.
class Source {
public:
    explicit Source(const std::string &text) : text_(text)
    {
        pass1_setup(0);
        // fmemopen reads the string in place, so text_ must stay alive and unchanged until the
        // destructor closes the stream.
        file_ = fmemopen(text_.data(), text_.size(), "r");
        lex_start(file_);
    }
    ~Source() { std::fclose(file_); }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

private:
    std::string text_;
    std::FILE *file_;
};

std::vector<std::int32_t> numbers(const std::string &text)
{
    Source src(text);
    std::vector<std::int32_t> out;
    // yylex_as returns 0 at the end of the input. The value is taken at once, before the next call
    // can replace yylval.
    for (int t; (t = yylex_as()) != 0;)
        if (t == NUMBER)
            out.push_back(yylval.num);
    return out;
}

std::vector<std::string> names(const std::string &text)
{
    Source src(text);
    std::vector<std::string> out;
    for (int t; (t = yylex_as()) != 0;)
        if (t == NAME)
            out.push_back(yylval.sym->name);
    return out;
}

// The records of the current section after parsing TEXT.
std::vector<code_rec> records(const std::string &text)
{
    Source src(text);
    yyparse();
    const auto &code = sectab[cursect].code;
    return {code.begin(), code.end()};
}
}

// The blank in "1 2" does not end the constant, which reads as 12. 4294967295 keeps its 32 bits
// and shows as -1 in the signed result.
TEST(Lexer, IntegerConstants)
{
    // The operands follow a pseudo-op, as numbers do.
    EXPECT_EQ(numbers(".long 0b101, 0x1F, 017, 1 2, 0, 0XfF, 4294967295"),
              (std::vector<std::int32_t>{5, 31, 15, 12, 0, 255, -1}));
}

TEST(Lexer, SinglePrecisionHalves)
{
    // 1.5 is 0x3FC00000 in single precision, so its high half is 0x3FC0 and its low half 0; -2.0
    // is 0xC0000000, with the high half 0xC000.
    EXPECT_EQ(numbers(".long <h>1.5, <l>1.5, <h> -2.0, <l>0"), (std::vector<std::int32_t>{0x3FC0, 0, 0xC000, 0}));
}

TEST(Lexer, NumericLabels)
{
    // A name is "*", the digit and a six-digit count of its definitions. After the first "1:" the
    // reference 1b means count 1 and 1f count 2, which "1 :" then defines, blank and all.
    EXPECT_EQ(names("1:\n.long 1b, 1f\n1 :\n.long 1b\n"),
              (std::vector<std::string>{"*1000001", "*1000001", "*1000002", "*1000002", "*1000002"}));
    // Before any definition a forward reference names the first one.
    EXPECT_EQ(names(".long 2f\n2:\n"), (std::vector<std::string>{"*2000001", "*2000001"}));
}

TEST(Lexer, IdentifierBeforeColonOrEqualIsAName)
{
    // movl and eax are also entries of the instruction table; the colon and the .globl make them
    // plain names here.
    EXPECT_EQ(names("movl: x = 1\n.globl eax\n"), (std::vector<std::string>{"movl", "x", "eax"}));
}

TEST(SymbolTable, ChunkSizeFollowsTheFirstInput)
{
    struct row {
        long long size;
        std::uint32_t chunk;
    };
    // 227100 is the first size to leave the floor of 1009, hence the pair one byte apart.
    for (row r : {row{0, 1009}, row{200000, 1009}, row{227099, 1009}, row{227100, 3029}, row{300000, 4001},
                  row{300075, 4003}}) {
        EXPECT_EQ(symtab_chunk_size(r.size), r.chunk) << r.size;
    }
    // The chain count follows the latest setup, downwards as well as upwards.
    pass1_setup(300000);
    EXPECT_EQ(symtab_chains(), 4001u);
    pass1_setup(200000);
    EXPECT_EQ(symtab_chains(), 1009u);
}

TEST(SymbolTable, ManySymbolsKeepTheirAddresses)
{
    pass1_setup(0);
    symbol *first = lookup("s0", true);
    // For a first input of size 0 a chunk has 1009 records, so 5000 symbols need several chunks.
    for (int i = 1; i < 5000; ++i)
        lookup(("s" + std::to_string(i)).c_str(), true);
    EXPECT_EQ(lookup("s0", false), first);
    EXPECT_EQ(lookup("s4999", false)->name, "s4999");
    int count = 0;
    std::string order_ok;
    traverse([&](symbol &s) {
        // The && keeps count from rising for names that do not begin with "s", so other symbols do
        // not disturb the order check.
        if (s.name[0] == 's' && s.name != "s" + std::to_string(count++))
            order_ok = s.name;
    });
    EXPECT_EQ(order_ok, "");
}

TEST(Pass1, ExpressionsFoldLeftToRight)
{
    // Operators have equal rank: 2+3\*4 is 5 * 4 = 20, and 14 needs the brackets. 6!3 is 6 & ~3 =
    // 4, and the last quotient wraps to INT32_MIN.
    auto r = records(".long 2+3\\*4, 2+[3\\*4], 7\\/2, -7\\%3, 1<<4>>2, 6!3, 6^3, -2147483648\\/-1\n");
    ASSERT_EQ(r.size(), 8u);
    std::vector<std::int32_t> values;
    for (const code_rec &c : r) {
        values.push_back(static_cast<std::int32_t>(c.value));
        EXPECT_EQ(c.bits, 32);
        EXPECT_EQ(c.action, ACT_32);
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{20, 14, 3, -1, 4, 4, 5, INT32_MIN}));
}

TEST(Pass1, BitFieldsPackIntoUnits)
{
    // Fields are width:value. 3 + 5 fill the byte, so its flush adds 0 bits, while 4 of 16 leave
    // 12 to pad. The two units make 3 bytes.
    auto r = records(".byte 3:1,5:2\n.value 4:1\n");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].action, ACT_BITS8);
    EXPECT_EQ(r[0].bits, 3);
    EXPECT_EQ(r[1].bits, 5);
    EXPECT_EQ(r[2].action, ACT_BITS_FLUSH);
    EXPECT_EQ(r[2].bits, 0);
    EXPECT_EQ(r[3].action, ACT_BITS16);
    EXPECT_EQ(r[4].action, ACT_BITS_FLUSH);
    EXPECT_EQ(r[4].bits, 12);  // padded to the 16-bit unit
    EXPECT_EQ(newdot(), 3u);
}

TEST(Pass1, FloatingConstantsAreLittleEndianWords)
{
    // -1.5 is 0xBFC00000, stored low word first. Two words for .float and five for .bcd make 7
    // records and 14 bytes.
    auto r = records(".float -1.5\n.bcd 1234\n");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].value, 0x0000u);
    EXPECT_EQ(r[1].value, 0xBFC0u);
    EXPECT_EQ(r[2].value, 0x1234u);
    EXPECT_EQ(r[6].value, 0u);
    EXPECT_EQ(newdot(), 14u);
}

TEST(Pass1, StringsLabelsAndFills)
{
    // The string gives four bytes: a, newline, octal 101 which is A, and NUL. Aligning to 8 adds
    // four more, held in one 32-bit filler record.
    auto r = records("a: .string \"a\\n\\101\"\n.align 8\nb:\n");
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r[0].value, 'a');
    EXPECT_EQ(r[1].value, '\n');
    EXPECT_EQ(r[2].value, 'A');
    EXPECT_EQ(r[3].value, 0u);
    EXPECT_EQ(lookup("b", false)->value, 8u);
    EXPECT_EQ(sectab[cursect].alignment, 8u);
    EXPECT_EQ(r.back().value, 0x90909090u);  // NOP filler in .text, as a word
    EXPECT_EQ(r.back().bits, 32);
}

TEST(Pass1, SymbolsAndSections)
{
    // The label l must end up local although a symbol record starts as B_GLOBAL. The .previous
    // undoes .section .rodata, so .text is current again at the end.
    records(".globl g\ng:\nl:\n.Lx:\n.comm c,8,16\n.lcomm z,6\n.section .rodata\n.previous\nx = 5\n");
    const symbol *g = lookup("g", false), *l = lookup("l", false), *lx = lookup(".Lx", false);
    EXPECT_EQ(g->binding, B_GLOBAL);
    EXPECT_EQ(l->binding, B_LOCAL);
    EXPECT_TRUE(l->flags & SYM_WRITTEN);
    EXPECT_FALSE(lx->flags & SYM_WRITTEN);
    const symbol *c = lookup("c", false);
    EXPECT_EQ(c->section, SEC_COMMON);
    EXPECT_EQ(c->alignment, 16);
    EXPECT_EQ(c->size, 8u);
    const symbol *z = lookup("z", false);
    EXPECT_EQ(sectab[z->section].name, ".bss");
    EXPECT_EQ(z->binding, B_LOCAL);
    EXPECT_EQ(sectab[cursect].name, ".text");
    EXPECT_EQ(lookup("x", false)->section, SEC_ABS);
    EXPECT_EQ(lookup("x", false)->value, 5u);
}
