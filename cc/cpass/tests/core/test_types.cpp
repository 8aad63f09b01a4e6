// Type table: compatibility, shared entries, composites, sizes, object checks, the layout
// against gcc's i386 target, and the debug printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "core_support.h"
#include "err.h"
#include "sym.h"
#include "types.h"

using testing::HasSubstr;

namespace {
// Sets the global version for one scope and restores the old value in the destructor, so an early
// return from a test cannot leave the mode changed. The object needs a name; a temporary would
// restore the value at once.
struct Mode {
    explicit Mode(int v) : saved(version) { version = v; }
    ~Mode() { version = saved; }
    int saved;
};

// The parameter types are already made when this is called, so nothing adds to the type table
// between ty_mkfunc and the ty_mkparm calls, which must follow it directly. A final type of 0 adds
// the ellipsis.
Type func_with(std::initializer_list<Type> params, bool variadic = false)
{
    Type f = ty_mkfunc(TY_INT);
    for (Type p : params)
        ty_mkparm(f, p, 0);
    if (variadic)
        ty_mkparm(f, 0, 0);
    return f;
}

// The tag symbol comes first, with type 0, because ty_mktag needs its index; the type is then
// stored back in the symbol. The struct stays incomplete until ty_e_sue gives it a size. Each call
// makes a new type, even for the same tag.
Type struct_type(const char *tag)
{
    int sym = make_symbol(tag, SY_TAG, 0, SC_STRTAG);
    Type t = ty_mktag(TY_STRUCT, sym);
    sy_entry(sym).type = t;
    return t;
}

// Made once, on first use, so that both sides of a comparison name the same struct; two calls of
// struct_type would give types that differ.
Type shared_struct()
{
    static Type s = struct_type("s_eq");
    return s;
}

struct Eq_case {
    const char *what;
    // The types are made by functions at the time of the comparison, not while the table is
    // initialised. This way "made again" really builds a second type, and each is built under the
    // mode being tested.
    std::function<Type()> a, b;
    int xa, xt;  // result under -Xa and under -Xt
};

// The results are three-valued: 1 for the same type, 0 for different ones, and -1 for pairs in
// between, such as f() against f(int, ...). int and long give 0 under -Xa but -1 under -Xt. An
// array without a bound matches one with a bound, but bounds 3 and 4 do not match.
const Eq_case eq_cases[] = {
    {"char, signed char", [] { return TY_CHAR; }, [] { return TY_SCHAR; }, 0, 0},
    {"short, signed short", [] { return TY_SHORT; }, [] { return TY_SSHORT; }, 1, 1},
    {"int, long", [] { return TY_INT; }, [] { return TY_LONG; }, 0, -1},
    {"unsigned int, unsigned long", [] { return TY_UINT; }, [] { return TY_ULONG; }, 0, -1},
    {"int, unsigned int", [] { return TY_INT; }, [] { return TY_UINT; }, 0, 0},
    {"promoted int, unsigned int", [] { return TY_AINT; }, [] { return TY_UINT; }, -1, -1},
    {"enum, int", [] { return TY_ENUM; }, [] { return TY_INT; }, 0, 0},
    {"f(), f(char)", [] { return ty_mkfunc(TY_INT); }, [] { return func_with({TY_CHAR}); }, -1, -1},
    {"f(), f(float)", [] { return ty_mkfunc(TY_INT); }, [] { return func_with({TY_FLOAT}); }, 0, 0},
    {"f(), f(int, ...)", [] { return ty_mkfunc(TY_INT); },
     [] { return func_with({TY_INT}, true); }, -1, -1},
    {"f(void), f(int)", [] { return func_with({TY_VOID}); }, [] { return func_with({TY_INT}); }, 0, 0},
    {"f(int), f(int) made again", [] { return func_with({TY_INT}); },
     [] { return func_with({TY_INT}); }, 1, 1},
    {"f(int), f(promoted unsigned int)", [] { return func_with({TY_INT}); },
     [] { return func_with({TY_AUINT}); }, -1, -1},
    {"const int, const int made again", [] { return ty_mkqual(TY_INT, TQ_CONST); },
     [] { return ty_mkqual(TY_INT, TQ_CONST); }, 1, 1},
    {"const int, int", [] { return ty_mkqual(TY_INT, TQ_CONST); }, [] { return TY_INT; }, 0, 0},
    {"const struct s, struct s", [] { return ty_mkqual(shared_struct(), TQ_CONST); },
     [] { return shared_struct(); }, 0, 0},
    {"const struct s, const struct s made again", [] { return ty_mkqual(shared_struct(), TQ_CONST); },
     [] { return ty_mkqual(shared_struct(), TQ_CONST); }, 1, 1},
    {"int[3], int[3] made again", [] { return ty_mkaryof(TY_INT, 3); },
     [] { return ty_mkaryof(TY_INT, 3); }, 1, 1},
    {"int[3], int[]", [] { return ty_mkaryof(TY_INT, 3); }, [] { return ty_mkaryof(TY_INT, -1); }, 1, 1},
    {"int[3], int[4]", [] { return ty_mkaryof(TY_INT, 3); }, [] { return ty_mkaryof(TY_INT, 4); }, 0, 0},
    {"char *, void *", [] { return ty_mkptrto(TY_CHAR); }, [] { return ty_mkptrto(TY_VOID); }, 0, -1},
    {"int *, long *", [] { return ty_mkptrto(TY_INT); }, [] { return ty_mkptrto(TY_LONG); }, 0, -1},
};

TEST(TypeCompat, Table)
{
    for (const Eq_case &c : eq_cases) {
        SCOPED_TRACE(c.what);
        // The lowest bit of the mode picks the column: 2 and 6 are even and use xa, 1 and 9 are
        // odd and use xt.
        for (int mode : {2, 6, 1, 9}) {
            Mode m(mode);
            int expected = (mode & 1) ? c.xt : c.xa;
            EXPECT_EQ(ty_eqtype(c.a(), c.b()), expected) << "mode " << mode;
        }
    }
}

TEST(TypeCompat, StructAgainstItselfOnly)
{
    Type s = struct_type("s_self");
    EXPECT_EQ(ty_eqtype(s, s), 1);
    // A struct equals only itself, whatever its contents, but two const types made over the same
    // struct are equal.
    EXPECT_EQ(ty_eqtype(s, struct_type("s_other")), 0);
    EXPECT_EQ(ty_eqtype(ty_mkqual(s, TQ_CONST), ty_mkqual(s, TQ_CONST)), 1);
}

TEST(TypeShared, PointerAskedTwiceIsOneIndex)
{
    EXPECT_EQ(ty_mkptrto(TY_INT), ty_mkptrto(TY_INT));
    Type a = ty_mkaryof(TY_CHAR, 4);
    EXPECT_EQ(ty_mkptrto(a), ty_mkptrto(a));
    // Pointers and arrays without a bound are shared, while each array with a bound gets a new
    // index. Unequal indexes therefore do not prove that types differ; ty_eqtype has to decide.
    EXPECT_EQ(ty_mkaryof(TY_INT, -1), ty_mkaryof(TY_INT, -1));
    EXPECT_NE(ty_mkaryof(TY_INT, 3), ty_mkaryof(TY_INT, 3));
    EXPECT_EQ(ty_mkptrto(TY_VOID), ty_voidstar);
}

TEST(TypeShared, QualifiersOfPointersAndArrays)
{
    Type p = ty_mkptrto(TY_INT);
    Type cp = ty_mkqual(p, TQ_CONST);
    EXPECT_NE(cp, p);
    EXPECT_EQ(ty_word(cp) & TQ_MASK, TQ_CONST);
    // Qualifying a type that is already qualified replaces the old qualifiers, so a caller who
    // wants both has to pass both at once.
    EXPECT_EQ(ty_word(ty_mkqual(cp, TQ_VOLATILE)) & TQ_MASK, TQ_VOLATILE);  // replaced
    // Removing the qualifier leads back to the original index and does not make an equal copy.
    EXPECT_EQ(ty_unqual(cp, TQ_CONST), p);
    Type ca = ty_mkqual(ty_mkaryof(TY_INT, 2), TQ_CONST);
    // An array carries the qualifier on its element, as C requires, and bears only a TM_CONST mark
    // itself.
    EXPECT_EQ(ty_word(ca) & TM_MASK, TM_CONST);
    EXPECT_EQ(ty_word(ty_word(ca, tw::elem)) & TQ_MASK, TQ_CONST);
}

TEST(TypeComposite, ArrayTakesTheBound)
{
    Type open = ty_mkaryof(TY_INT, -1), five = ty_mkaryof(TY_INT, 5);
    // The composite can be one of the two arguments, with no new type made, so the result must not
    // be taken for a private copy.
    EXPECT_EQ(ty_mkcomposite(open, five), five);
    EXPECT_EQ(ty_nelem(ty_mkcomposite(five, open)), 5);
}

TEST(TypeComposite, PointerToFunctionTakesTheList)
{
    Type old_style = ty_mkptrto(ty_mkfunc(TY_INT));
    Type f_long = func_with({TY_LONG});
    Type proto = ty_mkptrto(f_long);
    EXPECT_EQ(ty_mkcomposite(old_style, proto), proto);
    // With the arguments the other way round the parameter list must still come through; only its
    // contents are checked, not the index.
    Type c = ty_mkcomposite(proto, old_style);
    EXPECT_EQ(ty_nparam(ty_word(c, tw::target)), 1);
    EXPECT_EQ(ty_proprm(ty_word(c, tw::target), 0), TY_LONG);
}

TEST(TypeComposite, HiddenCopyOfFunction)
{
    Type f = func_with({TY_INT});
    // The copy knows its parameter but does not count as having a prototype, and the original
    // function type keeps its own prototype.
    Type h = ty_mkhidden(f, 0);
    EXPECT_TRUE(ty_hashidden(h));
    EXPECT_FALSE(ty_hasproto(h));
    EXPECT_TRUE(ty_hasproto(f));
    EXPECT_EQ(ty_nparam(h), 1);
}

TEST(TypeComposite, IncompatibleIsInternalError)
{
    EXPECT_INTERNAL_ERROR(ty_mkcomposite(TY_INT, TY_DOUBLE), "non-equivalent types in ty_mkcomposite");
}

TEST(TypeSize, ArraysAndStructs)
{
    // Sizes and alignments are in bits: ten ints of 32 bits make 320. An array without a bound has
    // size 0.
    EXPECT_EQ(ty_size(ty_mkaryof(TY_INT, 10)), 320u);
    EXPECT_EQ(ty_size(ty_mkaryof(TY_CHAR, -1)), 0u);
    Type s = struct_type("s_late");
    Type a = ty_mkaryof(s, 4);
    // The element is still incomplete, so the size is 0 for now. It is worked out when asked for
    // and not stored with the array, so completing the struct with 96 bits makes the same array 4
    // * 96 = 384.
    EXPECT_EQ(ty_size(a), 0u);
    ty_e_sue(s, 96, 32, 0);
    EXPECT_EQ(ty_size(a), 384u);
    EXPECT_EQ(ty_align(a), 32u);
    EXPECT_EQ(ty_size(ty_mkaryof(a, 2)), 768u);
}

TEST(TypeSize, TooBigDimension)
{
    int before = nerrors;
    Type a = 0;
    // 2^30 ints of 32 bits would need 2^35 bits. The error is counted once and the bound is kept,
    // but the reported size is 2^30, not the full product.
    std::string err = stderr_of([&] { a = ty_mkaryof(TY_INT, 1 << 30); });
    EXPECT_THAT(err, HasSubstr("array dimension too big"));
    EXPECT_EQ(nerrors, before + 1);
    EXPECT_EQ(ty_size(a), std::uint64_t{1} << 30);
    EXPECT_EQ(ty_nelem(a), 1 << 30);
}

TEST(TypeSize, VoidAndFunctionHaveNone)
{
    EXPECT_INTERNAL_ERROR(ty_size(TY_VOID), "compiler takes size of void");
    EXPECT_INTERNAL_ERROR(ty_size(ty_frint), "compiler takes size of function");
    EXPECT_INTERNAL_ERROR(ty_align(TY_VOID), "compiler takes alignment of function or void");
}

TEST(TypeCheck, VoidObjectBecomesInt)
{
    int before = nerrors;
    Type t = 0;
    std::string err = stderr_of([&] { t = ty_chksize(TY_VOID, "v", 1, 3, "a.c"); });
    EXPECT_THAT(err, HasSubstr("cannot have void object: v"));
    // The check returns the type to go on with: int in place of void, so the caller must use the
    // result and not the type it passed in.
    EXPECT_EQ(t, TY_INT);
    EXPECT_EQ(nerrors, before + 1);
    // A function that returns void is no void object, so it comes back unchanged and without a
    // message.
    Type f = ty_mkfunc(TY_VOID);
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(ty_chksize(f, "f", 1, 3, "a.c"), f); }), "");
}

