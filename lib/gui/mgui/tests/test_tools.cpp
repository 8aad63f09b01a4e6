// The shell line of a Tools-menu button: the cleaned, quoted program and the tool's own text.
#include <gtest/gtest.h>

#include "mgui_tools.h"
#include "wsk_path.h"

TEST(ToolCommandLine, CleansAndQuotesOnlyTheProgram)
{
    struct Case {
        const char *run_dir, *command, *line;
    };
    const Case cases[] = {
        {"/s/bin", "lister", "/s/bin/lister"},
        {"/s/bin", "../etc/helper -v", "/s/etc/helper -v"},
        {"/s/run dir/bin", "lister -x 'two words' $HOME", "/s/run\\ dir/bin/lister -x 'two words' $HOME"},
        {"/s/a;b/bin", "lister\t-x", "/s/a\\;b/bin/lister\t-x"},
        {"/s/bin", "./sub/../lister  a", "/s/bin/lister  a"},
        // More ".." than the path has levels: no line, the tool gets no button.
        {"/s/bin", "../../../lister", ""},
        {"/s/bin", "../../../lister x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gui_tool_command_line(c.run_dir, c.command), c.line) << c.run_dir << " | " << c.command;
}

TEST(ToolCommandLine, PathTooLongForThePathBufferGetsNoLine)
{
    EXPECT_EQ(gui_tool_command_line("/" + std::string(WSK_PATH_MAX, 'd'), "lister"), "");
}
