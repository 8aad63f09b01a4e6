// The merge-GUI client without a bus: reply texts, the start-up options, PATH and the debug print.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "wd_tv.h"
#include "wsk_test_dir.h"

TEST(MergeGuiReplies, TextsAndCallbacks)
{
    using K = Wd_reply_report::Kind;
    // Each row calls one of the reply functions, which share a signature, and gives the report
    // expected for a state and a status. The state decides first: TV_REJECTED and TV_SENT are
    // ignored even with a status that has a text, such as 3022 or 3062. For a failed request the
    // status picks the message, and an unknown one such as 4711 leaves only the general prefix.
    struct Case {
        Wd_reply_report (*reply)(Tv_state, int);
        Tv_state state;
        int status;
        K kind;
        const char *text;
    } cases[] = {
        {wd_load_reply, TV_HANDLED, 0, K::success, ""},
        {wd_load_reply, TV_FAILED, 3020, K::error, "Merging: Must specify a file name for the Left File."},
        {wd_load_reply, TV_FAILED, 3022, K::error, "Merging: You have UNSAVED edits!"},
        {wd_load_reply, TV_FAILED, 3029, K::error, "Merging: Permission denied on force load."},
        {wd_load_reply, TV_FAILED, 4711, K::error, "Talvex error: "},
        {wd_load_reply, TV_REJECTED, 3022, K::ignored, ""},
        {wd_unload_reply, TV_HANDLED, 0, K::success, ""},
        {wd_unload_reply, TV_HANDLED, 3040, K::error, "Merging: Talvex Unload was successful."},
        {wd_unload_reply, TV_FAILED, 3028, K::error, "Merging: Currently has files loaded."},
        {wd_save_reply, TV_HANDLED, 3062, K::success, "Merging: Talvex Save was successful."},
        {wd_save_reply, TV_FAILED, 3060, K::error, "Merging: You still have unresolved differences."},
        {wd_save_reply, TV_FAILED, 1, K::error, "Talvex error: "},
        {wd_save_reply, TV_SENT, 3062, K::ignored, ""},
        {wd_save_reply, TV_HANDLED, 0, K::success, ""},
        {wd_quit_reply, TV_HANDLED, 3080, K::success, "Merging: Talvex Quit was successful."},
        {wd_quit_reply, TV_FAILED, 3082, K::error, "Merging: Permission denied on force quit."},
        {wd_quit_reply, TV_FAILED, 3022, K::error, "Merging: You have UNSAVED edits!"},
        {wd_quit_reply, TV_HANDLED, 0, K::success, ""},
    };
    for (const Case &c : cases) {
        const Wd_reply_report r = c.reply(c.state, c.status);
        EXPECT_EQ(r.kind, c.kind) << c.status;
        EXPECT_EQ(r.text, c.text) << c.status;
    }
}

TEST(MergeGuiStart, ScaleOptionAndPath)
{
    ::setenv("TALVEX_SESSION", "/nonexistent/bus", 1);
    // The session path does not exist, so no connection is made. The client can still be used,
    // which lets the options be tested without a bus.
    Weavediff_tv client(nullptr);
    EXPECT_FALSE(client.connected());
    EXPECT_EQ(client.open_status(), TV_ERR_NOMP);
    // Only the four listed sizes have a name, and 13 gives an empty option. option starts as "x"
    // to show that it is overwritten even then.
    for (auto [scale, name] : {std::pair{10, "small"}, {12, "medium"}, {14, "large"}, {19, "extra_large"}, {13, ""}}) {
        client.scale = scale;
        std::string option = "x";
        client.set_scale_option(option);
        EXPECT_EQ(option, name) << scale;
    }
    // scale is still 13 from the last pass and has no name of its own, so the option comes from
    // scale_name.
    client.scale_name = "huge";
    std::string option;
    client.set_scale_option(option);
    EXPECT_EQ(option, "huge");

    // The bin directory goes at the end of PATH, so earlier entries keep their precedence. If it
    // is already there, PATH stays as it is and gains no duplicate. Without GLASSHALLHOME nothing
    // is added.
    struct Case {
        const char *path, *home, *expected;
    } cases[] = {
        {"/usr/bin", "/opt/gh", "/usr/bin:/opt/gh/bin"},
        {"/usr/bin:/opt/gh/bin:/bin", "/opt/gh", "/usr/bin:/opt/gh/bin:/bin"},
        {"/usr/bin", nullptr, "/usr/bin"},
    };
    for (const Case &c : cases) {
        ::setenv("PATH", c.path, 1);
        // The environment carries over from one row to the next, so a null home has to remove the
        // variable that the previous row set.
        if (c.home)
            ::setenv("GLASSHALLHOME", c.home, 1);
        else
            ::unsetenv("GLASSHALLHOME");
        set_tv_path();
        EXPECT_STREQ(std::getenv("PATH"), c.expected);
    }
}

