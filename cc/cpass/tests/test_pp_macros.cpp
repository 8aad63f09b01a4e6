// The macro table and expansion from inside: records, the first-characters filter, stored
// definitions, expanded compile-mode lists, the #if and directive contexts, and the token pool.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "mpass/expand.h"
#include "mpass/macro.h"
#include "mpass/macro_expand.h"
#include "mpass/mpass.h"
#include "mpass/token.h"

namespace {
const bool set_up = (cpass_diag_setup(), true);

// Leaves whitespace tokens out and puts one space between the others, so 1 +2 in a source reads
// back as "1 + 2" and expectations do not depend on spacing.
std::string text(const tk_token *t)
{
    std::string s;
    for (; t; t = t->next)
        if (t->kind != tk_ws)
            s += (s.empty() ? "" : " ") + std::string(t->text, static_cast<std::size_t>(t->length));
    return s;
}

struct Outcome {
    std::vector<std::string> lists;
    // Runs parallel to lists: lines[i][j] is the line of the j-th token that is not whitespace in
    // lists[i].
    std::vector<std::vector<long>> lines;
    std::string err;
};

std::string write_source(const std::string &source)
{
    char path[] = "/tmp/pp_macros_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, source.data(), source.size()), static_cast<ssize_t>(source.size()));
    close(fd);
    return path;
}

// Sets the preprocessor up on SOURCE in compile mode.
std::string start(const std::string &source, std::vector<const char *> opts = {"-Xa"})
{
    std::string path = write_source(source);
    pp_init("cpass", nullptr);
    for (const char *o : opts)
        pp_opt(o[1], o[2] ? o + 2 : nullptr);
    pp_opt(-1, path.c_str());
    pp_opt(-1, nullptr);
    // The caller must unlink this path; the source is still to be read when this returns.
    return path;
}

Outcome compile(const std::string &source, std::vector<const char *> opts = {"-Xa"})
{
    // Capturing begins before start so that messages from the options are caught too. The macro
    // table keeps its records after the run, which is why tests can call st_lookup afterwards.
    testing::internal::CaptureStderr();
    std::string path = start(source, opts);
    Outcome r;
    while (tk_token *list = lx_gettokens()) {
        r.lists.push_back(text(list));
        std::vector<long> lines;
        for (tk_token *t = list; t; t = t->next)
            if (t->kind != tk_ws)
                lines.push_back(t->line);
        r.lines.push_back(lines);
    }
    r.err = testing::internal::GetCapturedStderr();
    unlink(path.c_str());
    return r;
}

// Expands TEXT (a line of the source, after DEFS) with FN in the state left by DEFS.
std::string expand_with(tk_token *(*fn)(tk_token *), const std::string &defs, const char *line,
                        std::string *err = nullptr, std::vector<const char *> opts = {"-Xa"})
{
    testing::internal::CaptureStderr();
    std::string path = start(defs, opts);
    // Reading to the end makes the definitions take effect and leaves no source lines for fn to
    // draw on.
    while (lx_gettokens()) {
    }
    // fn takes over the list it is given; the one it returns is what must be freed.
    tk_token *list = fn(tk_tokenize(line));
    std::string s = text(list);
    tk_rml(list);
    std::string e = testing::internal::GetCapturedStderr();
    if (err)
        *err = e;
    unlink(path.c_str());
    return s;
}
}  // namespace

TEST(MacroTable, FilterAndLookup)
{
    ASSERT_TRUE(set_up);
    compile("#define ABCDEFGHIJ 1\n#define xy 2\n");
    EXPECT_TRUE(st_maybe("xy", 2));
    EXPECT_NE(st_lookup("xy", 2), nullptr);
    // Only the first eight characters enter the filter.
    EXPECT_TRUE(st_maybe("ABCDEFGHZZ", 10));
    EXPECT_EQ(st_lookup("ABCDEFGHZZ", 10), nullptr);
    EXPECT_NE(st_lookup("ABCDEFGHIJ", 10), nullptr);
    // A character at a position no name had: rejected without a search.
    EXPECT_FALSE(st_maybe("yx", 2));
    EXPECT_FALSE(st_maybe("x", 0));
    // Specials are records; `defined` never reports as a macro.
    EXPECT_NE(st_lookup("__LINE__", 8), nullptr);
    EXPECT_EQ(st_lookup("defined", 7), nullptr);
    // st_find returns the bare record, even where st_lookup answers null because the name does not
    // count as a macro. Undefined names behave the same way.
    ASSERT_NE(st_find("defined", 7), nullptr);
    EXPECT_EQ(st_find("defined", 7)->flags, 0x80u);
    EXPECT_EQ(st_find("__STDC__", 8)->flags, 0x108u | st_simple);
}

