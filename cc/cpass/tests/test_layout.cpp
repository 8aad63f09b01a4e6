// Struct and union layout: a table of cases read back from the types, and a generated corpus
// checked by gcc's i386 target through static assertions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/core_support.h"
#include "tables_support.h"
#include "layout.h"
#include "options.h"
#include "sym.h"
#include "types.h"

namespace {
struct Mode {
    int pack;
    int dalign;
    int verbose;
    Mode(int p, int d, int v) : pack(Pack_align), dalign(dalign_flag), verbose(::verbose)
    {
        Pack_align = p;
        dalign_flag = d;
        ::verbose = v;
    }
    ~Mode()
    {
        Pack_align = pack;
        dalign_flag = dalign;
        ::verbose = verbose;
    }
};

// Returns the symbol's index. Callers use index 0 for an unnamed member, for which no symbol is
// made.
int member(const std::string &name, Type t) { return make_symbol(name.c_str(), SY_MEMBER, t, SC_STRMBR); }

// A member as written: name (empty: unnamed), type, width (-1: no bit-field).
struct Spec {
    const char *name;
    Type type;
    int width;
};

// Lays out a new tag of its own at every call, so cases can't affect each other's types. A width
// of -1 turns into a plain member with width 0. A width of 0 stays a bit-field, which is how ":0"
// is told from "no bit-field". The layout globals must be set before the call, normally through a
// live Mode.
Type lay_out(Type kind, const std::vector<Spec> &specs)
{
    Type t = ty_mktag(kind, 0);
    std::vector<Layout_member> members;
    for (const Spec &s : specs)
        members.push_back({*s.name ? member(s.name, s.type) : 0, s.type, s.width >= 0, s.width < 0 ? 0 : s.width});
    su_layout(t, members);
    return t;
}

// The bit offset of member I.
unsigned offset_of(Type t, int i)
{
    // A bit-field's value has its offset above sy_wshift and other data in the bits below, so it
    // is shifted down. A plain member's value is the bit offset itself.
    const Symbol &m = sy_entry(ty_g_mbr(t, i));
    return (m.flags & SY_BITFIELD) ? static_cast<unsigned>(m.value) >> sy_wshift : static_cast<unsigned>(m.value);
}

// Offsets, sizes and alignments are in bits. In "char int char", i moves from bit 8 up to 32 and d
// lands at 64; the end, 72, is rounded up to 96 by the alignment of 32. Packed to 8 bits the same
// members sit at 0, 8 and 40 and end at 48. In "fields 3, 30" the second field would end at bit
// 33, past the 32-bit unit, so it starts at 32.
TEST(Layout, Table)
{
    init_tables();
    struct Case {
        const char *what;
        Type kind;
        std::vector<Spec> members;
        int pack, dalign;
        std::vector<unsigned> offsets;
        unsigned size, align;
    } cases[] = {
        {"char int char", TY_STRUCT, {{"c", TY_CHAR, -1}, {"i", TY_INT, -1}, {"d", TY_CHAR, -1}}, 0, 0, {0, 32, 64}, 96, 32},
        {"packed 1", TY_STRUCT, {{"c", TY_CHAR, -1}, {"i", TY_INT, -1}, {"d", TY_CHAR, -1}}, 8, 0, {0, 8, 40}, 48, 8},
        {"fields 3, 30", TY_STRUCT, {{"a", TY_UINT, 3}, {"b", TY_UINT, 30}}, 0, 0, {0, 32}, 64, 32},
        {"fields 3, :0, 1", TY_STRUCT, {{"a", TY_UINT, 3}, {"", TY_UINT, 0}, {"b", TY_UINT, 1}}, 0, 0, {0, 32}, 64, 32},
        {"union char double", TY_UNION, {{"c", TY_CHAR, -1}, {"d", TY_DOUBLE, -1}}, 0, 0, {0, 0}, 64, 32},
        {"union char double -xd", TY_UNION, {{"c", TY_CHAR, -1}, {"d", TY_DOUBLE, -1}}, 0, 1, {0, 0}, 64, 64},
        {"char double -xd", TY_STRUCT, {{"c", TY_CHAR, -1}, {"d", TY_DOUBLE, -1}}, 0, 1, {0, 64}, 128, 64},
        {"char double", TY_STRUCT, {{"c", TY_CHAR, -1}, {"d", TY_DOUBLE, -1}}, 0, 0, {0, 32}, 96, 32},
    };
    for (const Case &c : cases) {
        Mode mode(c.pack, c.dalign, 0);
        Type t = lay_out(c.kind, c.members);
        std::vector<unsigned> offsets;
        // The member list ends at index 0. Unnamed members are not in it, so "fields 3, :0, 1" has
        // three specs but two offsets. Comparing whole vectors also checks the number of members.
        for (int i = 0; ty_g_mbr(t, i); ++i)
            offsets.push_back(offset_of(t, i));
        EXPECT_EQ(offsets, c.offsets) << c.what;
        EXPECT_EQ(ty_size(t), c.size) << c.what;
        EXPECT_EQ(ty_align(t), c.align) << c.what;
    }
}

// One misaligned double gives two messages, one naming the field and one about the aggregate. Mode
// turns on both double alignment and verbose here, while the table runs with verbose 0.
TEST(Layout, DoubleAlignmentWarnings)
{
    init_tables();
    Mode mode(0, 1, 1);
    testing::internal::CaptureStderr();
    lay_out(TY_STRUCT, {{"c", TY_CHAR, -1}, {"d", TY_DOUBLE, -1}});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::HasSubstr("warning: non-standard alignment of \"double\" field d\n"));
    EXPECT_THAT(err, testing::HasSubstr("warning: \"double\" field causes non-standard alignment of struct/union.\n"));
}

