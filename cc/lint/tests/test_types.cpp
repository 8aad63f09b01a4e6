// The lint configuration of the type table: lint type numbers, portability sizes, the
// declarator printer and the compatibility test of declarations across files.
#include <cstdint>
#include <string>
#include <vector>

#include "lint_test_env.h"
#include "lint_types.h"
#include "lsym.h"
#include "sym.h"
#include "types.h"

namespace {
// Fixture with builders for members, tagged types and enumerators. Each builder call makes new
// symbols, so two types built alike are separate table entries that eq_type has to compare by
// content.
class Types : public LintTest {
protected:
    // PortabilitySizes switches to another size table; putting the default back keeps that change
    // from reaching the tests that follow.
    void TearDown() override { lntt_init(lntt_default, 18); }

    // Returns the index of a new symbol. Width 0 means an ordinary member; any other width marks a
    // bit-field and packs both numbers into the value, so width 3 at offset 32 is stored as 32 <<
    // sy_wshift | 3.
    static int member(const char *name, Type t, int width = 0, int offset = 0)
    {
        int m = new_sy(st_lookup(name));
        sy_entry(m).type = t;
        if (width) {
            sy_entry(m).flags |= SY_BITFIELD;
            sy_entry(m).value = offset << sy_wshift | width;
        }
        return m;
    }
    // A structure, union or enum with the members made before.
    static Type tagged(Type kind, const char *tag, const std::vector<int> &members)
    {
        Type t = ty_mktag(kind, new_sy(st_lookup(tag)));
        for (int m : members)
            ty_mkmbr(t, m);
        // With no members, ty_mkmbr is still called once with 0, which a type fresh from ty_mktag
        // has not had.
        if (members.empty())
            ty_mkmbr(t, 0);
        return t;
    }
    static int enumerator(const char *name, int value)
    {
        int m = new_sy(st_lookup(name));
        sy_entry(m).value = value;
        sy_entry(m).type = TY_INT;
        return m;
    }
};

TEST_F(Types, DerivedEntriesAreNumberedInOrder)
{
    // The set-up's first entry is the function returning int.
    EXPECT_EQ(ty_word(ty_frint, tw::number), 32u);
    EXPECT_EQ(ty_word(ty_frfloat, tw::number), 33u);
    Type list = ty_word(ty_frfloat, tw::params);
    EXPECT_EQ(ty_word(ty_frdouble, tw::number), 34u) << "a parameter list takes no number";
    // The list lies directly behind the words of its function entry: it takes room in the table
    // but no number, so the next function gets 34 and not 35.
    EXPECT_EQ(list, ty_frfloat + tw::func_words);
    // The set-up has numbered entries already, so only the growth is checked. Each pointer type is
    // asked for twice but must be entered once, which makes two new entries.
    std::size_t before = ty_lint_numbered().size();
    Type p = ty_mkptrto(TY_LONG);
    EXPECT_EQ(ty_mkptrto(TY_LONG), p);
    Type pp = ty_mkptrto(p);
    EXPECT_EQ(ty_mkptrto(p), pp);
    ASSERT_EQ(ty_lint_numbered().size(), before + 2);
    EXPECT_EQ(ty_lint_numbered()[before], p);
    EXPECT_EQ(ty_word(pp, tw::number), ty_word(p, tw::number) + 1);
}

TEST_F(Types, PortabilitySizes)
{
    Type p = ty_mkptrto(TY_CHAR);
    EXPECT_EQ(ty_size(TY_INT), 32u);
    // The pointer was made before the switch and still reports 16 afterwards, so a size must be
    // looked up when asked for, not fixed when the type is made.
    lntt_init(lntt_portable, 18);
    EXPECT_EQ(ty_size(TY_INT), 16u);
    EXPECT_EQ(ty_size(p), 16u);
    EXPECT_EQ(ty_size(TY_LONG), 32u);
    EXPECT_EQ(ty_size(TY_LLONG), 64u);
    EXPECT_EQ(ty_align(TY_DOUBLE), 64u);
}

TEST_F(Types, HugeArrayTakesElementSizeOne)
{
    Type a = ty_mkaryof(TY_SHORT, 1 << 30);
    EXPECT_EQ(static_cast<int>(ty_word(a, tw::count)), 1 << 30);
    // The size equals the count, 2^30 times 1, instead of the count times the size of a short.
    // This fallback must stay silent, hence the checks for no message and no error.
    EXPECT_EQ(ty_size(a), std::uint64_t{1} << 30);
    EXPECT_TRUE(msg_list().empty());
    EXPECT_EQ(nerrors, 0);
}

TEST_F(Types, DeclaratorPrinter)
{
    struct Case {
        Type type;
        int options;
        const char *text;
    };
    Type charp = ty_mkptrto(TY_CHAR);
    Type f = ty_mkfunc(TY_INT);
    ty_mkparm(f, charp, 0);
    // A parameter of type 0 after the others stands for the ellipsis, printed as "int (char *,
    // ...)".
    ty_mkparm(f, 0, 0);
    int a = member("a", TY_INT), b = member("b", charp), bits = member("bits", TY_UINT, 3, 32);
    // The tag ".1" marks a structure without a name, so "struct " is printed with no tag behind
    // it.
    Type anon = tagged(TY_STRUCT, ".1", {a, b, bits});
    int ea = enumerator("A", 0), eb = enumerator("B", 1);
    Type e = tagged(TY_ENUM, "E", {ea, eb});
    Type fv = ty_mkfunc(TY_VOID);
    ty_mkparm(fv, TY_VOID, 0);
    // Blanks count in the expected texts. A base type ends in a blank even when nothing follows,
    // and a member name gets one more in front, so "int " and "a" give "int  a" while "char *" and
    // "b" give "char * b". Enumerators come out last first, B before A.
    const Case cases[] = {
        {TY_INT, 0, "int "},
        {ty_mkptrto(ty_mkqual(TY_CHAR, TQ_CONST)), 0, "const char *"},
        {ty_mkqual(charp, TQ_CONST | TQ_VOLATILE), 0, "char * const volatile "},
        {f, 0, "int (char *, ...)"},
        {f, PF_NO_PARAMS, "int ()"},
        {fv, 0, "void (void)"},
        {ty_mkptrto(ty_mkaryof(TY_INT, 10)), 0, "int (*)[10]"},
        {ty_mkptrto(ty_mkaryof(TY_INT, 10)), PF_NO_COUNTS, "int (*)[]"},
        {ty_mkptrto(f), PF_NO_PARAMS, "int (*)()"},
        {anon, PF_MEMBERS, "struct {int  a; char * b; unsigned int  bits :3} "},
        {anon, 0, "struct "},
        {e, PF_ENUMERATORS, "enum E {B(1), A(0)} "},
        {e, 0, "enum E "},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(ty_print_s_fmt(c.type, c.options), c.text);
}

TEST_F(Types, EqualStructuresFromTwoFiles)
{
    auto make = [&](Type second) {
        int x = member("x", TY_INT), y = member("y", second);
        return tagged(TY_STRUCT, "S", {x, y});
    };
    // All three share the tag S and the member names; s3 differs only in the type of y, so the tag
    // alone must not decide.
    Type s1 = make(ty_mkptrto(TY_CHAR)), s2 = make(ty_mkptrto(TY_CHAR)), s3 = make(TY_LONG);
    EXPECT_EQ(eq_type(s1, s2, 0), EQ_ALIKE);
    EXPECT_EQ(eq_type(ty_mkptrto(s1), ty_mkptrto(s2), 0), EQ_ALIKE);
    EXPECT_EQ(eq_type(s1, s3, 0), EQ_DIFFERENT);
    EXPECT_TRUE(recurs_type_balanced());
}

TEST_F(Types, LooseTagsIgnoreBitFieldsAndCounts)
{
    auto make = [&](int width, int count) {
        int f = member("f", TY_UINT, width, 0), a = member("a", ty_mkaryof(TY_CHAR, count));
        return tagged(TY_STRUCT, "L", {f, a});
    };
    Type a = make(3, 4), b = make(5, 8);
    EXPECT_EQ(eq_type(a, b, 0), EQ_DIFFERENT);
    // Setting the flag on the tag of one side is enough: the widths 3 and 5 and the counts 4 and 8
    // then no longer matter.
    sy_entry(static_cast<int>(ty_word(b, tw::sue_tag))).lint_flags |= SL_LOOSE;
    EXPECT_EQ(eq_type(a, b, 0), EQ_ALIKE);
    // A count of -1 is an unknown one. It matches any count, but the extra bit tells the caller
    // that the match rests on it.
    EXPECT_EQ(eq_type(ty_mkaryof(TY_INT, 3), ty_mkaryof(TY_INT, -1), 0), EQ_ALIKE | EQ_UNKNOWN_COUNT);
    EXPECT_EQ(eq_type(ty_mkaryof(TY_INT, 3), ty_mkaryof(TY_INT, 4), 0), EQ_DIFFERENT);
    EXPECT_EQ(eq_type(ty_mkaryof(TY_INT, 3), ty_mkaryof(TY_INT, 4), EQ_NO_COUNTS), EQ_ALIKE);
}

TEST_F(Types, UnionMembersPairByName)
{
    int a1 = member("a", TY_INT), b1 = member("b", TY_DOUBLE);
    Type u1 = tagged(TY_UNION, "U", {a1, b1});
    int b2 = member("b", TY_DOUBLE), a2 = member("a", TY_INT);
    Type u2 = tagged(TY_UNION, "U", {b2, a2});
    // u3 has as many members as u1 and shares b, so only the missing name a can make the two
    // differ.
    int b3 = member("b", TY_DOUBLE), c3 = member("c", TY_INT);
    Type u3 = tagged(TY_UNION, "U", {b3, c3});
    EXPECT_EQ(eq_type(u1, u2, 0), EQ_ALIKE);
    EXPECT_EQ(eq_type(u1, u3, 0), EQ_DIFFERENT);
}

TEST_F(Types, EnumsWithListsDiffer)
{
    Type e1 = tagged(TY_ENUM, "E", {enumerator("A", 0)});
    Type e2 = tagged(TY_ENUM, "E", {enumerator("A", 0)});
    Type none = ty_mktag(TY_ENUM, new_sy(st_lookup("E")));  // no list known
    // Two enums that both have lists differ even when the lists read the same; e1 and the enum
    // without a list are alike.
    EXPECT_EQ(eq_type(e1, e2, 0), EQ_DIFFERENT);
    EXPECT_EQ(eq_type(e1, none, 0), EQ_ALIKE);
    EXPECT_EQ(eq_type(e1, TY_INT, 0), EQ_DIFFERENT);
    EXPECT_EQ(eq_type(e1, TY_INT, EQ_INT_ENUM), EQ_ALIKE);
    EXPECT_EQ(eq_type(ty_mkqual(TY_INT, TQ_CONST), TY_INT, 0), EQ_DIFFERENT);
}

TEST_F(Types, RecursiveStructuresKeepTheGuardBalanced)
{
    auto make = [&](Type last) {
        // The tag has to exist before its member, because next points back to it; tagged() takes
        // finished members and cannot build this.
        Type s = ty_mktag(TY_STRUCT, new_sy(st_lookup("N")));
        int next = member("next", ty_mkptrto(s)), v = member("v", last);
        ty_mkmbr(s, next);
        ty_mkmbr(s, v);
        return s;
    };
    // c differs only in v, which comes after the recursive member. The comparison has thus already
    // gone through next when it finds the difference, and the guard must be released on that path
    // too.
    Type a = make(TY_INT), b = make(TY_INT), c = make(TY_LONG);
    EXPECT_EQ(eq_type(a, b, 0), EQ_ALIKE);
    EXPECT_TRUE(recurs_type_balanced());
    EXPECT_EQ(eq_type(a, c, 0), EQ_DIFFERENT);
    EXPECT_TRUE(recurs_type_balanced());
    // The same difference is now reached through a function's return type and a pointer.
    Type fa = ty_mkfunc(ty_mkptrto(a)), fc = ty_mkfunc(ty_mkptrto(c));
    EXPECT_EQ(eq_type(fa, fc, 0), EQ_DIFFERENT);
    EXPECT_TRUE(recurs_type_balanced());
}
}