TEST(MacroTable, StoredDefinition)
{
    compile("#define F(a,bb) bb+a  #a\n#define O x\n#define S 1 +2\n");
    st_macro *f = st_lookup("F", 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parameters, 2);
    // The stored text: name, parameter names, a zero, the replacement texts.
    EXPECT_STREQ(f->name, "Fa,bb");
    EXPECT_EQ(st_param_name(f, 1), "bb");
    std::vector<unsigned short> kinds;
    for (tk_token *t = f->replacement; t; t = t->next) {
        kinds.push_back(t->kind);
        EXPECT_TRUE(t->browser & 1);
        // The token texts point into the storage of the macro itself, so they do not depend on the
        // source buffer, which is reused.
        EXPECT_TRUE(t->text >= f->name && t->text <= f->name + 10);
    }
    EXPECT_EQ(kinds, (std::vector<unsigned short>{tk_param, tk_plus, tk_param, tk_ws, tk_param_str}));
    // Parameter indexes start at 0: the replacement begins with bb, the second parameter.
    EXPECT_EQ(f->replacement->aux, 1);
    EXPECT_FALSE(f->flags & st_simple);
    st_macro *o = st_lookup("O", 1);
    // -1 marks a macro without a parameter list; a macro with one has its count here, 2 for F.
    EXPECT_EQ(o->parameters, -1);
    // The replacement of O is an identifier, which may itself need expanding; that of S has just
    // numbers and an operator, and S is marked simple.
    EXPECT_FALSE(o->flags & st_simple);
    EXPECT_TRUE(st_lookup("S", 1)->flags & st_simple);
    EXPECT_EQ(text(st_lookup("S", 1)->replacement), "1 + 2");
}

TEST(MacroTable, UndefinedKeepsItsRecord)
{
    compile("#define X 1\n#undef X\n");
    EXPECT_EQ(st_lookup("X", 1), nullptr);
    st_macro *x = st_find("X", 1);
    ASSERT_NE(x, nullptr);
    // -2 marks a record whose macro was undefined. Defining the name again sets an ordinary count.
    EXPECT_EQ(x->parameters, -2);
    compile("#define X 1\n#undef X\n#define X(a) a\n");
    EXPECT_EQ(st_find("X", 1)->parameters, 1);
}

TEST(MacroTable, ParameterIndexAbove255)
{
    // Argument i is the number i, so the output shows which index was used. An index cut to eight
    // bits would turn 299 and 256 into 43 and 0.
    std::string def = "#define M(";
    for (int i = 0; i < 300; ++i)
        def += (i ? ",p" : "p") + std::to_string(i);
    def += ") p299 p256\n";
    Outcome r = compile(def + "M(" + [] {
        std::string a;
        for (int i = 0; i < 300; ++i)
            a += (i ? "," : "") + std::to_string(i);
        return a;
    }() + ")\n");
    st_macro *m = st_lookup("M", 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->replacement->aux, 299);
    ASSERT_EQ(r.lists.size(), 1u);
    EXPECT_EQ(r.lists[0], "299 256");
}

TEST(Expand, CompileModeListsCarryTheInvocationLine)
{
    Outcome r = compile("#define F(a,b) a+b __LINE__\nF(1,\n2\n)\nnext\n");
    ASSERT_EQ(r.lists.size(), 2u);
    EXPECT_EQ(r.lists[0], "1 + 2 2");
    EXPECT_EQ(r.lines[0], (std::vector<long>{2, 2, 2, 2}));
    EXPECT_EQ(r.lists[1], "next");
    EXPECT_EQ(r.lines[1], (std::vector<long>{5}));
}

TEST(Expand, NameAtEndOfLineWithoutParen)
{
    Outcome r = compile("#define F(a) a\nx F\ny F\n(1)\n");
    // The second line is read to look for "(" and stays in the same list.
    ASSERT_EQ(r.lists.size(), 1u);
    EXPECT_EQ(r.lists[0], "x F y 1");
    EXPECT_EQ(r.lines[0], (std::vector<long>{2, 2, 3, 3}));
}

TEST(Expand, DirectiveHeldBackWhileLookingForParen)
{
    Outcome r = compile("#define F(a) a\nF\n#define Y 2\nY\n");
    ASSERT_EQ(r.lists.size(), 2u);
    // The search for a parenthesis meets a directive, so F is delivered unexpanded first. The
    // #define then takes effect in time for Y.
    EXPECT_EQ(r.lists[0], "F");
    EXPECT_EQ(r.lists[1], "2");
}

TEST(Expand, NoMacroStaysHidden)
{
    // Expanding f(2) ends in g, whose argument (9) comes from the source behind it. The two
    // expansions overlap, and the hidden marks must still be cleared.
    compile("#define f(a) a*g\n#define g(a) f(a)\n#define x x\nf(2)(9) x\n");
    EXPECT_FALSE(st_hidden(st_lookup("f", 1)));
    EXPECT_FALSE(st_hidden(st_lookup("g", 1)));
    EXPECT_FALSE(st_hidden(st_lookup("x", 1)));
}