TEST(TypeCheck, NullDimensionWarning)
{
    // The third argument decides whether a missing bound matters: 2 warns, 4 accepts the same
    // array silently.
    std::string err = stderr_of([] { ty_chksize(ty_mkaryof(TY_INT, -1), "n", 2, 4, "a.c"); });
    EXPECT_THAT(err, HasSubstr("warning: null dimension: n"));
    EXPECT_EQ(stderr_of([] { ty_chksize(ty_mkaryof(TY_INT, -1), "n", 4, 4, "a.c"); }), "");
}

TEST(TypeCheck, IncompleteTagIsCompletedAtItsLevel)
{
    int before = nerrors;
    Type s = struct_type("s_incomplete");
    // The check looks through the array to its element type, so the incomplete struct is found and
    // named.
    std::string err = stderr_of([&] { ty_chksize(ty_mkaryof(s, 2), "obj", 4, 5, "a.c"); });
    EXPECT_THAT(err, HasSubstr("incomplete struct/union/enum s_incomplete: obj"));
    EXPECT_EQ(nerrors, before + 1);
    // After the report the struct is closed with an empty list, size 0 and alignment 8. It no
    // longer counts as incomplete, so the next object of this type brings no second error.
    EXPECT_TRUE(ty_haslist(s));
    EXPECT_EQ(ty_size(s), 0u);
    EXPECT_EQ(ty_align(s), 8u);
    EXPECT_EQ(stderr_of([&] { ty_chksize(s, "again", 4, 6, "a.c"); }), "");

    int tag = make_symbol("e_incomplete", SY_TAG, 0, SC_ENUMTAG);
    Type e = ty_mktag(TY_ENUM, tag);
    sy_entry(tag).type = e;
    // The message is captured only to keep it off the output. An incomplete enum is completed with
    // the size of an int, 32 bits, not with 0.
    stderr_of([&] { ty_chksize(e, "x", 4, 7, "a.c"); });
    EXPECT_EQ(ty_size(e), 32u);
    EXPECT_EQ(ty_align(e), 32u);
}

