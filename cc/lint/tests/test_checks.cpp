// Call checks on built call expressions: formats through the callbacks of the call checks,
// argument counts, argument types and the use of returned values.
#include <string>
#include <vector>

#include "filetab.h"
#include "i18n.h"
#include "lint_test_env.h"
#include "lint_types.h"
#include "lncall.h"
#include "lsym.h"
#include "sym.h"
#include "types.h"

namespace {
// A test declares a function symbol, builds a call of it as records, runs chk_call_arg on the call
// and then reads the message list. The helpers share the records vector and the call position in
// at.
class Checks : public LintTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it resets the tables; the file and the types made
        // below would not outlive it.
        LintTest::SetUp();
        chk_fmtinit();
        fl_new_file("a.c");
        charp = ty_mkptrto(TY_CHAR);
        string_type = ty_mkaryof(TY_CHAR, 8);
    }
    // Both settings are globals that outlive the fixture, so a test that changes them would
    // otherwise affect the next one.
    void TearDown() override
    {
        version = 2;
        ln_flag('p') = 0;
    }

    // A defined function FUNC_TYPE at a.c line 1.
    int function(const char *name, Type func_type, unsigned lint_flags = 0, int annotation = 0)
    {
        int s = new_sy(st_lookup(name));
        Symbol &e = sy_entry(s);
        e.sclass = LC_EXTERN;
        e.type = func_type;
        e.flags = SF_DEFINED;
        e.coord = Lint_coord{0, 1, 1, 0};
        if (annotation) {
            esy_getel_exp(s).annot_count = annotation;
            // The entry is looked up again instead of going through e, so nothing here relies on e
            // staying valid across esy_getel_exp.
            sy_entry(s).lint_flags |= SL_ANNOT_COUNT;
        }
        sy_entry(s).lint_flags |= lint_flags;
        return s;
    }
    Type func(Type ret, const std::vector<Type> &params, bool variable = false)
    {
        Type f = ty_mkfunc(ret);
        // An empty list becomes a single void parameter, that is, a prototype f(void). A type
        // straight from ty_mkfunc has no parameters recorded at all, and some tests use it for
        // that reason.
        if (params.empty() && !variable)
            ty_mkparm(f, TY_VOID, 0);
        for (Type p : params)
            ty_mkparm(f, p, 0);
        // The parameter of type 0 stands for the "..." and has to be added last.
        if (variable)
            ty_mkparm(f, 0, 0);
        return f;
    }
    // A call of SYM at a.c line 5 with arguments of TYPES; a string constant for each FORMATS
    // entry that is not null, in place of that argument.
    Call_expr call(int sym, const std::vector<Type> &types, const std::vector<const char *> &strings = {})
    {
        Call_expr c;
        c.sym = sym;
        // The call points at the fixture's vector, which the next call() clears, so just one built
        // call can be in use at a time.
        c.records = &records;
        c.value_type = TY_INT;
        records.clear();
        for (std::size_t i = 0; i < types.size(); ++i) {
            Call_arg a;
            a.type = types[i];
            // The records of an argument lie after end and up to start. With one record for each
            // argument, the first has end -1 and start 0, the second end 0 and start 1.
            a.end = static_cast<int>(records.size()) - 1;
            Ref r;
            // The strings list may be shorter than the types; the arguments beyond it become plain
            // variable uses.
            if (i < strings.size() && strings[i]) {
                r.kind = RFCONST;
                r.type = string_type;
                r.text = strings[i];
            } else {
                r.kind = RFUSE;
            }
            records.push_back(r);
            a.start = static_cast<int>(records.size()) - 1;
            c.args.push_back(a);
        }
        Ref callf;
        callf.kind = RFCALLF;
        records.push_back(callf);
        // The call's own record follows those of its arguments, so a call with two arguments has
        // record 2.
        c.record = static_cast<int>(records.size()) - 1;
        return c;
    }
    // Numbers come in list order, and the tests compare that order too.
    static std::vector<int> numbers()
    {
        std::vector<int> v;
        for (const Lint_msg &m : msg_list())
            v.push_back(m.number);
        return v;
    }
    // Used for exact wording, and as the explanation printed when an expectation fails.
    static std::string texts()
    {
        std::string t;
        for (const Lint_msg &m : msg_list())
            t += msg_expand(get_msg(m.number), m.args) + "\n";
        return t;
    }
    // The last parameter tells whether the caller uses the returned value. It defaults to true, so
    // that tests about arguments need not mention it.
    void check(int sym, const std::vector<Type> &types, const std::vector<const char *> &strings = {},
               bool used = true)
    {
        Call_expr c = call(sym, types, strings);
        chk_call_arg(used, c, at);
    }

    Type charp = 0, string_type = 0;
    std::vector<Ref> records;
    // The third number is the line: this position prints as a.c(5).
    Lint_coord at{0, 2, 5, 0};
};