TEST(Expand, TokensGoBackToThePool)
{
    std::string defs = "#define cat(a,b) a ## b\n#define str(s) #s\n#define F(a,b) [a|b] str(a) cat(a,b)\n"
                       "#define G F\n";
    testing::internal::CaptureStderr();
    std::string path = start(defs);
    while (lx_gettokens()) {
    }
    // Taken after the definitions are read, so their stored tokens belong to the baseline. With 50
    // rounds, even one token lost per round would show.
    long before = tk_inuse();
    for (int i = 0; i < 50; ++i) {
        // Covers nested parentheses in an argument, a name whose argument list follows its
        // expansion, and a paste of . and x that forms no valid token.
        tk_token *list = ex_input(tk_tokenize("G(x, (y,z)) F(1,2) cat(+,+) cat(.,x)\n"));
        tk_rml(list);
    }
    EXPECT_EQ(tk_inuse(), before);
    testing::internal::GetCapturedStderr();
    unlink(path.c_str());
}

TEST(Expand, ConditionContext)
{
    const std::string defs = "#define X 1\n#define F(a) a\n#define D defined(X)\n";
    // The operand of defined is read before expansion; otherwise X would already be 1. Z is no
    // macro and is left for the evaluator.
    EXPECT_EQ(expand_with(ex_condexpr, defs, "defined X + defined(X) + defined ( Y ) + Z\n"),
              "1 + 1 + 0 + Z");
    EXPECT_EQ(expand_with(ex_condexpr, defs, "D && defined defined\n"), "1 && 0");
    EXPECT_EQ(expand_with(ex_condexpr, defs, "defined __LINE__ F(X)\n"), "1 1");
    std::string err;
    // A misplaced defined yields 1 and drops the rest of the line, so the + 3 is missing from the
    // result.
    EXPECT_EQ(expand_with(ex_condexpr, defs, "X + defined + 3\n", &err), "1 + 1");
    EXPECT_NE(err.find("invalid use of \"defined\" operator"), std::string::npos);
    EXPECT_EQ(expand_with(ex_condexpr, defs, "defined(X\n", &err), "1");
    EXPECT_NE(err.find("invalid use of \"defined\" operator"), std::string::npos);
    // Outside #if, defined is an ordinary identifier.
    EXPECT_EQ(expand_with(ex_input, defs, "defined X\n"), "defined 1");
}

TEST(Expand, PredicateHook)
{
    // The hook receives the list from the # onwards, owns the tokens it replaces and must return
    // the remaining list attached to its result.
    ex_predicate = [](tk_token *sharp) {
        // Replaces "# name" by 7.
        tk_token *name = sharp->next;
        tk_token *rest = name ? name->next : nullptr;
        // Cuts the name off from the rest, so that tk_rml frees the # and the name but not the
        // tokens still needed.
        if (name)
            name->next = nullptr;
        tk_rml(sharp);
        // tk_bool(1) supplies a token of length 1, so replacing the text pointer is enough for
        // another single digit.
        tk_token *v = tk_bool(1);
        v->text = "7";
        v->next = rest;
        return v;
    };
    EXPECT_EQ(expand_with(ex_condexpr, "#define X 1\n", "#m X\n"), "7 1");
    EXPECT_EQ(expand_with(ex_input, "#define X 1\n", "#m X\n"), "# m 1");
    // The hook is global, so it is cleared for the check below and for later tests.
    ex_predicate = nullptr;
    EXPECT_EQ(expand_with(ex_condexpr, "#define X 1\n", "#m X\n"), "# m 1");
}

TEST(Expand, DirectiveContextReadsNoLines)
{
    EXPECT_EQ(expand_with(ex_directive, "#define F(a) <a>\n#define N 4\n", "N F\n"), "4 F");
    std::string err;
    // A directive ends with its line, so an open argument list is an error here instead of a
    // reason to read on, and the tokens stay as written.
    EXPECT_EQ(expand_with(ex_directive, "#define F(a) <a>\n", "F(1\n", &err), "F ( 1");
    EXPECT_NE(err.find("EOF in argument list of macro: F"), std::string::npos);
}

TEST(Expand, RecursionUnderTransitionMode)
{
    auto run = [] {
        // Unlinked right after the setup because the fatal error ends the process before later
        // cleanup; an open file stays readable without its name.
        unlink(start("#define a b\n#define b a\na\n", {"-Xt"}).c_str());
        while (lx_gettokens()) {
        }
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(2), "line 3: fatal: macro recursion");
    // Direct self-reference is not fatal in this mode, unlike the cycle through a and b: x and
    // F(1) come back unchanged. G(G)(2) first gives G, which then takes (2).
    Outcome r = compile("#define x x\nx\n#define F(y) F(y)\nF(1)\n#define G(y) y\nG(G)(2)\n", {"-Xt"});
    EXPECT_EQ(r.lists, (std::vector<std::string>{"x", "F ( 1 )", "2"}));
}