TEST(TypeCheck, IncompleteTagOfAnOuterLevelStays)
{
    Type s = struct_type("s_outer");
    // The tag belongs to level 0 and the check now runs at level 1, so the struct must stay
    // incomplete; it may still be completed at its own level.
    sy_inclev();
    stderr_of([&] { ty_chksize(s, "obj", 4, 5, "a.c"); });
    EXPECT_FALSE(ty_haslist(s));
    sy_declev();
}

TEST(TypeFunction, ReturnPromotion)
{
    struct Case {
        Type ret;
        int mode, widen;
        Type eret;
    } cases[] = {
        {TY_CHAR, 2, 0, TY_INT},   {TY_USHORT, 2, 0, TY_INT}, {TY_USHORT, 1, 0, TY_UINT},
        {TY_UCHAR, 9, 0, TY_UINT}, {TY_FLOAT, 2, 0, TY_FLOAT}, {TY_FLOAT, 2, 1, TY_DOUBLE},
        {TY_LONG, 2, 0, TY_LONG},
    };
    // An unsigned short result widens to int in mode 2 but to unsigned int in mode 1, where
    // unsignedness is preserved. A float result widens to double only when the flag is set.
    for (const Case &c : cases) {
        Mode m(c.mode);
        // Set for each row before the function type is made, so no row depends on the one before
        // it.
        float_return_double_flag = c.widen;
        EXPECT_EQ(ty_erettype(ty_mkfunc(c.ret)), c.eret) << c.ret << " mode " << c.mode;
    }
    float_return_double_flag = 1;
    Type proto = ty_mkfunc(TY_FLOAT);
    ty_mkparm(proto, TY_FLOAT, 0);
    EXPECT_EQ(ty_erettype(proto), TY_FLOAT);  // a prototype returns float as float
    // Switched off again because the flag is global and later tests expect the default.
    float_return_double_flag = 0;
    EXPECT_THAT(stderr_of([] { ty_mkfunc(ty_mkqual(TY_VOID, TQ_CONST)); }),
                HasSubstr("inappropriate qualifiers with \"void\""));
}

