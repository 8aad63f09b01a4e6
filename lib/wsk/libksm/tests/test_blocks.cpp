// The blocking lists' printing: an empty list prints nothing, a list its heading and names,
// the conflicts-file corrections never block, and the duplicates flag its one line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "wsk_blocks.h"

namespace {

// What PRINT writes on standard error, and its result.
std::pair<std::string, bool> printed(const std::function<bool()> &print)
{
    testing::internal::CaptureStderr();
    const bool result = print();
    return {testing::internal::GetCapturedStderr(), result};
}

}  // namespace

TEST(Blocks, EmptyListsPrintNothing)
{
    const Wsk_blocks b;
    for (const auto &print : std::initializer_list<std::function<bool()>>{
             [&] { return b.print_to_new_list("P"); }, [&] { return b.print_from_co_list("C"); },
             [&] { return b.print_to_unresolved_list("P"); }, [&] { return b.print_cross_type_list(); },
             [&] { return b.print_to_conflict_add_list("C"); }, [&] { return b.print_duplicates(); }})
        EXPECT_EQ(printed(print), std::make_pair(std::string(), false));
}

TEST(Blocks, ListsPrintTheirHeadingAndNames)
{
    Wsk_blocks b;
    std::string name = "dir/b.c";
    b.add_to_new_list(name.c_str());
    name = "dir/c.c";  // the list holds copies
    b.add_to_new_list(name.c_str());
    b.add_to_conflict_remove_list("dir/a.c");
    EXPECT_EQ(printed([&] { return b.print_to_new_list("/ws/P"); }),
              std::make_pair(std::string("\nThe following files are new in workspace\n\"/ws/P\" and must be ferried "
                                         "in:\n\tdir/b.c\n\tdir/c.c\n"),
                             true));
    // Information only: printed, never blocking.
    const auto [text, blocks] = printed([&] { return b.print_to_conflict_remove_list("/ws/C"); });
    EXPECT_NE(text.find("\tdir/a.c\n"), std::string::npos);
    EXPECT_FALSE(blocks);
}

TEST(Blocks, DuplicatesBlockWithTheirLine)
{
    Wsk_blocks b;
    b.set_duplicates(1);
    EXPECT_EQ(printed([&] { return b.print_duplicates(); }),
              std::make_pair(std::string("\nSome files in the same workspace have identical first deltas.\n"), true));
    b.set_duplicates(0);
    EXPECT_EQ(printed([&] { return b.print_duplicates(); }), std::make_pair(std::string(), false));
}