// The sole member is an unnamed ":0", which takes no space, so the size would be 0. The layout
// reports this even with verbose 0 and gives the type 32 bits.
TEST(Layout, ZeroSizedBecomes32)
{
    init_tables();
    Mode mode(0, 0, 0);
    testing::internal::CaptureStderr();
    Type t = lay_out(TY_STRUCT, {{"", TY_INT, 0}});
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("zero-sized struct/union\n"));
    EXPECT_EQ(ty_size(t), 32u);
}

// A bit-field of MEMBERS that would start a new storage unit: a packed gcc struct puts it
// at the next free bit instead.
bool crosses_unit(const std::vector<Layout_member> &members, bool is_union)
{
    std::uint64_t offset = 0;
    for (const Layout_member &m : members) {
        // The next free bit has to be saved first, because al_struct moves offset past the member.
        // With 3 bits used and a 30-bit field to come, the place is 32 while before is 3, so the
        // field crosses.
        std::uint64_t before = offset;
        unsigned place = al_struct(offset, m.type, m.field, m.width);
        if (m.field && place != before)
            return true;
        // Union members all start at bit 0, so the running offset must not carry over to the next
        // one.
        if (is_union)
            offset = 0;
    }
    return false;
}

// A generated corpus: random members, written as C with static assertions for gcc -m32.
struct Generated {
    std::string tag;      // "struct s1", "union s2"
    Type type;
};

// Makes the same corpus on every run: the seed is fixed, the output of std::mt19937 is set by the
// standard, and pick uses a plain remainder. The order of the pick calls is part of the result, so
// adding or moving one changes every aggregate after it.
struct Corpus {
    std::mt19937 random{20261227};
    std::vector<Generated> made;  // complete types that later members may use
    // Runs on across aggregates, so member names differ throughout the corpus. A field that turns
    // out unnamed still uses up a number.
    int names = 0;

    // Gives 0 to n - 1. N must be positive, so callers check that a pool isn't empty before
    // picking from it.
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    struct Basic {
        Type t;
        const char *c;
        bool in_dalign;  // allowed in the -malign-double rows
    };
    // The type code and the C spelling in a row must mean the same type, or gcc would be checking
    // a different aggregate from the one laid out here.
    std::vector<Basic> basics()
    {
        return {{TY_CHAR, "char", true},          {TY_UCHAR, "unsigned char", true},
                {TY_SCHAR, "signed char", true},  {TY_SHORT, "short", true},
                {TY_USHORT, "unsigned short", true}, {TY_INT, "int", true},
                {TY_UINT, "unsigned int", true},  {TY_LONG, "long", true},
                {TY_ULONG, "unsigned long", true}, {TY_LLONG, "long long", false},
                {TY_ULLONG, "unsigned long long", false}, {TY_FLOAT, "float", true},
                {TY_DOUBLE, "double", true},      {TY_LDOUBLE, "long double", false},
                {ty_voidstar, "void *", true}};
    }