TEST(MergeGuiStart, ReadOnlyOptionAndDebugPrint)
{
    ::setenv("TALVEX_SESSION", "/nonexistent/bus", 1);
    Weavediff_tv client(nullptr);
    // The starting "x" shows that the option is cleared, not left alone, when read only is off.
    std::string option = "x";
    client.set_ro_option(option);
    EXPECT_EQ(option, "");
    client.request.read_only = 1;
    client.set_ro_option(option);
    EXPECT_EQ(option, "-r");

    // Only some of the request's fields are set, so the printout shows both real values and the
    // (null) that stands for an unset name.
    client.request.force_load = 1;
    client.request.left = "/tmp/rvlnsL";
    client.request.left_label = "f.c  --1.2--";
    client.request.autosave = 1;
    Wsk_test_dir dir("wdtv_print");
    ASSERT_TRUE(client.print(dir.path("out")));
    std::ostringstream text;
    // The temporary stream lives until the end of this statement, long enough for its buffer to be
    // copied.
    text << std::ifstream(dir.path("out")).rdbuf();
    // The whole text is compared, so the blanks before the newlines and the double blanks after
    // some equal signs are part of the format.
    std::string expected = "ignore blanks = 0 \nread only = 1 \nancestor = (null)\nLeft Label = f.c  --1.2-- \n"
                           "Right Label = (null) \nList File = (null) \nLeft File = /tmp/rvlnsL \n"
                           "Right File = (null) \nOutput File = (null) \nBanner Label = (null) \n"
                           "Bottom File Label = (null) \nShow Accept menu items =  0\nAutosave =  1\n \n"
                           "Force Load = 1 \nForce Unload = 0 \nForce Quit = 0 \nLeft Footer = (null) \n \n"
                           "Number of Weavediffs running = 0 \n";
    // All ten slots are printed, numbered from 1, even though none is in use.
    for (int i = 1; i <= 10; ++i)
        expected += "Procid[" + std::to_string(i) + "] = (null) \n";
    expected += "Client procid =  (null)\n";
    EXPECT_EQ(text.str(), expected);
    // A file that cannot be opened makes print return false.
    EXPECT_FALSE(client.print(dir.path("no/such/dir/out")));
}

namespace {
// Builds a message with the names first, in order, and the integers after them. A null pointer
// stands for an argument without a value. The caller owns the message and has to destroy it.
Tv_message *notice(std::initializer_list<const char *> names, std::initializer_list<int> integers = {})
{
    Tv_message *m = tv_message_create();
    for (const char *n : names)
        tv_message_arg_add(m, TV_IN, "string", n);
    for (int i : integers)
        tv_message_iarg_add(m, TV_IN, "integer", i);
    return m;
}
}  // namespace

TEST(MergeGuiNotices, ArgumentsBecomeTheReportedNames)
{
    ::setenv("TALVEX_SESSION", "/nonexistent/bus", 1);
    Weavediff_tv client(nullptr);
    // Constructing a client makes it the current one, with no call to set_wd_tv.
    EXPECT_EQ(get_wd_tv(), &client);

    // The names are taken by position: ancestor, left, right, output. The null in the last place
    // is reported as no value, not as an empty name.
    Tv_message *loaded = notice({"/tmp/anc", "/tmp/left", "f.c", nullptr});
    client.get_loaded_args(loaded);
    EXPECT_EQ(client.reported.ancestor, Wd_name("/tmp/anc"));
    EXPECT_EQ(client.reported.left, Wd_name("/tmp/left"));
    EXPECT_EQ(client.reported.right, Wd_name("f.c"));
    EXPECT_EQ(client.reported.output, std::nullopt);
    tv_message_destroy(loaded);

    // The four names have the same order as in the loaded notice, and the two integers after them
    // go to first and second.
    Tv_message *saved = notice({"a", "l", "r", "weavediff.out"}, {1, 0});
    client.get_saved_args(saved);
    EXPECT_EQ(client.reported.output, Wd_name("weavediff.out"));
    EXPECT_EQ(client.reported.left, Wd_name("l"));
    EXPECT_EQ(client.reported.first, 1);
    EXPECT_EQ(client.reported.second, 0);
    tv_message_destroy(saved);

    // This notice has an extra name in second place, so left, right and output each move one place
    // back. The null ancestor also has to clear the "a" left by the saved notice, as the same
    // client is used throughout.
    Tv_message *quitted = notice({nullptr, "x", "l2", "r2", "o2"});
    client.get_quitted_args(quitted);
    EXPECT_EQ(client.reported.ancestor, std::nullopt);
    EXPECT_EQ(client.reported.extra, Wd_name("x"));
    EXPECT_EQ(client.reported.left, Wd_name("l2"));
    EXPECT_EQ(client.reported.right, Wd_name("r2"));
    EXPECT_EQ(client.reported.output, Wd_name("o2"));
    tv_message_destroy(quitted);
}

TEST(MergeGuiNotices, CurrentClientIsTheLastMade)
{
    ::setenv("TALVEX_SESSION", "/nonexistent/bus", 1);
    {
        Weavediff_tv first(nullptr);
        Weavediff_tv second(nullptr);
        EXPECT_EQ(get_wd_tv(), &second);
        // The current client can be switched by hand to one that is not the newest.
        set_wd_tv(&first);
        EXPECT_EQ(get_wd_tv(), &first);
    }
    // first was current when the block ended, so its destruction must clear the pointer; otherwise
    // get_wd_tv would return a dead object.
    EXPECT_EQ(get_wd_tv(), nullptr);
}