struct Format_case {
    bool scanf;
    const char *format;
    // The types are given as functions and made when the case runs.
    std::vector<Type (*)()> args;
    std::vector<int> messages;
    const char *bits = nullptr;  // the description string of %b
};

Type t_int() { return TY_INT; }
Type t_uint() { return TY_UINT; }
Type t_char() { return TY_CHAR; }
Type t_short() { return TY_SHORT; }
Type t_long() { return TY_LONG; }
Type t_double() { return TY_DOUBLE; }
Type t_enum() { return ty_mktag(TY_ENUM, 0); }
Type t_intp() { return ty_mkptrto(TY_INT); }
Type t_uintp() { return ty_mkptrto(TY_UINT); }
Type t_voidp() { return ty_mkptrto(TY_VOID); }
Type t_charp() { return ty_mkptrto(TY_CHAR); }
Type t_doublep() { return ty_mkptrto(TY_DOUBLE); }
Type t_floatp() { return ty_mkptrto(TY_FLOAT); }
Type t_ldoublep() { return ty_mkptrto(TY_LDOUBLE); }

TEST_F(Checks, Formats)
{
    // In a print format each '*' takes an int of its own, so "%*.*s" needs three arguments. In a
    // scan format '*' suppresses the assignment and takes none, so "%*d %d" with two pointers has
    // one too many. A ']' directly after '[' belongs to the set, which is why "%[]abc]" is
    // complete and "%[abc" is not. Scanning with %d accepts a pointer to int or unsigned, but %u
    // wants the unsigned one.
    const Format_case cases[] = {
        {false, "%d %s", {t_int}, {E_TOO_FEW_ARG_FOR_FORMAT}},
        {false, "%d", {t_int, t_int}, {E_TOO_MANY_ARG_FOR_FMT}},
        {false, "%5.2ld", {t_long}, {}},
        {false, "%#d", {t_int}, {E_BAD_FORMAT_STR}},
        {false, "%lf", {t_double}, {E_BAD_FORMAT_STR}},
        {false, "%Ld", {t_int}, {E_BAD_FORMAT_STR}},
        {false, "%--d", {t_int}, {E_BAD_FORMAT_STR}},
        {false, "%", {}, {E_BAD_FORMAT_STR}},
        {false, "100%%", {}, {}},
        {false, "%*.*s", {t_int, t_int, t_charp}, {}},
        {false, "%d", {t_char}, {E_BAD_FORMAT_ARG_TYPE}},
        {false, "%d", {t_short}, {E_BAD_FORMAT_ARG_TYPE}},
        {false, "%d", {t_long}, {E_BAD_FORMAT_ARG_TYPE}},
        {false, "%d", {t_enum}, {}},
        {false, "%x", {t_uint}, {}},
        {false, "%p", {t_intp}, {E_BAD_FORMAT_ARG_TYPE}},
        {false, "%p", {t_voidp}, {}},
        {false, "%b", {t_long, t_charp}, {}, "\010\002ab\001cd"},
        {false, "%b", {t_long, t_charp}, {E_BAD_FORMAT_STR}, "\001\002ab"},
        {false, "%b", {t_long, t_charp}, {E_BAD_FORMAT_STR}, "\021\002ab"},
        {false, "%b", {t_long, t_charp}, {E_BAD_FORMAT_STR}, "\010\002ab\001"},
        {true, "%u", {t_uintp}, {}},
        {true, "%u", {t_intp}, {E_BAD_FORMAT_ARG_TYPE}},
        {true, "%d", {t_intp}, {}},
        {true, "%d", {t_uintp}, {}},
        {true, "%*d", {}, {}},
        {true, "%*d %d", {t_intp, t_intp}, {E_TOO_MANY_ARG_FOR_FMT}},
        {true, "%[]abc]", {t_charp}, {}},
        {true, "%[abc", {t_charp}, {E_BAD_FORMAT_STR}},
        {true, "%lf", {t_doublep}, {}},
        {true, "%lf", {t_floatp}, {E_BAD_FORMAT_ARG_TYPE}},
        {true, "%Lf", {t_ldoublep}, {}},
        {true, "%Lf", {t_doublep}, {E_BAD_FORMAT_ARG_TYPE}},
    };
    for (const Format_case &c : cases) {
        SCOPED_TRACE(c.format);
        // Without this, the messages of the earlier formats would be counted again in this case.
        msg_reset();
        // The annotation 1 goes with the format being the first argument; the arguments it
        // describes follow from the second on.
        int f = function(c.scanf ? "scan" : "print", func(TY_INT, {charp}, true),
                         c.scanf ? SL_SCANFLIKE : SL_PRINTFLIKE, 1);
        std::vector<Type> types = {charp};
        std::vector<const char *> strings = {c.format};
        for (auto make : c.args) {
            types.push_back(make());
            strings.push_back(nullptr);
        }
        // The description string of %b is the last argument in those rows, so it replaces the null
        // entry put there by the loop.
        if (c.bits)
            strings.back() = c.bits;
        check(f, types, strings);
        EXPECT_EQ(numbers(), c.messages) << texts();
    }
}

