// The s-file a killed SCCS command left as its x-file (CSSC removes s.NAME, then renames
// x.NAME to it): put back when it is whole, kept aside when not, never removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sccs_fixture.h"
#include "wsk_sccslock.h"
#include "wsk_sfile.h"
#include "wsk_xfile.h"

namespace {

// BYTES with the checksum line made right for them.
std::string restamp(std::string bytes)
{
    unsigned short sum = 0;
    for (std::size_t i = bytes.find('\n') + 1; i < bytes.size(); ++i)
        sum = static_cast<unsigned short>(sum + static_cast<signed char>(bytes[i]));
    char head[8];
    std::snprintf(head, sizeof head, "\001h%05d", int(sum));
    return bytes.replace(0, 7, head);
}

class XfileTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved = wsk_lock_params();
        wsk_lock_params() = Wsk_lock_params{3, 5, 0};
        sfile = fx::cssc_history(tmp.dir, "w.c", {"one\n", "one\ntwo\n"});
        made = fx::read_file(sfile);
    }
    void TearDown() override { wsk_lock_params() = saved; }
    // What a delta killed at its rename leaves: no s-file, the x-file (here holding
    // BYTES) and its z-file, of a process that is gone.
    void killed_at_rename(const std::string &bytes)
    {
        unlink(sfile.c_str());
        fx::write_file(x, bytes);
        fx::write_file(z, std::to_string(fx::dead_pid()));
    }
    std::string names() const { return fx::run(tmp.dir, {"ls"}).out; }

    Wsk_lock_params saved;
    fx::Scratch tmp;
    std::string sfile, made;
    const std::string x = tmp / "x.w.c", z = tmp / "z.w.c", kept = tmp / "kept.x.w.c";
};

const std::pair<const char *, std::function<void(const std::string &)>> ways[] = {
    {"one s-file", [](const std::string &s) { wsk_break_dead_locks(s); }},
    {"scan of its directory",
     [](const std::string &s) { Wsk_dead_lock_scan(s.substr(0, s.rfind('/'))).break_all_dead_locks(); }},
};

}  // namespace

TEST_F(XfileTest, AWholeXfileIsTheSfile)
{
    for (const auto &[way, breaking] : ways) {
        killed_at_rename(made);
        testing::internal::CaptureStdout();
        breaking(sfile);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(fx::read_file(sfile), made) << way;
        EXPECT_EQ(names(), "s.w.c\n") << way;
        EXPECT_NE(out.find("SCCS file \"" + sfile + "\" was missing: put back from \"" + x + "\""), std::string::npos)
            << out;
        EXPECT_NE(out.find("(Warning 2660)"), std::string::npos) << out;
        EXPECT_EQ(fx::sccs(tmp.dir, "val", {"s.w.c"}).status, 0);
    }
}

// Not whole: CSSC's own mark of a checksum not yet written, a byte changed, and a file cut
// short before its body whose checksum was made right for it (val finds the cut).
TEST_F(XfileTest, AnXfileThatIsNotWholeIsKeptAside)
{
    const std::string cut = made.substr(0, made.find("\001T"));
    const std::pair<const char *, std::string> cases[] = {
        {"checksum not written", "\001h-----" + made.substr(7)},
        {"a byte changed", made.substr(0, made.size() - 3) + "X" + made.substr(made.size() - 2)},
        {"cut short, checksum right", restamp(cut)},
    };
    for (const auto &[way, breaking] : ways)
        for (const auto &[what, bytes] : cases) {
            killed_at_rename(bytes);
            testing::internal::CaptureStdout();
            breaking(sfile);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(names(), "kept.x.w.c\n") << way << ", " << what;
            EXPECT_EQ(fx::read_file(kept), bytes) << way << ", " << what;
            EXPECT_NE(out.find("is not whole: kept as \"" + kept + "\""), std::string::npos) << out;
            EXPECT_NE(out.find("(Warning 2661)"), std::string::npos) << out;
            unlink(kept.c_str());
        }
}

// A second one finds the first kept name taken.
TEST_F(XfileTest, KeptCopiesAreNeverOverwritten)
{
    fx::write_file(kept, "an earlier one\n");
    killed_at_rename("\001h-----\n");
    testing::internal::CaptureStdout();
    wsk_break_dead_locks(sfile);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fx::read_file(kept), "an earlier one\n");
    EXPECT_EQ(fx::read_file(kept + ".1"), "\001h-----\n");
    EXPECT_EQ(names(), "kept.x.w.c\nkept.x.w.c.1\n");
}

