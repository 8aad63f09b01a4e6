// The Help menu without X: converter words, entry requests, the onItems list, the splash
// sheet's buttons and the comment box's texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CommentText.h"
#include "DwCat.h"
#include "HelpMenuModel.h"
#include "RunDirectory.h"
#include "SplashLayout.h"

namespace fs = std::filesystem;

// Checks the text and arithmetic behind the Help menu and its dialogs. Resource words become
// numbers, and a menu entry becomes either a callback or a help request with volume, topic, title
// and size. The remaining tests cover the onItems parser, splash button places, command lookup
// along a search path, and the mail and listing made from a comment. Some change the environment
// or create files in a temporary directory, and they undo that before they end.
TEST(HelpMenu, ConverterWords)
{
    // Lower case and surrounding blanks are accepted, and a type has both a short word and a long
    // one.
    EXPECT_EQ(DwHelpDialogTypeWord(" qs "), 2);
    EXPECT_EQ(DwHelpDialogTypeWord("QUICK_LARGE_HELP"), 4);
    EXPECT_EQ(DwHelpTypeWord("TM"), 1);
    EXPECT_FALSE(DwHelpDialogTypeWord("bogus"));
    EXPECT_FALSE(DwHelpTypeWord("bogus"));
}

TEST(HelpMenu, EntryRequests)
{
    // A topic of the form "myvol:intro" carries its own volume; without the colon the default
    // volume passed in is used. A using-help entry overrides both volume and title. Small, medium
    // and large dialogs get a size and a mask of hidden buttons, while a browser leaves all three
    // at 0. The spare entry asks for the callback, and its request stays empty.
    struct Case {
        DwHelpEntry entry;
        bool usingHelp, spare;
        bool callback;
        const char *volume, *topic, *title;
        int rows, columns, mask;
    } cases[] = {
        {{DW_DIALOG_BROWSER, true, false, "myvol:intro", DW_HELP_TOPIC}, false, false, false, "myvol", "intro", "", 0, 0, 0},
        {{DW_DIALOG_BROWSER, true, false, "intro", DW_HELP_TOPIC}, false, false, false, "ixe-help", "intro", "", 0, 0, 0},
        {{DW_DIALOG_BROWSER, false, false, "_HOMETOPIC", DW_HELP_TOPIC}, true, false, false, "Help4Help", "_HOMETOPIC",
         "Help On Help", 0, 0, 0},
        {{DW_DIALOG_SMALL, true, false, "t", DW_HELP_TOPIC}, false, false, false, "ixe-help", "t", "", 10, 50, 13},
        {{DW_DIALOG_MEDIUM, true, false, "t", DW_HELP_TOPIC}, false, false, false, "ixe-help", "t", "", 20, 80, 8},
        {{DW_DIALOG_LARGE, true, false, "t", DW_HELP_TOPIC}, false, false, false, "ixe-help", "t", "", 30, 100, 0},
        {{DW_DIALOG_BROWSER, true, false, "spare1", DW_HELP_APPDEFINED}, false, true, true, "", "", "", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.topic);
        DwHelpAction a = DwHelpEntryAction(c.entry, "ixe-help", c.usingHelp, c.spare, DwHelpDialogSizes{});
        EXPECT_EQ(a.callback, c.callback);
        EXPECT_EQ(a.request.volume, c.volume);
        EXPECT_EQ(a.request.topic, c.topic);
        EXPECT_EQ(a.request.title, c.title);
        EXPECT_EQ(a.request.rows, c.rows);
        EXPECT_EQ(a.request.columns, c.columns);
        EXPECT_EQ(a.request.hiddenButtons, c.mask);
    }
    DwHelpEntry man{DW_DIALOG_BROWSER, true, false, "ls", DW_HELP_MAN_PAGE};
    EXPECT_EQ(DwHelpEntryAction(man, "v", false, false, {}).request.helpType, HELP_TYPE_MAN_PAGE);
}

