// The chart settings read from .buildscoperc without a display: newer and older resource
// names, defaults without a file, and what is written back.
#include <gtest/gtest.h>

#include <string>

#include "GraphOptions.h"
#include "build_test_support.h"

namespace {

// One file content with the values expected from it. Units count 0 for seconds, 1 for minutes and
// 2 for hours; the intervals are compared as text, and read is the return value of
// read_resource_file.
struct SettingsCase {
    const char *name;
    const char *file;  // null: no file
    int units;
    const char *interval, *update;
    int read;
};

class GraphSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(GraphSettings, Read)
{
    const SettingsCase &c = GetParam();
    ScratchDir home;
    if (c.file)
        home.file(".buildscoperc", c.file);
    Bs_graph_options options(nullptr, home.path);
    EXPECT_EQ(options.read_resource_file(), c.read);
    EXPECT_EQ(options.timeUnits(), c.units);
    EXPECT_STREQ(options.timeInterval(), c.interval);
    EXPECT_STREQ(options.updateInterval(), c.update);
    // The path is formed from the directory even if there is no file, and the same path appears in
    // the error message.
    EXPECT_STREQ(options.path(), (home.path + "/.buildscoperc").c_str());
    EXPECT_EQ(options.message(), c.file ? std::string() : "Could not open file " + home.path + "/.buildscoperc");
}

// The older time_interval sets the update interval: 6 gives "60" and "6". Where both names occur,
// the newer one wins, so hours, 6 and 300 end as seconds, "300" and "2". Unknown units fall back
// to 0, and a 20-digit value keeps its first 15 characters. The case names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, GraphSettings,
    testing::Values(
        SettingsCase{"older_interval", "buildscope.time_interval: 6\n", 0, "60", "6", 1},
        SettingsCase{"minutes", "buildscope.jobloom.time_units: minutes\n", 1, "60", "1", 1},
        SettingsCase{"older_units_hours", "buildscope.time: hours\n", 2, "60", "1", 1},
        SettingsCase{"newer_wins", "buildscope.time: hours\nbuildscope.jobloom.time_units: seconds\n"
                                   "buildscope.time_interval: 6\nbuildscope.jobloom.time_interval: 300\n"
                                   "buildscope.jobloom.update_interval: 2\n",
                     0, "300", "2", 1},
        SettingsCase{"unknown_units", "buildscope.jobloom.time_units: days\n", 0, "60", "1", 1},
        SettingsCase{"long_value_cut", "buildscope.jobloom.time_interval: 12345678901234567890\n", 0,
                     "123456789012345", "1", 1},
        SettingsCase{"no_file", nullptr, 0, "60", "1", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GraphSettingsFile, WrittenBackAndReadAgain)
{
    ScratchDir home;
    // One foreign resource and one older name: the first has to survive the rewrite, and the
    // second has to come back under its newer name.
    home.file(".buildscoperc", "other.resource: kept\nbuildscope.time_interval: 6\n");
    Bs_graph_options options(nullptr, home.path);
    options.setTimeInterval("7200");
    ASSERT_TRUE(options.update_resource_file());
    const std::string text = home.read(".buildscoperc");
    for (const char *line : {"buildscope.jobloom.time_interval:\t7200\n", "buildscope.jobloom.update_interval:\t6\n",
                             "buildscope.jobloom.time_units:\tseconds\n", "other.resource:\tkept\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    Bs_graph_options again(nullptr, home.path);
    // No read_resource_file is called here, so the values show that the constructor reads the
    // file.
    EXPECT_STREQ(again.timeInterval(), "7200");
    EXPECT_STREQ(again.updateInterval(), "6");
}

TEST(GraphSettingsFile, UnwritableFileIsReported)
{
    // /dev/null is not a directory, so no file can be created below it, not even by root.
    Bs_graph_options options(nullptr, "/dev/null/none");
    EXPECT_FALSE(options.update_resource_file());
}

TEST(GraphSettingsFile, SafeCopyAlwaysTerminates)
{
    // Filled without a terminator, so the one found afterwards was written by the copy: four bytes
    // hold "abc" and the null.
    char field[4] = {'x', 'x', 'x', 'x'};
    Bs_graph_options::safe_strncpy(field, "abcdef", sizeof field);
    EXPECT_STREQ(field, "abc");
}

}  // namespace