TEST(TypeFunction, ParameterLists)
{
    Type f = func_with({TY_INT, TY_DOUBLE}, true);
    // The ellipsis is not counted as a parameter; ty_isvararg reports it.
    EXPECT_EQ(ty_nparam(f), 2);
    EXPECT_TRUE(ty_isvararg(f));
    EXPECT_EQ(ty_proprm(f, 1), TY_DOUBLE);
    Type v = func_with({TY_VOID});
    // f(void) has 0 parameters, while f() gives -1 for an unknown list. Code that tests only for
    // zero would miss the difference.
    EXPECT_EQ(ty_nparam(v), 0);
    EXPECT_FALSE(ty_isvararg(v));
    EXPECT_EQ(ty_nparam(ty_mkfunc(TY_INT)), -1);
    EXPECT_INTERNAL_ERROR(ty_mkparm(v, TY_INT, 0), "adding parameters after f(void)");
    EXPECT_INTERNAL_ERROR(ty_mkparm(f, TY_INT, 0), "already have start of ... arguments");
    // Parameters are numbered from 0, so with two of them the number 2 is already out of range.
    EXPECT_INTERNAL_ERROR(ty_proprm(f, 2), "invalid parameter number 2 in ty_proprm()");
    EXPECT_INTERNAL_ERROR(ty_mkparm(TY_INT, TY_INT, 0), "ty_mkparm():  not a function");
    Type late = ty_mkfunc(TY_INT);
    ty_mkparm(late, TY_INT, 0);
    // A parameter list has to directly follow its function in the type table. The pointer may
    // already exist and add nothing, but an array with a bound is always a new entry, so the sync
    // check is sure to trip.
    ty_mkptrto(TY_SHORT);
    ty_mkaryof(TY_INT, 2);  // something in between
    EXPECT_INTERNAL_ERROR(ty_mkparm(late, TY_INT, 0), "ty_mkfunc() and ty_mkparm() out of sync");
}