TEST_F(Checks, FormatTypeIsNamed)
{
    int f = function("print", func(TY_INT, {charp}, true), SL_PRINTFLIKE, 1);
    // The strings list covers just the format, so argument 2 is an int variable, which the message
    // sets against the long that %ld asks for.
    check(f, {charp, TY_INT}, {"%ld"});
    EXPECT_EQ(texts(), "function argument type inconsistent with format: print(arg 2) int  and (format) long  in "
                       "a.c(5)\n");
}

TEST_F(Checks, ValueUsedAndIgnored)
{
    Type fi = func(TY_INT, {}), fv = func(TY_VOID, {});
    int cast = function("cast", fi), statement = function("statement", fi), used = function("used", fi),
        v = function("v", fv);
    // This call is built by hand because the conversion to void has to stand right behind the
    // call's record. It must be added after call(), which clears the records, and before the next
    // check() does so again.
    Call_expr c = call(cast, {});
    Ref to_void;
    to_void.kind = RFUOPER;
    to_void.type = TY_VOID;
    records.push_back(to_void);
    chk_call_arg(false, c, at);
    check(statement, {}, {}, false);
    check(used, {}, {}, true);
    check(v, {}, {}, false);
    // A cast to void counts as neither used nor ignored, unlike the bare statement below. A
    // function returning void has nothing to ignore either.
    EXPECT_EQ(sy_entry(cast).lint_flags & (SL_VALUE_USED | SL_VALUE_IGNORED), 0u);
    EXPECT_EQ(sy_entry(statement).lint_flags & (SL_VALUE_USED | SL_VALUE_IGNORED), SL_VALUE_IGNORED);
    EXPECT_EQ(sy_entry(used).lint_flags & (SL_VALUE_USED | SL_VALUE_IGNORED), SL_VALUE_USED);
    EXPECT_EQ(sy_entry(v).lint_flags & SL_VALUE_IGNORED, 0u);
    EXPECT_TRUE(msg_list().empty()) << texts();
}

TEST_F(Checks, FunctionKnownOnlyFromCalls)
{
    int f = function("f", ty_mkfunc(TY_INT));
    sy_entry(f).flags = 0;
    check(f, {TY_INT, charp, TY_LONG});
    EXPECT_TRUE(msg_list().empty());
    at = Lint_coord{0, 3, 9, 0};
    check(f, {TY_INT, charp});
    EXPECT_EQ(texts(), "function called with variable number of args: f in a.c(5) and a.c(9)\n");
}

TEST_F(Checks, ArgumentCounts)
{
    int f = function("f", func(TY_INT, {TY_INT, charp}, true));
    // Two parameters are declared and the three further arguments belong to the variable part, so
    // nothing is reported. The single argument below is too few even for a variable function.
    check(f, {TY_INT, charp, TY_LONG, TY_LONG, TY_DOUBLE});
    EXPECT_TRUE(msg_list().empty()) << texts();
    check(f, {TY_INT});
    EXPECT_EQ(numbers(), std::vector<int>{E_FUNC_USED_VAR_ARG});
    msg_reset();
    int g = function("g", func(TY_INT, {TY_INT}));
    check(g, {TY_INT, TY_INT});
    EXPECT_EQ(numbers(), std::vector<int>{E_FUNC_USED_VAR_ARG});
    msg_reset();
    // The annotation asks for two checked arguments. One message is expected for the two calls:
    // one argument is too few, while four are accepted.
    int v2 = function("v2", func(TY_INT, {TY_INT, TY_INT}, true), 0, 2);
    check(v2, {TY_INT});
    check(v2, {TY_INT, TY_INT, charp, charp});
    EXPECT_EQ(numbers(), std::vector<int>{E_FUNC_USED_VAR_ARG});
}

TEST_F(Checks, PointerArguments)
{
    Type cchar = ty_mkqual(TY_CHAR, TQ_CONST);
    Type charpp = ty_mkptrto(charp), ccharpp = ty_mkptrto(ty_mkptrto(cchar));
    Type voidpp = ty_mkptrto(ty_mkptrto(TY_VOID));
    struct Case {
        int version;
        Type param, arg;
        bool fits;
    };
    // The same pair of pointer types gives different results by language version: char ** passed
    // for void ** is accepted in versions 1 and 9 and reported in 2 and 6. An array of char fits a
    // char * parameter.
    const Case cases[] = {
        {2, ccharpp, charpp, true},          {2, ty_mkptrto(TY_VOID), ty_mkptrto(TY_INT), true},
        {1, voidpp, charpp, true},           {9, voidpp, charpp, true},
        {2, voidpp, charpp, false},          {6, voidpp, charpp, false},
        {2, charp, ty_mkptrto(TY_INT), false}, {2, charp, ty_mkaryof(TY_CHAR, 4), true},
    };
    for (const Case &c : cases) {
        msg_reset();
        version = c.version;
        int f = function("f", func(TY_INT, {c.param}));
        check(f, {c.arg});
        EXPECT_EQ(msg_list().empty(), c.fits) << c.version << " " << texts();
    }
}

