// A reparent job's operation and the footer texts of each operation under way and done.
#include <gtest/gtest.h>

#include <memory>

#include "ks_reparent_run.h"

namespace {

// The first flag stands for leaving a parent and the second for gaining one: only the first gives
// unparent, only the second parent, both together reparent.
TEST(ReparentRun, DetermineOp)
{
    EXPECT_EQ(Wsk_gui_reparent::determine_op(false, false), WSK_REPARENT_NONE);
    EXPECT_EQ(Wsk_gui_reparent::determine_op(false, true), WSK_REPARENT_PARENT);
    EXPECT_EQ(Wsk_gui_reparent::determine_op(true, false), WSK_REPARENT_UNPARENT);
    EXPECT_EQ(Wsk_gui_reparent::determine_op(true, true), WSK_REPARENT_REPARENT);
}

TEST(ReparentRun, OpMessages)
{
    // The messages show just the last path component, so "/t/a/C" appears as C.
    const Wsk_workspace child("/t/a/C"), new_parent("/t/b/Q");
    const struct {
        Wsk_gui_reparent_op op;
        Wsk_gui_reparent_state state;
        const char *message;
    } cases[] = {
        {WSK_REPARENT_NONE, WSK_REPARENT_UNDER_WAY, ""},
        {WSK_REPARENT_NONE, WSK_REPARENT_DONE, ""},
        {WSK_REPARENT_PARENT, WSK_REPARENT_UNDER_WAY, "parenting C to Q..."},
        {WSK_REPARENT_PARENT, WSK_REPARENT_DONE, "C parented to Q"},
        {WSK_REPARENT_UNPARENT, WSK_REPARENT_UNDER_WAY, "unparenting C from P..."},
        {WSK_REPARENT_UNPARENT, WSK_REPARENT_DONE, "C unparented from P"},
        {WSK_REPARENT_REPARENT, WSK_REPARENT_UNDER_WAY, "reparenting C from P to Q..."},
        {WSK_REPARENT_REPARENT, WSK_REPARENT_DONE, "C from P to Q reparented"},
    };
    for (const auto &c : cases) {
        Wsk_gui_reparent job(nullptr);
        job.child = &child;
        // Both parents are set in every case, so a name left out of a message is left out because
        // of the operation and not because the parent is absent. The job owns old_parent but only
        // points at child and new_parent, which outlive it here.
        job.old_parent = std::make_unique<Wsk_workspace>("/t/a/P");
        job.new_parent = &new_parent;
        // The earlier text shows that the no-operation cases really clear the message instead of
        // leaving it untouched.
        job.set_message("before");
        job.set_op_message(c.op, c.state);
        EXPECT_EQ(job.message, c.message) << c.op << " " << c.state;
    }
}

}  // namespace