TEST(TypeMembers, ListAndQualifiers)
{
    Type s = struct_type("s_members");
    int a = make_symbol("m_a", SY_MEMBER, TY_INT, SC_STRMBR);
    int b = make_symbol("m_b", SY_MEMBER, ty_mkqual(TY_CHAR, TQ_CONST), SC_STRMBR);
    EXPECT_FALSE(ty_haslist(s));
    ty_mkmbr(s, a);
    ty_mkmbr(s, b);
    ty_e_sue(s, 64, 32, 0);
    EXPECT_EQ(ty_nelem(s), 2);
    EXPECT_EQ(ty_g_mbr(s, 1), b);
    // Members are numbered from 0, and a number past the end gives 0, not an error. An unknown
    // name gives 0 as well.
    EXPECT_EQ(ty_g_mbr(s, 2), 0);
    EXPECT_EQ(ty_suembr(s, st_lookup("m_a")), a);
    EXPECT_EQ(ty_suembr(s, st_lookup("m_none")), 0);
    // One const member is enough to mark the whole struct with TM_CONST.
    EXPECT_EQ(ty_word(s) & TM_MASK, TM_CONST);
    Type empty = struct_type("s_empty");
    ty_e_sue(empty, 0, 8, 0);
    // An empty struct that has been completed has a list with no members, which is different from
    // an incomplete struct with no list.
    EXPECT_TRUE(ty_haslist(empty));
    EXPECT_EQ(ty_nelem(empty), 0);
    // The 7 in the message is the index of TY_INT itself, so renumbering the basic types changes
    // this text.
    EXPECT_INTERNAL_ERROR(ty_nelem(TY_INT), "bad type 7 in ty_nelem()");
}

