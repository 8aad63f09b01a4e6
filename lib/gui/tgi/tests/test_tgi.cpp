// Tool integration without a display: the arguments of the entry point, packing, handlers
// and the shells' state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "Tgi.h"

// Walks Tgi_motif_init through its answers: codes 7 to 10 for an empty or null vendor, tool,
// version or bus, 11 for bus "4.1", 0 for an ALONE option and 13 for the rows that pass these
// checks. The record is shared between the calls, so a row that expects false also shows that the
// flag set by an earlier row is gone.
TEST(Tgi, InitArguments)
{
    // With this variable set the program counts as launched by a server;
    // AloneTheCallsChangeNothing shows that an unset or empty value does not.
    setenv("TGI_SERVER_PROCID", "1_1", 1);
    unsetenv("TALVEX_SESSION");
    struct Case {
        const char *vendor, *tool, *version, *bus, *options;
        int result;
        bool noQuit, useExistingFd;
    };
    // Without an application context the start stops at 13, after the options were read.
    const std::vector<Case> cases = {
        {"KTRX", "KTRX_Test", "2.0", "4.0", "NOQUIT;USE_EXISTING_TV_FD", 13, true, true},
        {"KTRX", "KTRX_Test", "2.0", "4.0", "NOQUIT=1", 13, true, false},
        {"KTRX", "KTRX_Test", "2.0", "4.0", ";NOQUIT", 13, false, false},
        {"KTRX", "KTRX_Test", "2.0", "4.0", "OTHER;USE_EXISTING_TV_FD=yes", 13, false, true},
        {"KTRX", "KTRX_Test", "2.0", "4.0", "xALONEx", 0, false, false},
        {"", "KTRX_Test", "2.0", "4.0", nullptr, 7, false, false},
        {"KTRX", nullptr, "2.0", "4.0", nullptr, 8, false, false},
        {"KTRX", "KTRX_Test", "", "4.0", nullptr, 9, false, false},
        {"KTRX", "KTRX_Test", "2.0", nullptr, nullptr, 10, false, false},
        {"KTRX", "KTRX_Test", "2.0", "4.1", nullptr, 11, false, false},
    };
    for (const Case &c : cases) {
        // Rows without options are labelled by their expected code, because a null pointer must
        // not become a std::string.
        SCOPED_TRACE(c.options ? c.options : std::to_string(c.result));
        EXPECT_EQ(Tgi_motif_init(c.vendor, c.tool, c.version, c.bus, c.options, nullptr, nullptr), c.result);
        EXPECT_TRUE(Tgi_record().alone);
        EXPECT_TRUE(Tgi_is_alone());
        EXPECT_EQ(Tgi_record().noQuit, c.noQuit);
        EXPECT_EQ(Tgi_record().useExistingFd, c.useExistingFd);
        EXPECT_FALSE(Tgi_record().connected);
        EXPECT_EQ(Tgi_quit(), 0);
    }
    unsetenv("TGI_SERVER_PROCID");
}

// The packed form ends each name with a NUL byte: "a" and "bc" take 2 + 3 = 5 bytes. The expected
// string needs its explicit length, as a plain literal would stop at the first NUL.
TEST(Tgi, PackingReferences)
{
    char a[] = "a", bc[] = "bc";
    char *names[] = {a, bc};
    EXPECT_EQ(Tgi_pack_filenames(names, 2), std::string("a\0bc\0", 5));
    // An empty list still packs to one NUL byte, not to an empty string.
    EXPECT_EQ(Tgi_pack_filenames(nullptr, 0), std::string(1, '\0'));
    const unsigned char packed[] = "a\0bc";
    EXPECT_EQ(Tgi_unpack_filenames(packed, 5, 2), (std::vector<std::string>{"a", "bc"}));
    // A count beyond the bytes reads no further than they go.
    EXPECT_EQ(Tgi_unpack_filenames(packed, 3, 5), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Tgi_unpack_filenames(packed, 5, 0).empty());
}

// One state object passes through all the steps, so their order matters. MAP answers map_iconified
// although its own argument is false: the state was kept from the steps before the withdrawal. The
// second withdrawal, after a deiconify, comes back as a plain map.
TEST(Tgi, IconifiedThenWithdrawnComesBackIconified)
{
    using A = Tgi_window_action;
    Tgi_shell_state s;
    EXPECT_EQ(Tgi_shell_step(s, TGI_ICONIFY, false), A::iconify);
    EXPECT_EQ(Tgi_shell_step(s, TGI_WITHDRAW, true), A::withdraw);
    EXPECT_EQ(Tgi_shell_step(s, TGI_ICONIFY, true), A::none);  // hidden: left alone
    EXPECT_EQ(Tgi_shell_step(s, TGI_MAP, false), A::map_iconified);
    EXPECT_EQ(Tgi_shell_step(s, TGI_MAP, false), A::none);     // not hidden
    EXPECT_EQ(Tgi_shell_step(s, TGI_DEICONIFY, true), A::deiconify);
    EXPECT_EQ(Tgi_shell_step(s, TGI_WITHDRAW, false), A::withdraw);
    EXPECT_EQ(Tgi_shell_step(s, TGI_MAP, false), A::map);
}


TEST(Tgi, AloneTheCallsChangeNothing)
{
    unsetenv("TGI_SERVER_PROCID");
    EXPECT_FALSE(Tgi_launched());
    setenv("TGI_SERVER_PROCID", "", 1);
    EXPECT_FALSE(Tgi_launched());
    EXPECT_EQ(Tgi_motif_init("KTRX", "KTRX_Test", "2.0", "4.0", "ALONE", nullptr, nullptr), 0);
    // Registration answers 0 when alone, but the check of messageCallback below shows that nothing
    // was stored.
    EXPECT_EQ(Tgi_register_msg_callback(nullptr), 0);
    EXPECT_EQ(Tgi_register_msg_callback([](Tgi_notice_record *) {}), 0);
    EXPECT_EQ(Tgi_record().messageCallback, nullptr);
    EXPECT_EQ(Tgi_register_motif_shell(nullptr), 0);
    EXPECT_EQ(Tgi_unregister_motif_shell(nullptr), 0);
    EXPECT_EQ(Tgi_quit(), 0);
    setenv("TGI_SERVER_PROCID", "1_1", 1);
    EXPECT_TRUE(Tgi_launched());
    unsetenv("TGI_SERVER_PROCID");
}

TEST(Tgi, WaitForFd)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The pipe is still empty and its write end open, so only the timeout can end this wait. The
    // byte written next is never read; its mere presence gives 1.
    EXPECT_EQ(wait_for_fd(fds[0], 10), 0);  // nothing to read: the time runs out
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(wait_for_fd(fds[0], 10), 1);
    close(fds[0]);
    close(fds[1]);
}