TEST(HelpMenu, OnItems)
{
    // Entries follow one another without a separator: a name, then dialog type, help type, topic
    // and volume in brackets. A nil volume takes the default given as the second argument, here
    // "ixe-help" for okBtn, while cancelBtn keeps "vol2".
    const char *two = "okBtn(QH,help_type_topic,topicA,nil)cancelBtn(BH,help_type_topic,topicB,vol2)";
    DwOnItemsParse p = DwParseOnItems(two, "ixe-help");
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.warning, 0);
    EXPECT_EQ(p.items[0].name, "okBtn");
    EXPECT_EQ(p.items[0].dialogType, DW_DIALOG_QUICK);
    EXPECT_EQ(p.items[0].volume, "ixe-help");
    EXPECT_EQ(p.items[1].dialogType, DW_DIALOG_BROWSER);
    EXPECT_EQ(p.items[1].volume, "vol2");
    EXPECT_EQ(p.items[1].topic, "topicB");

    // One fault is reported per text, and entries before it are kept, so the unclosed cancelBtn
    // still leaves okBtn. A volume may be nil but not blank. The short help type "tt" is accepted
    // in place of help_type_topic, and blanks round the whole text do no harm.
    struct Case {
        const char *text;
        int warning;
        std::size_t kept;
    } cases[] = {
        {"okBtn(QH,tt,topicA,nil)cancelBtn(BH,tt,topicB,vol2", ONITEMS_MISSING_CLOSE, 1},
        {"okBtn QH,tt,a,nil)", ONITEMS_MISSING_OPEN, 0},
        {"(QH,tt,a,nil)", ONITEMS_NO_NAME, 0},
        {"a(QH)", ONITEMS_MISSING_COMMA1, 0},
        {"a(XX,tt,a,nil)", ONITEMS_NO_DIALOG_TYPE, 0},
        {"a(QH,zz,a,nil)", ONITEMS_NO_HELP_TYPE, 0},
        {"a(QH,tt,,nil)", ONITEMS_NO_TOPIC, 0},
        {"a(QH,tt,t, )", ONITEMS_NO_VOLUME, 0},
        {"  a(QH,tt,t,v)  ", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        DwOnItemsParse r = DwParseOnItems(c.text, "d");
        EXPECT_EQ(r.warning, c.warning);
        EXPECT_EQ(r.items.size(), c.kept);
    }
    EXPECT_STREQ(dw_default(dw_set_helpmenu, ONITEMS_MISSING_CLOSE), "Invalid onItems syntax. Missing )");
}

TEST(Splash, ButtonsStackUpwardsFromClose)
{
    // The first place is the lowest button, 62 above the bottom edge at y 298. The others climb in
    // steps of 35, which is the height 21 plus 4 plus the spacing 10, giving 263 and 228. The same
    // 4 widens 96 to 100 in the x value, so all three share x 312.
    const auto places = DwSplashButtonPlaces(440, 360, 96, 21, 3, 62, 10);
    ASSERT_EQ(places.size(), 3u);
    for (const auto &p : places)
        EXPECT_EQ(p.x, 440 - 100 - 28);
    EXPECT_EQ(places[0].y, 360 - 62);
    EXPECT_EQ(places[1].y, 360 - 62 - 35);
    EXPECT_EQ(places[2].y, 360 - 62 - 70);
    ::setenv("OFFSET", "100", 1);
    // The variable has to be read again on each call: a remembered 100 would fail the next check,
    // where an empty value falls back to the default 62.
    EXPECT_EQ(DwSplashOffset(), 100);
    ::setenv("OFFSET", "", 1);
    EXPECT_EQ(DwSplashOffset(), 62);
    ::unsetenv("OFFSET");
    EXPECT_EQ(DwSplashSpacing(), 10);
}