// The sizes and alignments of the table against gcc's i386 target.
TEST(TypeLayout, MatchesGccI386)
{
    struct Basic {
        Type t;
        const char *c;
    } basics[] = {
        {TY_CHAR, "char"},          {TY_UCHAR, "unsigned char"},  {TY_SCHAR, "signed char"},
        {TY_SHORT, "short"},        {TY_USHORT, "unsigned short"}, {TY_INT, "int"},
        {TY_UINT, "unsigned int"},  {TY_LONG, "long"},            {TY_ULONG, "unsigned long"},
        {TY_LLONG, "long long"},    {TY_ULLONG, "unsigned long long"}, {TY_FLOAT, "float"},
        {TY_DOUBLE, "double"},      {TY_LDOUBLE, "long double"},  {ty_voidstar, "void *"},
    };
    std::string path = testing::TempDir() + "cpass_core_layout.c";
    {
        // The block closes the stream, and so flushes the file, before gcc reads it.
        std::ofstream out(path);
        out << "#include <stddef.h>\n";
        int n = 0;
        for (const Basic &b : basics) {
            // The table counts in bits and C in bytes, hence the division by 8. A wrong value
            // gives the typedef an array of size -1, which gcc must reject. The alignment is
            // measured as the offset after a single char, because on i386 a double inside a struct
            // sits at offset 4 although it is 8 bytes long.
            out << "struct s" << n << " { char c; " << b.c << " t; };\n"
                << "typedef char size" << n << "[sizeof(" << b.c << ") == " << ty_size(b.t) / 8
                << " ? 1 : -1];\n"
                << "typedef char align" << n << "[offsetof(struct s" << n
                << ", t) == " << ty_align(b.t) / 8 << " ? 1 : -1];\n";
            ++n;
        }
    }
    // Only the syntax is checked, so nothing is linked or run. Errors are sent to standard output
    // because popen reads only that.
    std::string command = "gcc -m32 -std=c89 -fsyntax-only " + path + " 2>&1";
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        output += buf;
    // A zero exit status alone would let warnings pass, so the output must be empty too. gcc has
    // to be on the search path and accept -m32.
    EXPECT_EQ(pclose(p), 0) << output;
    EXPECT_EQ(output, "");
    std::remove(path.c_str());
}

TEST(TypePrint, DebugText)
{
    struct Case {
        std::function<Type()> make;
        const char *text;
    } cases[] = {
        {[] { return ty_mkptrto(TY_INT); }, "pointer to int"},
        {[] { return ty_mkaryof(TY_CHAR, 10); }, "array[10] of char"},
        {[] { return ty_mkqual(TY_INT, TQ_CONST); }, "const int"},
        {[] { return func_with({TY_VOID}); }, "function(void) returning int"},
        {[] {
             // The inner pointer type is made before ty_mkfunc runs, so the parameter still
             // follows its function directly.
             Type f = ty_mkfunc(ty_mkptrto(TY_CHAR));
             ty_mkparm(f, TY_VOID, 0);
             return f;
         },
         "function(void) returning pointer to char"},
        {[] { return func_with({TY_INT, TY_DOUBLE}, true); },
         "function(int, double, ...) returning int"},
        {[] { return ty_mkqual(ty_mkptrto(TY_UCHAR), TQ_VOLATILE); }, "volatile pointer to uchar"},
        {[] {
             Type s = struct_type("s_print");
             int x = make_symbol("x_print", SY_MEMBER, TY_INT, SC_STRMBR);
             // The struct has a member that points back to itself. The printer shows the inner
             // mention as {..}, since expanding it again would never end.
             int p = make_symbol("p_print", SY_MEMBER, ty_mkptrto(s), SC_STRMBR);
             ty_mkmbr(s, x);  // the list is contiguous: members are added after their types
             ty_mkmbr(s, p);
             ty_e_sue(s, 64, 32, 0);
             return s;
         },
         "struct s_print {int x_print, pointer to struct s_print {..} p_print}"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(ty_print_s(c.make()), c.text);
}
}