TEST_F(Checks, ConstantArguments)
{
    struct Case {
        // The first field sets the p flag, under which an int constant no longer fits a long
        // parameter, although it still fits an unsigned one. Zero fits a pointer even after a
        // conversion to long, and 1 does not. An empty record list stands for a variable, which
        // gets none of the allowance made for constants.
        bool portable;
        Type param;
        std::vector<Ref> arg;  // the argument's records
        Type type;
        bool fits;
    };
    Ref zero, one, to_long;
    zero.kind = one.kind = RFCONST;
    zero.type = one.type = TY_INT;
    one.operand = 1;
    to_long.kind = RFUOPER;
    to_long.operand = 104;
    to_long.type = TY_LONG;
    const Case cases[] = {
        {false, charp, {zero}, TY_INT, true},
        {false, charp, {zero, to_long}, TY_LONG, true},
        {false, charp, {one}, TY_INT, false},
        {false, TY_UINT, {one}, TY_INT, true},
        {false, TY_LONG, {one}, TY_INT, true},
        {false, TY_UINT, {}, TY_INT, false},
        {true, TY_UINT, {one}, TY_INT, true},
        {true, TY_LONG, {one}, TY_INT, false},
        {true, TY_ULONG, {one}, TY_LONG, true},
    };
    for (const Case &c : cases) {
        msg_reset();
        ln_flag('p') = c.portable;
        int f = function("f", func(TY_INT, {c.param}));
        // call() supplies the frame only. It writes one record for an argument, but a converted
        // constant needs two, so the records, the argument and the call's index are all set again
        // below.
        Call_expr cl = call(f, {});
        records.clear();
        Ref plain;
        plain.kind = RFUSE;
        if (c.arg.empty())
            records.push_back(plain);
        for (const Ref &r : c.arg)
            records.push_back(r);
        Call_arg a;
        a.type = c.type;
        // For a zero converted to long the records are 0 and 1, so start is 1 and the call's
        // record becomes 2; end is -1 because nothing comes before the only argument.
        a.start = static_cast<int>(records.size()) - 1;
        a.end = -1;
        cl.args = {a};
        Ref callf;
        callf.kind = RFCALLF;
        records.push_back(callf);
        cl.record = static_cast<int>(records.size()) - 1;
        chk_call_arg(true, cl, at);
        EXPECT_EQ(msg_list().empty(), c.fits) << texts();
    }
}

TEST_F(Checks, UsedValueOfAnotherType)
{
    int f = function("f", func(TY_INT, {}));
    Call_expr c = call(f, {});
    // The caller takes the value as long while the function returns int; the message names both
    // types and both places.
    c.value_type = TY_LONG;
    chk_call_arg(true, c, at);
    EXPECT_EQ(texts(), "value type used inconsistently: f in a.c(1) int () and a.c(5) long ()\n");
}

TEST_F(Checks, StructuresByValue)
{
    ln_flag('S') = 1;
    Type s = ty_mktag(TY_STRUCT, new_sy(st_lookup("S")));
    int f = function("f", func(TY_INT, {s}, true));
    // Two structures are passed but one message is expected, since the first matches a declared
    // structure parameter. The call of g below, which declares none, gets a message for each
    // structure and none for the int between them.
    check(f, {s, s});
    EXPECT_EQ(numbers(), std::vector<int>{E_STRUCT_BY_VALUE});
    msg_reset();
    int g = function("g", ty_mkfunc(TY_INT));
    sy_entry(g).flags = 0;
    check(g, {s, TY_INT, s});
    EXPECT_EQ(numbers(), (std::vector<int>{E_STRUCT_BY_VALUE, E_STRUCT_BY_VALUE}));
    // TearDown does not clear this flag, so the test has to.
    ln_flag('S') = 0;
}

TEST_F(Checks, CallOfAPointerIsNotChecked)
{
    int p = function("p", ty_mkptrto(func(TY_INT, {})));
    // The argument does not match the (void) prototype behind the pointer, yet nothing is reported
    // and the value is not marked as used.
    check(p, {TY_INT});
    EXPECT_TRUE(msg_list().empty());
    EXPECT_EQ(sy_entry(p).lint_flags & SL_VALUE_USED, 0u);
}
}
