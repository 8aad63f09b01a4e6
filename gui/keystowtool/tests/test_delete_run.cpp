// The leaves among the workspaces of a delete: those whose children file lists no child.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ks_delete_run.h"

namespace fs = std::filesystem;

namespace {

// Builds real workspace directories and checks which of them count as leaves, singly and as a
// list. A parent gets its child through add_child, and another workspace gets a hand-written
// children file that cannot be read. get_ws_leaves then fills a second list from the first and
// tells whether it found a leaf.
class Leaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string base = ::testing::TempDir() + "ksleavesXXXXXX";
        // mkdtemp changes its argument in place, so the name is copied into a writable buffer that
        // ends in a null character.
        std::vector<char> pattern(base.begin(), base.end());
        pattern.push_back('\0');
        dir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<Wsk_workspace> ws(const std::string &name)
    {
        fs::create_directories(dir / name / "Keystow_wsdata");
        return std::make_unique<Wsk_workspace>((dir / name).c_str());
    }
    fs::path dir;
};

TEST_F(Leaves, OnlyWorkspacesWithoutChildren)
{
    auto parent = ws("parent"), child = ws("child"), lone = ws("lone"), broken = ws("broken");
    ASSERT_FALSE(parent->add_child(child.get()));
    std::ofstream(dir / "broken" / "Keystow_wsdata" / "children") << "VERSION 1\n/one\\\n";
    EXPECT_FALSE(Wsk_gui_delete::is_ws_leaf(parent.get()));
    EXPECT_TRUE(Wsk_gui_delete::is_ws_leaf(child.get()));
    EXPECT_TRUE(Wsk_gui_delete::is_ws_leaf(lone.get()));
    // A children file that cannot be read names no leaf.
    EXPECT_FALSE(Wsk_gui_delete::is_ws_leaf(broken.get()));

    Wsk_list_ptr<Wsk_wslist> list(new Wsk_wslist), leaves(new Wsk_wslist);
    // The parent and the unreadable workspace are mixed in among the leaves, so the result shows
    // both the filtering and that child and lone keep their order.
    for (const auto *w : {parent.get(), child.get(), broken.get(), lone.get()})
        list->add_new_copy(w);
    EXPECT_TRUE(Wsk_gui_delete::get_ws_leaves(list.get(), leaves.get()));
    std::vector<std::string> names;
    for (Wsk_listelem *e = leaves->first(); e != leaves->end(); e = e->next)
        names.push_back(fs::path(Wsk_wslist::item(e)->wsname()).filename());
    EXPECT_EQ(names, (std::vector<std::string>{"child", "lone"}));

    // With a parent as the only entry there is no leaf to collect, and the call returns false.
    Wsk_list_ptr<Wsk_wslist> parents(new Wsk_wslist), none(new Wsk_wslist);
    parents->add_new_copy(parent.get());
    EXPECT_FALSE(Wsk_gui_delete::get_ws_leaves(parents.get(), none.get()));
}

}  // namespace
