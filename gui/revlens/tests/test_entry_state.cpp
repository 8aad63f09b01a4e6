// The double click an entry of the file list gets, by its state and the double-click mode.
#include <gtest/gtest.h>

#include "rlEntryState.h"

TEST(DoubleClick, ActionByStateAndMode)
{
    using A = Dbl_click_action;
    using S = Entry_state;
    struct Case {
        S state;
        A history, toggle;
    } cases[] = {
        {S::directory, A::load_dir, A::load_dir},
        {S::not_under_sccs, A::check_in_new, A::check_in_new},
        {S::checked_out, A::history, A::check_in},
        {S::checked_in, A::history, A::check_out},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dbl_click_action(c.state, Dbl_click::history), c.history) << static_cast<int>(c.state);
        EXPECT_EQ(dbl_click_action(c.state, Dbl_click::toggle_state), c.toggle) << static_cast<int>(c.state);
    }
}