TEST(RunDirectory, CommandNames)
{
    // bin1 stays empty so that the search must go on to bin2, and the process id keeps concurrent
    // runs apart.
    const fs::path dir = fs::temp_directory_path() / ("rundir." + std::to_string(::getpid()));
    fs::create_directories(dir / "bin1");
    fs::create_directories(dir / "bin2");
    fs::create_directories(dir / "lib");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before its mode is set.
    std::ofstream(dir / "lib" / "prog") << "#!/bin/sh\n";
    // A newly written file has no execute permission, which a command needs.
    fs::permissions(dir / "lib" / "prog", fs::perms::owner_all);
    // A relative link target counts from the directory holding the link, so this reaches lib/prog
    // from bin2 whatever the working directory is.
    fs::create_symlink("../lib/prog", dir / "bin2" / "prog");
    const std::string search = (dir / "bin1").string() + ":" + (dir / "bin2").string();
    // The answer is the path where the search found the name, not the file the link points to.
    EXPECT_EQ(DwResolveCommand("prog", "/x", search.c_str()), (dir / "bin2" / "prog").string());
    EXPECT_EQ(DwResolveCommand("nosuch", "/x", search.c_str()), "");
    // A name with a slash skips the search path. An absolute one comes back unchanged, though /a/b
    // need not exist, and a relative one is joined to the given directory.
    EXPECT_EQ(DwResolveCommand("/a/b", "/x", search.c_str()), "/a/b");
    EXPECT_EQ(DwResolveCommand("./b", "/x", ""), "/x/b");
    // With the root as directory the join must not produce "//b".
    EXPECT_EQ(DwResolveCommand("./b", "/", ""), "/b");
    EXPECT_EQ(DwResolveCommand("a/b", "/x", ""), "/x/a/b");
    // The link's target is appended to the link's own directory, and the ".." is left in the path
    // rather than folded away.
    EXPECT_EQ(DwFollowLinks((dir / "bin2" / "prog").string()), (dir / "bin2" / "../lib/prog").string());
    fs::remove_all(dir);
}

namespace {
// Fills in the fields the mail needs but leaves systemInfo unset, so a test can add or clear one
// part at a time and see what changes in the text.
DwComment sample()
{
    DwComment c;
    c.address = "team@test";
    c.appName = "drv";
    c.version = "1.0";
    c.topic = "Forgebay";
    c.copyTo = "me";
    c.text = "it works";
    c.locale = "C";
    return c;
}
}

TEST(CommentBox, MailAndListing)
{
    DwComment c = sample();
    EXPECT_EQ(DwCommentMail(c), "To: team@test\nSubject: drv \"1.0\" Forgebay comments\nCc: me\n"
                                "----start of comment section below----\nit works\n\n");
    // The attachment headers appear once there is system information; the mail above, without it,
    // ends after the comment text.
    c.systemInfo = "OS\n";
    EXPECT_EQ(DwCommentMail(c), "To: team@test\nSubject: drv \"1.0\" Forgebay comments\nCc: me\n"
                                "----start of comment section below----\nit works\n\n"
                                "Content-type: text/plain\nContent-Description: SystemInfo\n\nOS\n");
    // The locale "C" added no header above. Another locale puts its line last among the headers,
    // just before the blank line that ends them.
    c.locale = "de_DE";
    EXPECT_NE(DwCommentMail(c).find("Origin-locale: de_DE\n\nOS\n"), std::string::npos);
    c.copyTo.clear();
    c.appName.clear();
    c.version.clear();
    // Empty name and version are replaced by placeholders. The first 70 characters end right after
    // the topic, so the comparison covers the To line and the subject up to there.
    EXPECT_EQ(DwCommentMail(c).substr(0, 70),
              "To: team@test\nSubject: (application name N/A) \"(version N/A)\" Forgebay");
    // A fresh sample is needed because c has lost its name and version by now.
    EXPECT_EQ(DwCommentListing(sample()), "Comments sent from drv version 1.0 on topic Forgebay\n\n"
                                          "User Comments\n==============\nit works\n\n");
    EXPECT_FALSE(DwHasComment(" \n\t "));
    EXPECT_TRUE(DwHasComment(" x "));
}

TEST(CommentBox, ReportSectionsAndDisplay)
{
    // The first argument is the program, the second the full command line. When the program
    // doesn't exist, the report gets a fixed sentence instead of an empty section.
    EXPECT_EQ(DwCommandOutput("/nonexistent/showrev", "/nonexistent/showrev -p"), "Unable to get information.\n");
    EXPECT_EQ(DwCommandOutput("/bin/echo", "/bin/echo hi"), "hi\n");
    // The host is the part before the colon. An empty host or one equal to the node name is local;
    // a display without a colon or an empty node name leaves nothing to compare, hence "unknown".
    struct Case {
        const char *display, *node, *result;
    } cases[] = {{":0", "host", "local"}, {"host:0", "host", "local"}, {"other:0", "host", "remote"},
                 {"nocolon", "host", "unknown"}, {":0", "", "unknown"}};
    for (const Case &c : cases)
        EXPECT_STREQ(DwDisplayConnection(c.display, c.node), c.result) << c.display;
}