// The killed delta had not yet ended its checkout: the entry of the delta the put-back file
// holds goes with it, another user's stays; with none left the p-file goes.
TEST_F(XfileTest, TheCheckoutOfTheDeltaPutBackEnds)
{
    const std::string p = tmp / "p.w.c";
    const std::string finished = "1.1 1.2 joe 26/01/01 00:00:00\n", open = "1.2 1.2.1.1 ann 26/01/02 00:00:00\n";
    for (const std::string &before : {finished + open, finished}) {
        killed_at_rename(made);
        fx::write_file(p, before);
        testing::internal::CaptureStdout();
        wsk_break_dead_locks(sfile);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fx::read_file(sfile), made);
        EXPECT_EQ(exists(p.c_str()), before != finished);
        if (before != finished) {
            EXPECT_EQ(fx::read_file(p), open);
        }
        EXPECT_EQ(names(), before != finished ? "p.w.c\ns.w.c\n" : "s.w.c\n");
        unlink(p.c_str());
    }
}

// While a live process holds the lock, its x-file is its work: nothing is touched.
TEST_F(XfileTest, AHeldLockKeepsTheXfileAsItIs)
{
    killed_at_rename(made);
    fx::write_file(z, std::to_string(getppid()));
    for (const auto &[way, breaking] : ways) {
        breaking(sfile);
        EXPECT_EQ(names(), "x.w.c\nz.w.c\n") << way;
        EXPECT_EQ(fx::read_file(x), made) << way;
    }
}

// Kept aside, the x-file takes the checkout's p-file along under the same number (here the
// first kept name is taken by an earlier one).
TEST_F(XfileTest, TheCheckoutGoesAsideWithTheXfile)
{
    const std::string p = tmp / "p.w.c", entry = "1.2 1.3 joe 26/01/01 00:00:00\n";
    fx::write_file(kept, "an earlier one\n");
    killed_at_rename("\001h-----\n");
    fx::write_file(p, entry);
    testing::internal::CaptureStdout();
    wsk_break_dead_locks(sfile);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(names(), "kept.p.w.c.1\nkept.x.w.c\nkept.x.w.c.1\n");
    EXPECT_EQ(fx::read_file(tmp / "kept.p.w.c.1"), entry);
    EXPECT_NE(out.find("Its checkout \"" + p + "\" kept as \"" + p.substr(0, p.rfind('/')) + "/kept.p.w.c.1\""),
              std::string::npos)
        << out;
}

// A checkout whose new delta is in the s-file is over, found with or without a dead lock;
// one whose SID is only that of a removed delta (which get -e hands out again) is not, nor
// another user's.
TEST_F(XfileTest, ACheckoutWhoseDeltaIsInEnds)
{
    const std::string p = tmp / "p.w.c", done = "1.1 1.2 joe 26/01/01 00:00:00\n",
                      open = "1.2 1.3 ann 26/01/02 00:00:00\n";
    const std::pair<const char *, std::function<bool()>> finders[] = {
        {"a dead lock", [&] {
             fx::write_file(z, std::to_string(fx::dead_pid()));
             wsk_break_dead_locks(sfile);
             return true;
         }},
        {"a transaction", [&] { return wsk_end_stale_checkouts(sfile); }},
    };
    for (const auto &[how, find] : finders) {
        fx::write_file(p, done + open);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(find()) << how;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(fx::read_file(p), open) << how;
        EXPECT_EQ(names(), "p.w.c\ns.w.c\n") << how;
        EXPECT_NE(out.find("Checkout of delta 1.2 of SCCS file \"" + sfile + "\" ended"), std::string::npos) << out;
        EXPECT_NE(out.find("(Warning 2662)"), std::string::npos) << out;
        unlink(p.c_str());
    }
    ASSERT_EQ(fx::sccs(tmp.dir, "rmdel", {"-r1.2", "s.w.c"}).status, 0);
    ASSERT_EQ(fx::sccs(tmp.dir, "get", {"-e", "s.w.c"}).status, 0);
    const std::string checkout = fx::read_file(p);
    EXPECT_EQ(checkout.substr(0, 8), "1.1 1.2 ");
    EXPECT_FALSE(wsk_end_stale_checkouts(sfile));
    EXPECT_EQ(fx::read_file(p), checkout);
}
