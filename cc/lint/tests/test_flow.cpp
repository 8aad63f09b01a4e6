// The flow model of a unit built from reference records, and the names of analysis objects.
#include <string>
#include <vector>

#include "anobj.h"
#include "lint_test_env.h"
#include "lnflow.h"
#include "lsym.h"
#include "opst.h"
#include "sym.h"
#include "types.h"

namespace {
// Each test writes the records of a function body by hand, builds the flow model of f from them
// and inspects nodes, edges, statements and objects. The records are in postfix order: x = 1 is
// the use of x, the constant, the assignment and the end of the statement.
class Flow : public LintTest {
protected:
    void SetUp() override
    {
        LintTest::SetUp();
        // Both resets, and the symbol and types below, come after the base set-up because that
        // empties the tables.
        an_reset(0);
        flow_reset();
        intp = ty_mkptrto(TY_INT);
        f = symbol("f", ty_mkfunc(TY_INT), LC_EXTERN);
        // The void parameter makes f a function without parameters; a test that needs some gives f
        // another type before it builds the unit.
        ty_mkparm(sy_entry(f).type, TY_VOID, 0);
    }
    // The branch tests set this byte, which is global and would carry over to later tests.
    void TearDown() override { lint_opts.cl_opt[0] = 0; }

    static int symbol(const char *name, Type t, unsigned char sclass = LC_LOCAL, int annotation = 0)
    {
        int s = new_sy(st_lookup(name));
        sy_entry(s).type = t;
        sy_entry(s).sclass = sclass;
        // The annotation marks functions with special behaviour, such as one that does not return
        // or one that allocates.
        if (annotation)
            esy_getel_exp(s).annot_byte = annotation;
        return s;
    }
    static Ref rec(int kind, long operand = 0, Type type = 0, long aux = 0, int line = 1)
    {
        Ref r;
        r.kind = kind;
        r.operand = operand;
        r.type = type;
        r.aux = aux;
        r.coord = Lint_coord{0, 1, line, 0};
        return r;
    }
    static Ref use(int s) { return rec(RFUSE, s); }
    static Ref icon(long v, Type t = TY_INT) { return rec(RFCONST, v, t); }
    static Ref op(int o, Type t = TY_INT) { return rec(RFBOPER, o, t); }
    static Ref uop(int o, Type t) { return rec(RFUOPER, o, t); }
    // The argument count travels in aux; the argument records themselves come before the call.
    static Ref call(int s, long argc, Type t = TY_INT) { return rec(RFCALLF, s, t, argc); }
    static Ref stmt() { return rec(RFSTMT_END); }
    // A unit of F: its records between the body's braces, after the parameters PARAMS.
    Flow_unit &unit(const std::vector<Ref> &body, const std::vector<int> &params = {})
    {
        std::vector<Ref> r{rec(RFPROC_BEG, f)};
        for (int p : params)
            r.push_back(rec(RFDCLARG, p));
        r.push_back(rec(RFBLOCK_BEG));
        r.insert(r.end(), body.begin(), body.end());
        r.push_back(rec(RFBLOCK_END));
        return build_unit_from(f, r);
    }
    static const Flow_node &node(const Flow_unit &u, std::size_t i)
    {
        // The order list holds indexes into nodes, and the tests count positions in that list.
        // Position 0 is the first node and the last position is the end node. An index past the
        // list throws and fails the test.
        return u.nodes[static_cast<std::size_t>(u.order.at(i))];
    }
    static const Stmt &stmt_of(const Flow_unit &u, std::size_t n, std::size_t i)
    {
        return u.stmts[static_cast<std::size_t>(node(u, n).stmts.at(i))];
    }
    // The node list's successors of node I as positions in the list.
    static std::vector<std::size_t> successors(const Flow_unit &u, std::size_t i)
    {
        // Goes from edge index to edge to target node and looks the target up in the order list.
        // Positions are easier to state in a test than node indexes; a target that is not in the
        // list adds nothing.
        std::vector<std::size_t> out;
        for (int e : node(u, i).succ)
            for (std::size_t k = 0; k < u.order.size(); ++k)
                if (u.order[k] == u.edges[static_cast<std::size_t>(e)].target)
                    out.push_back(k);
        return out;
    }
    // The first call statement of the unit.
    static const Stmt &first_call(const Flow_unit &u)
    {
        for (const Stmt &s : u.stmts)
            if (s.kind == SK_CALL)
                return s;
        // Throwing fails the test at once, where returning a reference would need a statement to
        // refer to.
        throw std::runtime_error("no call");
    }
    const Deref &deref(const Flow_unit &u, const Link &l)
    {
        EXPECT_EQ(l.kind, LK_DEREF);
        return u.derefs.at(static_cast<std::size_t>(l.index));
    }
    Type intp = 0;
    int f = 0;
};

TEST_F(Flow, EmptyBodyHasOneWorkingNode)
{
    const Flow_unit &u = unit({});
    // Even with no statement there is a node between the first and the end, so code that walks the
    // unit finds a body.
    ASSERT_EQ(u.order.size(), 3u) << "first node, working node, end node";
    EXPECT_TRUE(node(u, 1).stmts.empty());
    EXPECT_EQ(successors(u, 0), std::vector<std::size_t>{1});
    EXPECT_EQ(successors(u, 1), std::vector<std::size_t>{2});
    EXPECT_TRUE(u.flags & UF_BUILT);
}

TEST_F(Flow, LabelSplitsNodes)
{
    int x = symbol("x", TY_INT);
    const Flow_unit &u = unit({use(x), icon(1), op(ASSIGN), stmt(), rec(RFDCLLAB, 5),
                               use(x), icon(2), op(ASSIGN), stmt()});
    // First node, the code before the label, the code from the label on, and the end node.
    ASSERT_EQ(u.order.size(), 4u);
    EXPECT_EQ(node(u, 2).label, 5);
    EXPECT_EQ(successors(u, 1), std::vector<std::size_t>{2}) << "falls through to the label";
    for (std::size_t n : {1u, 2u}) {
        // The constant's value, then the store; the store is not read back.
        ASSERT_EQ(node(u, n).stmts.size(), 2u);
        EXPECT_EQ(stmt_of(u, n, 0).kind, SK_VALUE);
        EXPECT_EQ(stmt_of(u, n, 1).kind, SK_ASSIGN);
        EXPECT_EQ(stmt_of(u, n, 1).cls, SA_OBJECT);
    }
}

TEST_F(Flow, BranchesGotosAndReturns)
{
    int x = symbol("x", TY_INT);
    // if (x) goto 7; x = 1; return; 7: x = 2;
    const Flow_unit &u = unit({use(x), rec(RFCBRANCH, 7), rec(RFGOTO, 8), use(x), icon(1),
                               op(ASSIGN), stmt(), rec(RFRETURN, 0), rec(RFDCLLAB, 8), use(x),
                               icon(2), op(ASSIGN), stmt()});
    // Nodes: [first] [x, branch] [x = 1, return] [8: x = 2] [end]; the goto's node held no
    // statement and is bypassed.
    ASSERT_EQ(u.order.size(), 5u);
    // The only way on is the fall-through, which leads over the bypassed goto to label 8 at
    // position 3.
    EXPECT_EQ(successors(u, 1), (std::vector<std::size_t>{3})) << "label 7 is not defined";
    // The return leads straight to the end node at position 4.
    EXPECT_EQ(successors(u, 2), std::vector<std::size_t>{4});
    EXPECT_EQ(node(u, 3).pred.size(), 1u) << "nothing falls through a return";
}

TEST_F(Flow, BranchEdgesCarryTheCondition)
{
    // This is the value that -Nv3 stores in the same bits.
    lint_opts.cl_opt[0] = 3 << 2;
    int x = symbol("x", TY_INT);
    // ifnot (x) goto 7; goto 8; 7: x = 1; 8: x = 2; the goto's node is bypassed.
    const Flow_unit &u = unit({use(x), rec(RFCBRANCH, 7), rec(RFGOTO, 8), rec(RFDCLLAB, 7), use(x), icon(1),
                               op(ASSIGN), stmt(), rec(RFDCLLAB, 8), use(x), icon(2), op(ASSIGN), stmt()});
    ASSERT_EQ(u.order.size(), 5u);
    const Flow_node &branch = node(u, 1);
    ASSERT_TRUE(branch.cond);
    EXPECT_EQ(branch.cond->op, CO_LEAF);
    ASSERT_EQ(branch.succ.size(), 2u);
    for (int e : branch.succ) {
        const Edge &edge = u.edges[static_cast<std::size_t>(e)];
        ASSERT_TRUE(edge.cond);
        // RFCBRANCH jumps when its condition is false. The edge to label 7 therefore carries the
        // negation, with the condition as the right operand of NOT, and the way through the goto
        // to label 8 carries the condition itself.
        if (edge.target == u.order[2]) {
            EXPECT_EQ(edge.cond->op, NOT) << "the jump: the condition is false";
            EXPECT_EQ(edge.cond->right, branch.cond);
        } else {
            EXPECT_EQ(edge.target, u.order[3]);
            EXPECT_EQ(edge.cond, branch.cond) << "through the bypassed node: the condition holds";
        }
    }
}

TEST_F(Flow, BothWaysOfABranchToOneNode)
{
    lint_opts.cl_opt[0] = 3 << 2;
    int x = symbol("x", TY_INT);
    // ifnot (x) goto 7; 7: x = 1; the empty fall-through node is bypassed to the label.
    const Flow_unit &u = unit({use(x), rec(RFCBRANCH, 7), rec(RFDCLLAB, 7), use(x), icon(1), op(ASSIGN), stmt()});
    const Flow_node &branch = node(u, 1);
    // The jump and the fall-through reach the same node, so they are merged into one edge whose
    // condition joins the two with OROR.
    ASSERT_EQ(branch.succ.size(), 1u);
    const Edge &edge = u.edges[static_cast<std::size_t>(branch.succ[0])];
    ASSERT_TRUE(edge.cond);
    EXPECT_EQ(edge.cond->op, OROR) << "taken whether the condition holds or not";
}

TEST_F(Flow, NoReturnCallEndsTheNode)
{
    int x = symbol("x", TY_INT);
    int ex = symbol("exit", ty_mkfunc(TY_VOID), LC_EXTERN, CA_NORETURN);
    const Flow_unit &u = unit({icon(1), call(ex, 1, TY_VOID), stmt(), use(x), icon(1),
                               op(ASSIGN), stmt()});
    // The code behind the call keeps its node in the list although nothing leads to it: first
    // node, call, x = 1, end.
    ASSERT_EQ(u.order.size(), 4u);
    EXPECT_TRUE(successors(u, 1).empty());
    EXPECT_TRUE(node(u, 2).pred.empty()) << "the code after exit is not reached";
}

TEST_F(Flow, AllocationSizes)
{
    int p = symbol("p", intp);
    int n = symbol("n", TY_INT);
    int m = symbol("malloc", ty_mkfunc(ty_voidstar), LC_EXTERN, CA_ALLOC);
    struct Case {
        const char *what;
        std::vector<Ref> size;
        // Object ranges count bits, so 16 bytes run from 0 to 16 * 8 - 1 = 127. A size of zero or
        // one that is not constant gets 9999 as its last bit.
        long last;
    } cases[] = {
        {"malloc(16)", {icon(16)}, 127},
        {"malloc(0)", {icon(0)}, 9999},
        {"malloc(n)", {use(n)}, 9999},
    };
    for (const Case &c : cases) {
        // The loop builds f again for each case, so the unit of the case before has to go first.
        flow_reset();
        std::vector<Ref> body{use(p)};
        body.insert(body.end(), c.size.begin(), c.size.end());
        // In postfix order the size comes before the call that takes it, and the assignment to p
        // comes last.
        for (const Ref &r : {call(m, 1, ty_voidstar), op(ASSIGN, intp), stmt()})
            body.push_back(r);
        const Flow_unit &u = unit(body);
        const Stmt &s = first_call(u);
        ASSERT_NE(s.result, 0) << c.what;
        const An_object &o = an_obj(s.result);
        EXPECT_TRUE(o.flags & OB_ALLOCATED) << c.what;
        EXPECT_EQ(o.first, 0) << c.what;
        EXPECT_EQ(o.last, c.last) << c.what;
        // For an allocated object this field holds the index of a record, not of a symbol.
        EXPECT_EQ(o.sym, s.record) << c.what << ": named by the call's record";
    }
}

TEST_F(Flow, PointerTargets)
{
    int p = symbol("p", intp);
    int i = symbol("i", TY_INT);
    // q = &*p: the pair cancels, the value read is p's object.
    const Flow_unit &u1 = unit({use(p), use(p), uop(STAR, TY_INT), uop(UNARY_AND, intp),
                                op(ASSIGN, intp), stmt()});
    // The value of the right side is the first statement of the node and the store the second,
    // hence index 1.
    const Stmt &a1 = stmt_of(u1, 1, 1);
    ASSERT_EQ(a1.kind, SK_ASSIGN);
    EXPECT_TRUE(a1.flags & ST_POINTER);
    ASSERT_EQ(a1.source.kind, LK_OBJECT);
    EXPECT_EQ(an_obj(a1.source.index).sym, p);

    struct Case {
        const char *what;
        Ref pointer;
        Obj expected;
    } cases[] = {
        {"*(int *)4096 = 1", icon(4096, intp), an_specials().const_addr},
        {"*(int *)i = 1", use(i), an_specials().conv_addr},
    };
    for (const Case &c : cases) {
        flow_reset();
        std::vector<Ref> body{c.pointer};
        // The constant already has pointer type, but i is an int and needs the conversion to get
        // there.
        if (c.pointer.kind == RFUSE)
            body.push_back(uop(CONV, intp));
        for (const Ref &r : {uop(STAR, TY_INT), icon(1), op(ASSIGN), stmt()})
            body.push_back(r);
        const Flow_unit &u = unit(body);
        const Stmt *assign = nullptr;
        // The loop needs no position in the node list, so it works for both cases whatever
        // statements come before the store.
        for (const Stmt &s : u.stmts)
            if (s.kind == SK_ASSIGN)
                assign = &s;
        ASSERT_NE(assign, nullptr) << c.what;
        EXPECT_EQ(assign->cls, SA_POINTER) << c.what;
        const Deref &d = deref(u, assign->target);
        EXPECT_TRUE(d.flags & DF_DEREF) << c.what;
        // An address without a known object is tied to a special one: const_addr for a constant
        // address, conv_addr for a pointer converted from an integer.
        EXPECT_EQ(d.base, (Link{LK_OBJECT, c.expected})) << c.what;
    }
}

TEST_F(Flow, ParameterObjects)
{
    Type s12 = ty_mktag(TY_STRUCT, new_sy(st_lookup("s12")));
    ty_mkmbr(s12, 0);
    // The structure is 96 bits long, so its last bit is 95, the value expected for the object
    // behind ps.
    ty_e_sue(s12, 96, 32, 0);
    Type ft = ty_mkfunc(TY_INT);
    ty_mkparm(ft, ty_mkptrto(s12), 0);
    ty_mkparm(ft, TY_INT, 0);
    // The type has to be in place before the unit is built, since the parameter objects are made
    // from it. It declares two parameters, while the unit below is given three.
    sy_entry(f).type = ft;
    int ps = symbol("ps", ty_mkptrto(s12));
    int k = symbol("k", TY_INT);
    int extra = symbol("extra", TY_INT);
    const Flow_unit &u = unit({}, {ps, k, extra});
    ASSERT_EQ(u.params.size(), 3u);
    EXPECT_EQ(an_obj(u.params[0]).last, 95) << "a pointer parameter covers its target";
    EXPECT_EQ(an_obj(u.params[1]).last, 31);
    EXPECT_FALSE(an_obj(u.params[1]).flags & OB_ALLOCATED);
    EXPECT_TRUE(an_obj(u.params[2]).flags & OB_ALLOCATED) << "beyond the declared parameters";
    const auto &entry = node(u, 0).entry;
    // The entry list of the first node has one element for each parameter, the undeclared one
    // included, and each is marked as having come in from the caller.
    ASSERT_EQ(entry.size(), 3u);
    for (const Entry_set &e : entry)
        EXPECT_EQ(e.code, SC_CAME_IN);
}

TEST_F(Flow, CallsEnterTheCallGraph)
{
    int g = symbol("g", ty_mkfunc(TY_INT), LC_EXTERN);
    ty_mkparm(sy_entry(g).type, TY_VOID, 0);
    sy_entry(g).unit = 1;
    int x = symbol("x", TY_INT);
    const Flow_unit &u = unit({use(x), call(g, 0), op(ASSIGN), stmt()});
    EXPECT_EQ(u.callees, std::vector<int>{g});
    // The link is kept at both ends: g is listed among the callees of f, and f among the callers
    // of g, even though g has no records of its own here. at() throws if g was not entered.
    EXPECT_EQ(flow_units().at(g).callers, std::vector<int>{f});
    const Stmt &c = first_call(u);
    EXPECT_TRUE(c.flags & ST_ANALYSABLE);
    // The call is the first statement of the node after the split.
    bool first_of_node = false;
    // The loop leaves out the first node and the end node, which are not part of the body.
    for (std::size_t n = 1; n + 1 < u.order.size(); ++n)
        if (!node(u, n).stmts.empty() && u.stmts[static_cast<std::size_t>(node(u, n).stmts[0])].kind == SK_CALL)
            first_of_node = true;
    EXPECT_TRUE(first_of_node);
}

TEST_F(Flow, BadRecordsEndTheRun)
{
    struct Case {
        const char *what;
        std::vector<Ref> body;
        int status;
    } cases[] = {
        {"unknown record kind", {rec(RFUNKNOW)}, 10},
        {"operator over a block record", {op(PLUS), stmt()}, 10},
    };
    for (const Case &c : cases) {
        flow_reset();
        try {
            unit(c.body);
            // Reached only if the build returns normally, which counts as a failure here.
            ADD_FAILURE() << c.what;
        } catch (const Lint_exit &e) {
            EXPECT_EQ(e.status, c.status) << c.what;
        }
    }
    // A deep expression is given up, not walked to the end of the stack.
    flow_reset();
    int x = symbol("x", TY_INT);
    std::vector<Ref> deep{use(x)};
    for (int i = 0; i < 5000; ++i)
        deep.push_back(uop(UNARY_MINUS, TY_INT));
    deep.push_back(stmt());
    try {
        unit(deep);
        ADD_FAILURE() << "deep expression";
    } catch (const Lint_exit &e) {
        // Too deep an expression ends with status 3, apart from the 10 for malformed records. The
        // 5000 nested minus signs are well formed, so depth alone is what stops the build.
        EXPECT_EQ(e.status, 3);
    }
}

// Adds structure types to the fixture, so that a range of bits can be turned back into the name of
// a member.
class Names : public Flow {
protected:
    static int member(const char *name, Type t, long offset)
    {
        int m = symbol(name, t, LC_STRMBR);
        // A member symbol keeps its offset in bits in value: c, behind a 16-bit short, has 16.
        sy_entry(m).value = static_cast<int>(offset);
        return m;
    }
    static Type structure(const char *tag, const std::vector<int> &members, unsigned bits)
    {
        Type t = ty_mktag(TY_STRUCT, new_sy(st_lookup(tag)));
        for (int m : members)
            ty_mkmbr(t, m);
        // The size is given by hand in bits and must cover the members; it is not added up from
        // them.
        ty_e_sue(t, bits, 32, 0);
        return t;
    }
};

TEST_F(Names, MemberPaths)
{
    Type inner = structure("in_t", {member("b", TY_SHORT, 0), member("c", TY_SHORT, 16)}, 32);
    Type outer = structure("s_t", {member("a", TY_INT, 0), member("in", inner, 32)}, 64);
    int s = symbol("s", outer);
    Type ab = structure("ab_t", {member("a", TY_INT, 0), member("b", TY_INT, 32)}, 64);
    int v = symbol("v", ty_mkaryof(ab, 4));
    Type ci = structure("ci_t", {member("c", TY_CHAR, 0), member("i", TY_INT, 32)}, 64);
    int t = symbol("t", ci);
    struct Case {
        int sym;
        long first, last;
        const char *name;
    } cases[] = {
        {s, 48, 63, "s.in.c"}, {s, 32, 63, "s.in"}, {s, 0, 63, "s"}, {v, 32, 63, "v.b"},
        {s, 8, 23, "s.a"}, {t, 8, 31, "t"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get_name_obj(find_object(0, c.sym, c.first, c.last)), c.name);
}

TEST_F(Names, DynamicObjectsAndTheReturnValue)
{
    // The number is filled up to three digits and grows beyond that when needed, so 7 gives 007
    // and 1000 stays whole.
    EXPECT_EQ(get_name_obj(an_dynamic(true, 7, 0, 127)), "malloc007");
    EXPECT_EQ(get_name_obj(an_dynamic(true, 1000, 0, 127)), "malloc1000");
    EXPECT_EQ(get_name_obj(an_specials().unknown_mem), "und.fn000");
    // Object 0 is the return value, so it must not be taken to mean that there is no object.
    EXPECT_EQ(get_name_obj(0), "return");
}
}  // namespace
