// The optimiser's rewrites, as tables of trees before and after op_optim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/core_support.h"
#include "layout.h"
#include "options.h"
#include "opst.h"
#include "sym.h"
#include "tables_support.h"
#include "tree_build.h"
#include "tree_text.h"

namespace {
// One row: a tree in the notation of Tree_text, and the text expected after op_optim. A suffix
// such as ":uint" gives a constant's type.
struct Rewrite {
    const char *before;
    const char *after;
    const char *message;  // in standard error (null: nothing)
};

// The symbols the tables use: a struct S { int k, k2, m; unsigned f : 10, b : 3; }, variables of
// several types and classes, functions without prototypes.
class Optimiser : public testing::Test {
protected:
    Tree_text text;

    void SetUp() override
    {
        init_tables();
        mkdope();
        // GoogleTest calls SetUp for each test, but the symbols are to be made once per process.
        // The static keeps the struct type for later tests, which need it again for ptrS.
        static Type s_type = 0;
        if (!s_type) {
            s_type = ty_mktag(TY_STRUCT, 0);
            std::vector<Layout_member> members;
            struct Member {
                const char *name;
                Type type;
                int width;
            };
            // With 32-bit ints, k, k2 and m lie at bytes 0, 4 and 8, and f and b share the word at
            // byte 12. These offsets appear in the expected trees, so changing a member changes
            // the member tests. F takes bits 0 to 9 of its word and b bits 10 to 12.
            for (const Member &m : {Member{"k", TY_INT, -1}, {"k2", TY_INT, -1}, {"m", TY_INT, -1},
                                    {"f", TY_UINT, 10}, {"b", TY_UINT, 3}})
                members.push_back({make_symbol(m.name, SY_MEMBER, m.type, SC_STRMBR), m.type, m.width >= 0,
                                   m.width < 0 ? 0 : m.width});
            su_layout(s_type, members);
            struct Variable {
                const char *name;
                Type type;
                unsigned char sclass;
            };
            // The classes matter: s is static and t automatic, and the address of a member folds
            // to a constant for s but keeps its U& node for t. V is volatile, to show which
            // accesses must stay. The string functions are declared because the builtin calls fall
            // back to them.
            for (const Variable &v :
                 {Variable{"x", TY_INT, SC_EXTERN}, {"j", TY_INT, SC_EXTERN}, {"u", TY_UINT, SC_EXTERN},
                  {"c", TY_CHAR, SC_EXTERN}, {"v", ty_mkqual(TY_INT, TQ_VOLATILE), SC_EXTERN},
                  {"d", TY_DOUBLE, SC_EXTERN}, {"ll", TY_LLONG, SC_EXTERN},
                  {"p", ty_mkptrto(TY_INT), SC_EXTERN}, {"q", ty_mkptrto(TY_INT), SC_EXTERN},
                  {"cp", ty_mkptrto(TY_CHAR), SC_EXTERN}, {"a", ty_mkaryof(TY_INT, 10), SC_STATIC},
                  {"s", s_type, SC_STATIC}, {"s2", s_type, SC_STATIC}, {"t", s_type, SC_AUTO},
                  {"ps", ty_mkptrto(s_type), SC_EXTERN}, {"f", ty_frint, SC_EXTERN},
                  {"strlen", ty_frint, SC_EXTERN}, {"strcpy", ty_frint, SC_EXTERN},
                  {"strncpy", ty_frint, SC_EXTERN}})
                make_symbol(v.name, SY_NORMAL, v.type, v.sclass);
        }
        // Set for every test, as text belongs to the fixture object and that is new each time. It
        // has to follow the block above, since ptrS is made from s_type.
        text.types = {{"int", TY_INT}, {"short", TY_SHORT}, {"char", TY_CHAR}, {"uint", TY_UINT},
                      {"ptrS", ty_mkptrto(s_type)}, {"double", TY_DOUBLE},
                      {"uchar", TY_UCHAR}, {"llong", TY_LLONG}, {"ullong", TY_ULLONG}};
    }

