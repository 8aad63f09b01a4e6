// snapmktool's names relative to a workspace, its snapmk command lines and the list file of a
// partial extraction.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "sn_command.h"

namespace {
struct ListNameCase {
    const char *path, *workspace, *name;
};

// Each case pairs a path and a workspace with the name expected for the path as seen from that
// workspace.
class ListName : public ::testing::TestWithParam<ListNameCase> {};

TEST_P(ListName, IsRelativeToTheWorkspace)
{
    const ListNameCase &c = GetParam();
    EXPECT_EQ(get_list_name(c.path, c.workspace), c.name);
}

// The cases cover the workspace itself with and without a trailing slash, a path inside it, and
// paths outside it. "/w/wsx" shares the leading text of "/w/ws" but not the component, so it must
// yield "../wsx/a.c" and not a name inside the workspace. From "/w/ws/sub" two steps up reach
// "/w", which gives "../../other/a.c".
INSTANTIATE_TEST_SUITE_P(Cases, ListName,
                         ::testing::Values(ListNameCase{"/w/ws", "/w/ws", "."}, ListNameCase{"/w/ws", "/w/ws/", "."},
                                           ListNameCase{".", "/w/ws", "."},
                                           ListNameCase{"/w/ws/src/a.c", "/w/ws", "src/a.c"},
                                           ListNameCase{"/w/wsx/a.c", "/w/ws", "../wsx/a.c"},
                                           ListNameCase{"/w/other/a.c", "/w/ws/sub", "../../other/a.c"},
                                           ListNameCase{"/elsewhere/a.c", "/w/ws", "../../elsewhere/a.c"}));

TEST(CreateCommand, ItemsLoseTheirTrailingSlashAndTheShownLineQuotesTheComment)
{
    // "src/" and "./" check that one trailing slash is dropped, giving "src" and ".".
    Sn_command c = sn_create_command("/bin/snapmk", false, "it's", "/w/a b", "/w/s.out", {"src/", "./", "a.c"});
    EXPECT_EQ(c.argv, (std::vector<std::string>{"/bin/snapmk", "create", "-c", "it's", "-w", "/w/a b", "-k", "/w/s.out",
                                                "src", ".", "a.c"}));
    // In the shown line the quote in the comment is written as '\'' between quoted pieces. The
    // workspace with a blank stays unquoted there, while argv holds it as one element.
    EXPECT_EQ(c.shown, "/bin/snapmk create -c 'it'\\''s' -w /w/a b -k /w/s.out src . a.c  \n");
    // The second argument switches the subcommand from "create" to "update".
    EXPECT_EQ(sn_create_command("p", true, "", "w", "f", {}).argv[1], "update");
}

TEST(ExtractCommand, OptionsFollowTheFile)
{
    Sn_extract_options o;
    // Both flags and the list file are set together, which fixes their order as -o, -x, -f.
    o.allow_nonempty = o.exact = true;
    o.list_file = "/tmp/l";
    Sn_command c = sn_extract_command("p", "w", "d", "f", o);
    EXPECT_EQ(c.argv, (std::vector<std::string>{"p", "extract", "-w", "w", "-d", "d", "-k", "f", "-o", "-x", "-f",
                                                "/tmp/l"}));
    EXPECT_EQ(c.shown, "p extract -w w -d d -k f -o -x -f /tmp/l \n");
}

TEST(ListFile, IsPrivateAndHoldsOneNameALine)
{
    // The second, empty list must still succeed and produce an empty file.
    for (const std::vector<std::string> &names : {std::vector<std::string>{"./a.c", "src/b.c"}, std::vector<std::string>{}}) {
        std::string path;
        ASSERT_EQ(sn_write_list_file(names, path), nullptr);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Only the owner may read or write the list file; the mask leaves out the file type bits
        // of st_mode.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        std::string expected;
        for (const std::string &n : names)
            expected += n + "\n";
        EXPECT_EQ(text.str(), expected);
        unlink(path.c_str());
    }
}
}  // namespace
