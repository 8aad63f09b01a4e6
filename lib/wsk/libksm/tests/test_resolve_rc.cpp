// The resolve settings file: the line forms, the written form and the parse error.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ksm_fixture.h"
#include "wsk_resolve_rc.h"

namespace {
// Checks how the lines of .keystow_resrc set the five flags of a Wsk_resolve_rc, and what is
// written back. Each test has HOME pointing at its own directory, stores a settings file or leaves
// it out, calls read() or write(), and compares the result through Flags. The values set before
// read() matter, because it changes only the flags that the file names.
struct Flags {
    int start, advance, comments, reuse, save;
};

Flags flags_of(const Wsk_resolve_rc &rc)
{
    return {rc.start_weavediff, rc.autoadvance, rc.checkin_comments, rc.reuse_weavediff, rc.autosave};
}

bool operator==(const Flags &a, const Flags &b)
{
    return a.start == b.start && a.advance == b.advance && a.comments == b.comments && a.reuse == b.reuse &&
           a.save == b.save;
}

class ResolveRcTest : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        // Has to be set before any read() or write(), which would otherwise work on the settings
        // of the user running the tests.
        setenv("HOME", dir_.c_str(), 1);
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before a test reads it.
    void write_file(const std::string &text) const { std::ofstream(p(".keystow_resrc")) << text; }
    std::string read_file() const
    {
        std::ostringstream s;
        s << std::ifstream(p(".keystow_resrc")).rdbuf();
        return s.str();
    }
    // The defaults resolve sets before reading.
    static Wsk_resolve_rc defaults()
    {
        Wsk_resolve_rc rc;
        // The one flag that starts at 1, so {0, 1, 0, 0, 0} in the cases means that nothing
        // changed.
        rc.autoadvance = 1;
        return rc;
    }
};

TEST_F(ResolveRcTest, LinesChangeOnlyTheFlagsTheyName)
{
    // Flag names may be cut short: "noauto" clears autoadvance, and "autos" is long enough to mean
    // autosave. skipcomments is checkin_comments reversed, so "noskipcomments" turns comments on.
    // A bare "set" and an unknown name change nothing and raise no error.
    struct Case {
        const char *text;
        Flags want;
    } cases[] = {
        {"# only a comment\n\n#set noautoadvance\n", {0, 1, 0, 0, 0}},
        {"set noskipcomments\n", {0, 1, 1, 0, 0}},
        {"set skipcomments\n", {0, 1, 0, 0, 0}},
        {"set checkin\n", {0, 1, 1, 0, 0}},
        {"set noauto\n", {0, 0, 0, 0, 0}},
        {"set\n", {0, 1, 0, 0, 0}},
        {"set \tstart_weavediff\nset reuse\nset autos\n", {1, 1, 0, 1, 1}},
        {"set nostart_weavediff\nset noautoadvance\n", {0, 0, 0, 0, 0}},
        {"set frobnicate\n", {0, 1, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        write_file(c.text);
        Wsk_resolve_rc rc = defaults();
        EXPECT_EQ(rc.read(), nullptr) << c.text;
        EXPECT_TRUE(flags_of(rc) == c.want) << c.text;
    }
}

TEST_F(ResolveRcTest, ALineWithoutSetStopsReading)
{
    write_file("set noautoadvance\nunset autosave\nset autosave\n");
    Wsk_resolve_rc rc = defaults();
    Wsk_errp err = rc.read();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_BAD_RC_LINE);
    std::string want = "Can't parse line in file \"" + p(".keystow_resrc") + "\": unset autosave";
    EXPECT_NE(std::string(err->message()).find(want), std::string::npos) << err->message();
    // The line before the bad one has taken effect and stays so; autosave still at 0 shows that
    // the line after it was not reached.
    EXPECT_EQ(rc.autoadvance, 0);
    EXPECT_EQ(rc.autosave, 0);
}

TEST_F(ResolveRcTest, MissingFileIsNoError)
{
    Wsk_resolve_rc rc = defaults();
    EXPECT_EQ(rc.read(), nullptr);
    EXPECT_TRUE(flags_of(rc) == (Flags{0, 1, 0, 0, 0}));
}

TEST_F(ResolveRcTest, WritesAllFiveLinesAndReadsThemBack)
{
    Wsk_resolve_rc rc = defaults();
    ASSERT_EQ(rc.write(), nullptr);
    // Flags that are off are written too, as "no" lines, so a later read does not depend on the
    // defaults.
    EXPECT_EQ(read_file(), "set nostart_weavediff\nset autoadvance\nset nocheckin_comments\n"
                           "set noreuse_weavediff\nset noautosave\n");
    Wsk_resolve_rc other;
    // autoadvance is left at 0 while back starts with 1, so the read must apply "set
    // noautoadvance" to match.
    other.start_weavediff = other.checkin_comments = other.reuse_weavediff = other.autosave = 1;
    ASSERT_EQ(other.write(), nullptr);
    Wsk_resolve_rc back = defaults();
    ASSERT_EQ(back.read(), nullptr);
    EXPECT_TRUE(flags_of(back) == (Flags{1, 0, 1, 1, 1}));
}

TEST_F(ResolveRcTest, UnwritableFileIsError2031)
{
    // A directory in the file's place cannot be opened for writing even by root, which a mode
    // change would not ensure.
    mkdirs(".keystow_resrc");
    Wsk_errp err = Wsk_resolve_rc().write();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_NO_HOME);
    EXPECT_NE(std::string(err->message()).find("Please make sure .keystow_resrc is a writable file."),
              std::string::npos);
}
}
