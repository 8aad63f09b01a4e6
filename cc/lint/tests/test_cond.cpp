// Condition trees: evaluation and simplification in a state given by a leaf reader.
#include <map>
#include <memory>

#include "lint_test_env.h"
#include "lncond.h"
#include "opst.h"

namespace {
// Trees are built node by node and evaluated against held, which plays the state of the program at
// one point.
class Conditions : public LintTest {
protected:
    static Cond_ptr leaf(Obj o)
    {
        auto c = std::make_shared<Cond>();
        c->op = CO_LEAF;
        c->type = TY_INT;
        c->obj = o;
        return c;
    }
    static Cond_ptr constant(std::int64_t v)
    {
        auto c = std::make_shared<Cond>();
        c->op = ICON;
        c->type = TY_INT;
        c->value = Con{TY_INT, false, v, 0};
        return c;
    }
    static Cond_ptr op(int o, Cond_ptr l, Cond_ptr r)
    {
        auto c = std::make_shared<Cond>();
        c->op = o;
        c->type = TY_INT;
        c->left = std::move(l);
        c->right = std::move(r);
        return c;
    }
    // Objects 1.. hold: a constant (>= 0), a value that came in from object 100 + N (-1), or
    // nothing known (-2).
    Leaf_reader reader() const
    {
        // The lambda reads held through the fixture when a leaf is evaluated, so a test may fill
        // the map before or after making the reader.
        return [this](Obj o) {
            Leaf_value v;
            auto it = held.find(o);
            // An object missing from the map counts as unknown, just like one holding -2.
            if (it == held.end() || it->second == -2)
                return v;
            if (it->second == -1)
                v.came_in = 100 + o;
            else
                v.chain = Chain{Con{TY_INT, false, it->second, 0}};
            return v;
        };
    }
    int truth(const Cond_ptr &c) const { return eval_cond(c, reader()).truth; }
    std::map<Obj, long> held;
};

TEST_F(Conditions, LeavesAndFolding)
{
    // Object 1 is the constant 7, so 7 > 10 is false and 7 < 10 is true. Object 2 came in from
    // outside and object 3 is unknown.
    held = {{1, 7}, {2, -1}, {3, -2}};
    EXPECT_EQ(truth(op(GT, leaf(1), constant(10))), TRUTH_FALSE);
    EXPECT_EQ(truth(op(LT, leaf(1), constant(10))), TRUTH_TRUE);
    Cond_eval e = eval_cond(op(GT, leaf(2), constant(10)), reader());
    EXPECT_EQ(e.truth, TRUTH_KNOWN_OBJECT) << "a value that came in, against a constant";
    ASSERT_TRUE(e.simplified && e.simplified->left);
    EXPECT_EQ(e.simplified->left->obj, 102) << "the leaf names the object the value came from";
    EXPECT_EQ(truth(op(GT, leaf(3), constant(10))), TRUTH_UNKNOWN);
    EXPECT_EQ(truth(op(GT, leaf(2), leaf(3))), TRUTH_UNKNOWN);
    EXPECT_EQ(truth(nullptr), TRUTH_TRUE) << "no condition holds everywhere";
}

TEST_F(Conditions, Conjunction)
{
    // In this test and the next, object 1 is false, 2 true, 3 came in and 4 is unknown.
    held = {{1, 0}, {2, 1}, {3, -1}, {4, -2}};
    EXPECT_EQ(truth(op(ANDAND, leaf(2), leaf(1))), TRUTH_FALSE);
    EXPECT_EQ(truth(op(ANDAND, leaf(2), leaf(2))), TRUTH_TRUE);
    EXPECT_EQ(truth(op(ANDAND, leaf(4), leaf(1))), TRUTH_FALSE) << "one false operand decides";
    // Leaving out an unknown conjunct gives a weaker condition that still has to hold, so the rest
    // remains usable.
    Cond_eval e = eval_cond(op(ANDAND, leaf(4), leaf(3)), reader());
    EXPECT_EQ(e.truth, TRUTH_KNOWN_OBJECT) << "an unknown conjunct is dropped";
    EXPECT_EQ(e.simplified->op, CO_LEAF);
    e = eval_cond(op(ANDAND, leaf(2), leaf(3)), reader());
    EXPECT_EQ(e.truth, TRUTH_KNOWN_OBJECT) << "a true conjunct is dropped";
    EXPECT_EQ(e.simplified->obj, 103);
    // Once the unknown and the true operand are both dropped, no conjunct is left to test, and the
    // answer is unknown rather than true.
    EXPECT_EQ(truth(op(ANDAND, leaf(4), leaf(2))), TRUTH_UNKNOWN);
    e = eval_cond(op(ANDAND, leaf(3), op(NE, leaf(3), constant(4))), reader());
    EXPECT_EQ(e.truth, TRUTH_KNOWN_OBJECT);
    // Neither operand can be decided here, so both stay and the conjunction is kept.
    EXPECT_EQ(e.simplified->op, ANDAND);
}

TEST_F(Conditions, Disjunction)
{
    held = {{1, 0}, {2, 1}, {3, -1}, {4, -2}};
    EXPECT_EQ(truth(op(OROR, leaf(1), leaf(2))), TRUTH_TRUE);
    EXPECT_EQ(truth(op(OROR, leaf(1), leaf(1))), TRUTH_FALSE);
    // Dropping the unknown side would claim more than is known, so the result is unknown even
    // beside a true operand.
    EXPECT_EQ(truth(op(OROR, leaf(4), leaf(2))), TRUTH_UNKNOWN) << "an unknown disjunct is never dropped";
    EXPECT_EQ(truth(op(OROR, leaf(3), leaf(4))), TRUTH_UNKNOWN);
    Cond_eval e = eval_cond(op(OROR, leaf(1), leaf(3)), reader());
    EXPECT_EQ(e.truth, TRUTH_KNOWN_OBJECT) << "a false disjunct is dropped";
    EXPECT_EQ(e.simplified->obj, 103);
    EXPECT_EQ(truth(negate_filter(op(OROR, leaf(1), leaf(1)))), TRUTH_TRUE);
}

TEST_F(Conditions, AndFilter)
{
    Cond_ptr a = leaf(1);
    // Null means no condition, so the other operand comes back as the same pointer, with no new
    // node around it.
    EXPECT_EQ(and_filter(a, nullptr), a);
    EXPECT_EQ(and_filter(nullptr, a), a);
    Cond_ptr both = and_filter(a, leaf(2));
    EXPECT_EQ(both->op, ANDAND);
    EXPECT_EQ(both->left, a);
}
}  // namespace