    // One aggregate; PACK 0, 8 or 16; DALIGN for -malign-double.
    std::string make(int n, int pack, bool dalign, std::vector<Generated> &pool)
    {
        Mode mode(pack, dalign, 0);
        bool is_union = pick(5) == 0;
        std::string name = "s" + std::to_string(n);
        std::string body;
        std::vector<Layout_member> members;
        std::vector<std::string> named;
        int count = 1 + pick(6);
        for (int i = 0; i < count; ++i) {
            std::string m = "m" + std::to_string(names++);
            // 0 to 2 make a bit-field and 3 makes a member of an earlier aggregate. The rest, and
            // 3 while the pool is empty, make a basic type.
            int what = pick(10);
            if (what < 3) {
                struct Field {
                    Type t;
                    const char *c;
                    int max;
                } kinds[] = {{TY_UINT, "unsigned int", 32}, {TY_SINT, "signed int", 32},
                             {TY_CHAR, "char", 8}, {TY_SHORT, "short", 16}};
                const Field &f = kinds[pick(4)];
                // The condition covers both tests: width 0 needs the one-in-six draw and no
                // packing. Otherwise the width is 1 up to the type's full width.
                int width = pick(6) == 0 && !pack ? 0 : 1 + pick(f.max);
                // C allows width 0 for unnamed fields only. Other unnamed fields still occupy
                // their bits, so they go into members with symbol 0.
                bool unnamed = width == 0 || pick(6) == 0;
                body += std::string(" ") + f.c + (unnamed ? "" : " " + m) + ":" + std::to_string(width) + ";";
                members.push_back({unnamed ? 0 : member(m, f.t), f.t, true, width});
                continue;
            }
            Type t;
            std::string decl;
            if (what == 3 && !pool.empty()) {
                const Generated &g = pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))];
                t = g.type;
                decl = g.tag + " " + m;
            } else {
                std::vector<Basic> b = basics();
                const Basic *k;
                do
                    k = &b[static_cast<std::size_t>(pick(static_cast<int>(b.size())))];
                while (dalign && !k->in_dalign);
                t = k->t;
                decl = std::string(k->c) + " " + m;
            }
            if (pick(4) == 0) {
                int dim = 1 + pick(3);
                t = ty_mkaryof(t, dim);
                decl += "[" + std::to_string(dim) + "]";
            }
            body += " " + decl + ";";
            members.push_back({member(m, t), t, false, 0});
            named.push_back(m);
        }
        // The closing char shows where the members before it ended. That matters for trailing
        // bit-fields, as offsetof can't be applied to them.
        if (!is_union) {
            std::string end = "m" + std::to_string(names++);
            body += " char " + end + ";";
            members.push_back({member(end, TY_CHAR), TY_CHAR, false, 0});
            named.push_back(end);
        }
        // Leaving before the type is made keeps the aggregate out of the pool, so no later member
        // can name a tag that the C text lacks.
        if (pack && crosses_unit(members, is_union))
            return "";  // there gcc packs the field across the unit, the rule here does not
        Type t = ty_mktag(is_union ? TY_UNION : TY_STRUCT, 0);
        su_layout(t, members);
        std::string kind = is_union ? "union " : "struct ";
        std::string c;
        if (pack)
            c += "#pragma pack(" + std::to_string(pack / 8) + ")\n";
        c += kind + name + " {" + body + " };\n";
        if (pack)
            c += "#pragma pack()\n";
        // A false expression gives an array of size -1, which gcc rejects while checking syntax,
        // so nothing has to be run. For s7 of 96 bits the line is "typedef char
        // s7_size[sizeof(struct s7) == 12 ? 1 : -1];".
        auto check = [&](const std::string &what, const std::string &expr, unsigned long long value) {
            c += "typedef char " + name + "_" + what + "[" + expr + " == " + std::to_string(value) + " ? 1 : -1];\n";
        };
        check("size", "sizeof(" + kind + name + ")", ty_size(t) / 8);
        c += "struct w" + name + " { char c; " + kind + name + " m; };\n";
        check("align", "offsetof(struct w" + name + ", m)", ty_align(t) / 8);
        for (int i = 0; ty_g_mbr(t, i); ++i) {
            const Symbol &m = sy_entry(ty_g_mbr(t, i));
            if (!(m.flags & SY_BITFIELD))
                check(m.name, "offsetof(" + kind + name + ", " + m.name + ")", static_cast<unsigned>(m.value) / 8);
        }
        pool.push_back({kind + name, t});
        return c;
    }
};

// Returns an empty string only when gcc succeeds and prints nothing, so a mere warning fails the
// test too. The status is the raw one from pclose: exit code 1 shows as 256 on Linux. If popen
// fails it is -1.
std::string gcc(const std::string &source, const char *options)
{
    std::string path = testing::TempDir() + "cpass_layout_corpus.c";
    {
        // The inner block closes the stream, so the whole text is in the file before gcc reads it.
        std::ofstream out(path);
        out << "#include <stddef.h>\n" << source;
    }
    std::string command = std::string("gcc -m32 -fsyntax-only ") + options + " " + path + " 2>&1";
    FILE *p = popen(command.c_str(), "r");
    std::string output;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p))
        output += buf;
    int status = p ? pclose(p) : -1;
    std::remove(path.c_str());
    return status == 0 ? output : "status " + std::to_string(status) + "\n" + output;
}

TEST(Layout, CorpusAgainstGcc)
{
    init_tables();
    Corpus corpus;
    std::string plain, dalign;
    std::vector<Generated> plain_pool, dalign_pool;
    // Of every five, two are unpacked, one is packed to 1 byte, one to 2 bytes, and one uses
    // double alignment. The last kind has its own text and pool, since -malign-double holds for a
    // whole gcc run and a member's tag must be declared in the same source.
    for (int n = 0; n < 200; ++n) {
        if (n % 5 == 4)
            dalign += corpus.make(n, 0, true, dalign_pool);
        else
            plain += corpus.make(n, n % 5 == 1 ? 8 : n % 5 == 2 ? 16 : 0, false, plain_pool);
    }
    EXPECT_EQ(gcc(plain, ""), "");
    EXPECT_EQ(gcc(dalign, "-malign-double"), "");
}
}