    void check(const Rewrite &r)
    {
        ND1 *t = nullptr;
        // Building the tree is inside the capture as well, so a row without a message also
        // requires that the builder prints nothing.
        std::string err = stderr_of([&] { t = op_optim(text.build(r.before)); });
        EXPECT_EQ(Tree_text::print(t), r.after) << r.before;
        if (r.message)
            EXPECT_THAT(err, testing::HasSubstr(r.message)) << r.before;
        else
            EXPECT_EQ(err, "") << r.before;
        // The tree must outlive the print above. It is freed here so that rows don't pile up
        // nodes.
        t1free(t);
    }
};

// Powers of two become shifts and masks, 8 giving a shift by 3 or a mask of 7. For division and
// remainder this is done for unsigned u but not for signed x: -1 / 8 is 0 while -1 >> 3 gives -1,
// and -1 % 8 is -1 while -1 & 7 gives 7. Multiplication has no such difference, so x * 8 does
// become a shift.
TEST_F(Optimiser, ConstantOperands)
{
    // An operand whose value no longer matters is still evaluated: 0 * f() becomes a comma that
    // calls f and yields 0. Under && and || the call disappears, because C doesn't evaluate the
    // right side there. V *= 1 stays, since it reads and writes a volatile. Bad shift counts and
    // zero divisors are reported. A count of 40 is left in the tree, while a count of -1 leaves
    // just x.
    for (const Rewrite &r : std::initializer_list<Rewrite>{
             {"(* x 8)", "(<< x 3)", nullptr},
             {"(* 8 x)", "(<< x 3)", nullptr},
             {"(* x 1)", "x", nullptr},
             {"(*= v 1)", "(*= v 1)", nullptr},
             {"(* x 6)", "(* x 6)", nullptr},
             {"(/ u 8)", "(>> u 3:uint)", nullptr},
             {"(/ x 8)", "(/ x 8)", nullptr},
             {"(/ x 1)", "x", nullptr},
             {"(% u 8)", "(& u 7:uint)", nullptr},
             {"(% x 8)", "(% x 8)", nullptr},
             {"(% x -1)", "(,OP x 0)", nullptr},
             {"(%= x 1)", "(= x 0)", nullptr},
             {"(* x 0)", "(,OP x 0)", nullptr},
             {"(*= x 0)", "(= x 0)", nullptr},
             {"(* 0 (call f))", "(,OP (CALL &f) 0)", nullptr},
             {"(+ x 0)", "x", nullptr},
             {"(| 0 x)", "x", nullptr},
             {"(- 0 x)", "(U- x)", nullptr},
             {"(- x 3)", "(- x 3)", nullptr},
             {"(+ x -3)", "(- x 3)", nullptr},
             {"(- x j)", "(- x j)", nullptr},
             {"(<< x 40)", "(<< x 40)", "shift count negative or too big: << 40"},
             {"(<< x -1)", "x", "shift count negative or too big: << -1"},
             {"(/ x 0)", "(/ x 0)", "division by 0"},
             {"(% x 0)", "(% x 0)", "modulus by 0"},
             {"(&& 0 (call f))", "0:long", nullptr},
             {"(|| 1 (call f))", "1:long", nullptr},
             {"(? 0 x j)", "j", nullptr},
             {"(? 2 x j)", "x", nullptr},
             {"(&& x 5)", "(&& x 5)", nullptr},
             {"(&& x (U& x))", "(&& x 1)", nullptr},
             {"(! 5)", "0", nullptr},
             {"(! 0)", "1", nullptr},
             {"(|| 0 x)", "(|| 0 x)", nullptr},
             {"(% u 1)", "(,OP u 0:uint)", nullptr},
             {"(/ d 0.0)", "(/ d 0.0)", "division by 0"},
         })
        check(r);
}

// Two constants around one variable are joined: x + 3 - 5 becomes x - 2, and x & 12 & 10 becomes x
// & 8. If the result does nothing, the operator goes too, as in x ^ 3 ^ 3. With a variable as the
// second operand, the constant moves outward, where a further constant can meet it.
TEST_F(Optimiser, Cascades)
{
    // Two shifts by 20 stay apart, because a single shift by 40 is too big for a 32-bit int. A
    // shift inside a multiplication is turned back into a factor: ll << 8 times 7 is 256 * 7 =
    // 1792. The row with 40 gives 3 * 2^40, which checks that the factor is computed in 64 bits.
    for (const Rewrite &r : std::initializer_list<Rewrite>{
             {"(+ (+ x 3) 5)", "(+ x 8)", nullptr},
             {"(- (+ x 3) 5)", "(- x 2)", nullptr},
             {"(+ (- x 3) 5)", "(+ x 2)", nullptr},
             {"(- (- x 3) 5)", "(- x 8)", nullptr},
             {"(+ (- x 3) 3)", "x", nullptr},
             {"(* (* x 3) 5)", "(* x 15)", nullptr},
             {"(* (* x 3) 4)", "(* x 12)", nullptr},
             {"(<< (<< x 2) 3)", "(<< x 5)", nullptr},
             {"(<< (<< x 20) 20)", "(<< (<< x 20) 20)", nullptr},
             {"(>> (>> u 2) 3)", "(>> u 5)", nullptr},
             {"(& (& x 12) 10)", "(& x 8)", nullptr},
             {"(| (| x 1) 2)", "(| x 3)", nullptr},
             {"(^ (^ x 3) 3)", "x", nullptr},
             {"(+ (+ x 3) j)", "(+ (+ x j) 3)", nullptr},
             {"(* (<< x 2) j)", "(<< (* x j) 2)", nullptr},
             {"(* (<< ll 8) 7)", "(* ll 1792:llong)", nullptr},
             {"(* (<< ll 40) 3)", "(* ll 3298534883328:llong)", nullptr},
         })
        check(r);
}

// The rewrite needs the target as an operand of the right side, so x = j + 1 stays as it is. For a
// commutative operator it may be on either side, as in 1 + x. X = x % 3 is expected to stay too.
TEST_F(Optimiser, AssignmentOperators)
{
    // The constant takes the target's type: 300 added to a char becomes 44, which is 300 - 256,
    // and 2 multiplied into a double becomes 2.0. For the pointer p the 1 is already scaled to 4
    // bytes.
    for (const Rewrite &r : std::initializer_list<Rewrite>{
             {"(= x (+ x 1))", "(+= x 1)", nullptr},
             {"(= x (- x j))", "(-= x j)", nullptr},
             {"(= x (* x 8))", "(<<= x 3)", nullptr},
             {"(= x (^ x j))", "(^= x j)", nullptr},
             {"(= x (% x 3))", "(= x (% x 3))", nullptr},
             {"(= x (+ j 1))", "(= x (+ j 1))", nullptr},
             {"(= c (+ c 1))", "(+= c 1:char)", nullptr},
             {"(= c (+ c 300))", "(+= c 44:char)", nullptr},
             {"(= p (+ p 1))", "(+= p 4)", nullptr},
             {"(= d (* d 2))", "(*= d 2.0)", nullptr},
             {"(= x (+ 1 x))", "(+= x 1)", nullptr},
         })
        check(r);
}

// A member becomes its base plus a byte offset, which isn't printed when it is 0. The FLD number
// is the bit offset within the word times 64, plus the width: b has 10 * 64 + 3 = 643 and f has 0
// * 64 + 10 = 10.
TEST_F(Optimiser, AddressesAndMembers)
{
    // Indexes are scaled by the 4 bytes of an int, and constant parts are gathered into the
    // address: a[x + 1] becomes x << 2 plus &a+4. A pointer difference is divided by 4 in turn.
    // Members of a null pointer to the struct fold to plain numbers, so the address of k2 is 4.
    // Struct assignment takes the addresses of both sides.
    for (const Rewrite &r : std::initializer_list<Rewrite>{
             {"(STAR (U& x))", "x", nullptr},
             {"(U& x)", "&x", nullptr},
             {"(U& (STAR p))", "p", nullptr},
             {"(. s m)", "s@8", nullptr},
             {"(. s k)", "s", nullptr},
             {"(U& (. s m))", "&s+8", nullptr},
             {"(. t m)", "t@8", nullptr},
             {"(U& (. t m))", "(U& t@8)", nullptr},
             {"(-> ps m)", "(STAR (+ ps 8))", nullptr},
             {"(-> ps k)", "(STAR ps)", nullptr},
             {"(-> (conv:ptrS 0) m)", "(STAR 8)", nullptr},
             {"(U& (-> (conv:ptrS 0) k2))", "4", nullptr},
             {"(. s b)", "(FLD:643 s@12)", nullptr},
             {"(. t f)", "(FLD:10 t@12)", nullptr},
             {"(STAR (+ a 3))", "a@12", nullptr},
             {"(STAR (+ a x))", "(STAR (+ (<< x 2) &a))", nullptr},
             {"(STAR (+ a (+ x 1)))", "(STAR (+ (<< x 2) &a+4))", nullptr},
             {"(STAR (+ p (+ x 1)))", "(STAR (+ (+ p (<< x 2)) 4))", nullptr},
             {"(STAR (+ p (- x 1)))", "(STAR (- (+ p (<< x 2)) 4))", nullptr},
             {"(- p q)", "(/ (- p q) 4)", nullptr},
             {"(= s s2)", "(STASG &s &s2)", nullptr},
             {"(= t s)", "(STASG (U& t) &s)", nullptr},
         })
        check(r);
}

// An inner conversion goes only if the outer result can't depend on it. Short holds every char and
// long long every int, so those steps vanish. Char cuts an int, so that step stays. An unsigned
// long long would make a negative x large before it becomes a double, so it stays there, but not
// under a conversion to char, where just the low byte counts. With the double d as source, the
// inner step is kept.
TEST_F(Optimiser, Conversions)
{
    for (const Rewrite &r : std::initializer_list<Rewrite>{
             {"(conv:int x)", "x", nullptr},
             {"(conv:uint x)", "(CONV x)", nullptr},
             {"(conv:char 300)", "44:char", nullptr},
             {"(conv:int (conv:short c))", "(CONV c)", nullptr},
             {"(conv:int (conv:char x))", "(CONV (CONV x))", nullptr},
             {"(conv:double (conv:double x))", "(CONV x)", nullptr},
             {"(conv:int (conv:double x))", "(CONV (CONV x))", nullptr},
             {"(conv:char (conv:ullong x))", "(CONV x)", nullptr},
             {"(conv:double (conv:llong x))", "(CONV x)", nullptr},
             {"(conv:double (conv:ullong x))", "(CONV (CONV x))", nullptr},
             {"(conv:uchar (conv:ullong d))", "(CONV (CONV d))", nullptr},
             {"(conv:int (conv:llong d))", "(CONV (CONV d))", nullptr},
         })
        check(r);
}

// With ir_one_pass set, narrowing a variable or a static member gives the bare name, without a
// CONV node. Widening, and a change of sign at the same size, keep theirs.
TEST_F(Optimiser, NarrowedNamesWithTheCodeGeneratorInProcess)
{
    ir_one_pass = 1;
    for (const Rewrite &r : std::initializer_list<Rewrite>{
             {"(conv:char x)", "x", nullptr},
             {"(conv:short (. s m))", "s@8", nullptr},
             {"(conv:uint x)", "(CONV x)", nullptr},
             {"(conv:int c)", "(CONV c)", nullptr},
         })
        check(r);
    // The flag is global and the other tests expect 0. The checks are EXPECTs, which don't return
    // on failure, so this line is still reached.
    ir_one_pass = 0;
}

// Only names with the __builtin_ prefix are expanded; plain strlen stays a call. Copying "ab"
// takes 3 bytes with its terminator, or 2 under a strncpy limit of 2. A limit of 5 needs zero
// padding past the literal, so it stays a call. The expansion uses cp twice, for the copy and for
// the result, so an argument with a side effect such as cp += 1 is left to the real function,
// where it happens once.
TEST_F(Optimiser, BuiltinStringFunctions)
{
    for (const Rewrite &r : std::initializer_list<Rewrite>{
             {"(call __builtin_strlen \"abc\")", "3", nullptr},
             {"(call strlen \"abc\")", "(CALL &strlen (ARG \"abc\"))", nullptr},
             {"(call __builtin_strcpy cp \"ab\")", "(,OP (STRCPY 3 (, cp \"ab\")) cp)", nullptr},
             {"(call __builtin_strncpy cp \"ab\" 2)", "(,OP (STRCPY 2 (, cp \"ab\")) cp)", nullptr},
             {"(call __builtin_strncpy cp \"ab\" 5)", "(CALL &strncpy (, (, (ARG cp) (ARG \"ab\")) (ARG 5)))", nullptr},
             {"(call __builtin_strcpy (+= cp 1) \"ab\")",
              "(CALL &strcpy (, (ARG (+= cp 1)) (ARG \"ab\")))", nullptr},
         })
        check(r);
}
}
