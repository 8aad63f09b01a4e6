// What the create commands leave for the canvas: the workspaces named by a create's field and
// the child and parent of a create child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ks_create_run.h"

namespace {

// Feeds names to the create objects and reads back the workspaces they hold. A names field is
// split at blanks and tabs into a workspace list, which names() walks from first() until it meets
// end(); a create child instead keeps one child and one parent.
std::vector<std::string> names(const Wsk_wslist *list)
{
    std::vector<std::string> out;
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next)
        out.push_back(Wsk_wslist::item(e)->wsname());
    return out;
}

TEST(CreateRun, NamesOfTheField)
{
    Wsk_gui_create created;
    // A field of blanks reports no error and makes no list, so a caller has to expect a null
    // ws_list().
    EXPECT_FALSE(created.add_names_ws_list("   "));
    EXPECT_EQ(created.ws_list(), nullptr);
    EXPECT_FALSE(created.add_names_ws_list(" /a/w1  /a/w2\t/b/w3 "));
    ASSERT_NE(created.ws_list(), nullptr);
    EXPECT_EQ(names(created.ws_list()), (std::vector<std::string>{"/a/w1", "/a/w2", "/b/w3"}));
    Wsk_workspace more("/c/w4", nullptr);
    created.add_ws_list(&more);
    EXPECT_EQ(names(created.ws_list()).back(), "/c/w4");
}

TEST(CreateRun, SkipWords)
{
    const struct {
        const char *text;
        int count;
        const char *rest;
    } cases[] = {
        {"a b c", 0, "a b c"}, {"  a  b c", 1, "b c"}, {"a b c", 2, "c"}, {"a b c", 3, ""}, {"a b", 5, ""}, {"", 1, ""},
    };
    // Skipping a word also skips the blanks around it: "  a  b c" with count 1 leaves "b c". Count
    // 0 returns the text untouched, and a count beyond the last word gives an empty string.
    for (const auto &c : cases)
        EXPECT_STREQ(Wsk_gui_create::skip_words(c.text, c.count), c.rest) << c.text << " " << c.count;
}

TEST(CreateRun, ChildAndParent)
{
    Wsk_gui_createchild made;
    EXPECT_EQ(made.child(), nullptr);
    EXPECT_FALSE(made.add_ws("/a/child"));
    EXPECT_FALSE(made.add_new_p_ws("/a/parent"));
    EXPECT_STREQ(made.child()->wsname(), "/a/child");
    EXPECT_STREQ(made.parent()->wsname(), "/a/parent");
    testing::internal::CaptureStderr();
    Wsk_gui_createchild::print_ws(made.child());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/a/child");
}

}  // namespace
