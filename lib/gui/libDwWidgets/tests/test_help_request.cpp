// Help requests resolved against their window, and the matching of cached dialogs.
#include <gtest/gtest.h>

#include "DwCat.h"
#include "DwHelp.h"

namespace {
// Checks how a help request is completed from its window's settings and when an already created
// dialog may serve it again. This function supplies the window's title, volume and help directory,
// and request() below supplies the caller's side. The resolver joins the two into a status, topic,
// title and volume, and the cache lookup then compares that result with the dialogs stored in the
// window's info.
HelpSvcInfo window()
{
    HelpSvcInfo info;
    info.title = "Tool";
    info.volume = "vol";
    info.helpFileDir = "/run/bin/";
    return info;
}

// Starts from all zeros, so title, volume, size and reuse flag count as not given. The topic
// pointer is stored as it is, so the text must outlive the request, and nobody may write through
// it, since the tests pass string literals.
HelpSvcRequest request(int type, const char *topic)
{
    HelpSvcRequest r{};
    r.helpType = type;
    r.topic = const_cast<char *>(topic);
    return r;
}

TEST(HelpRequest, TopicsByHelpType)
{
    const HelpSvcInfo info = window();
    // Null and empty topics are refused alike, but an empty file name passes with status 0. A
    // relative file name is appended to the window's helpFileDir, which already ends in a slash;
    // "/tmp/notes" is absolute and stays unchanged.
    struct Case {
        int type;
        const char *topic;
        int status;
        std::string value;
    } cases[] = {
        {HELP_TYPE_TOPIC, "Overview", 0, "Overview"},
        {HELP_TYPE_TOPIC, "", EMPTY_TOPIC, ""},
        {HELP_TYPE_TOPIC, nullptr, EMPTY_TOPIC, ""},
        {HELP_TYPE_MAN_PAGE, "ls", 0, "ls"},
        {HELP_TYPE_FILE, "/tmp/notes", 0, "/tmp/notes"},
        {HELP_TYPE_FILE, "notes", 0, "/run/bin/notes"},
        {HELP_TYPE_FILE, "", 0, ""},
        {7, "x", INVALID_HELP_TYPE, ""},
    };
    for (const Case &c : cases) {
        HelpSvcResolved r = HelpSvcResolveRequest(request(c.type, c.topic), info);
        EXPECT_EQ(r.status, c.status) << c.type << " " << (c.topic ? c.topic : "(null)");
        EXPECT_EQ(r.topic, c.value);
    }
    EXPECT_STREQ(DwCatText(dw_set_helpsvc, EMPTY_TOPIC), "Empty or NULL topic passed to HelpServices");
    EXPECT_STREQ(DwCatText(dw_set_helpsvc, INVALID_HELP_TYPE), "Invalid helpType passed to HelpServices");
}

TEST(HelpRequest, DefaultTitleAndVolume)
{
    // Without its own title the request gets the window's title plus ": Help". Values set in the
    // request win over both defaults.
    HelpSvcResolved r = HelpSvcResolveRequest(request(HELP_TYPE_TOPIC, "t"), window());
    EXPECT_EQ(r.title, "Tool: Help");
    EXPECT_EQ(r.volume, "vol");
    HelpSvcRequest own = request(HELP_TYPE_TOPIC, "t");
    own.title = const_cast<char *>("Mine");
    own.volume = const_cast<char *>("other");
    r = HelpSvcResolveRequest(own, window());
    EXPECT_EQ(r.title, "Mine");
    EXPECT_EQ(r.volume, "other");
}

TEST(HelpRequest, CacheMatching)
{
    HelpSvcInfo info = window();
    HelpSvcRequest r = request(HELP_TYPE_TOPIC, "t");
    HelpSvcResolved res = HelpSvcResolveRequest(r, info);
    auto entry = std::make_unique<HelpSvcCachedDialog>();
    entry->volume = res.volume;
    entry->title = res.title;
    entry->showing = true;
    // Taken before the move below, which empties entry but leaves the dialog at the same address.
    HelpSvcCachedDialog *cached = entry.get();
    info.cached.push_back(std::move(entry));
    EXPECT_EQ(HelpSvcFindCachedDialog(info.cached, res, r, HELP_KIND_BROWSER), cached);
    EXPECT_EQ(HelpSvcFindCachedDialog(info.cached, res, r, HELP_KIND_QUICK), nullptr);
    // With reuseFree set, a dialog that is still showing no longer matches; once hidden it does.
    r.reuseFree = 1;
    EXPECT_EQ(HelpSvcFindCachedDialog(info.cached, res, r, HELP_KIND_BROWSER), nullptr);
    cached->showing = false;
    EXPECT_EQ(HelpSvcFindCachedDialog(info.cached, res, r, HELP_KIND_BROWSER), cached);
    // The stored dialog never had a size of 20 by 80, so asking for one rules it out.
    r.rows = 20;
    r.columns = 80;
    EXPECT_EQ(HelpSvcFindCachedDialog(info.cached, res, r, HELP_KIND_BROWSER), nullptr);
}

TEST(HelpRequest, SmallServices)
{
    EXPECT_EQ(SetContextDialogType(3), -1);
    EXPECT_EQ(SetContextDialogType(1), 0);
    EXPECT_EQ(SetContextDialogType(2), 0);
    EXPECT_EQ(InitHelpSvcs(nullptr, "/x", "t", "v", 0), HELP_INIT_NOT_A_WIDGET);
    // The joined string belongs to the caller, who must release it with XtFree.
    char *t = HelpSvcSetHelpTitle("a", "b", "c");
    EXPECT_STREQ(t, "abc");
    XtFree(t);
    EXPECT_EQ(ReturnHelpType(0), HELP_TYPE_TOPIC);
    EXPECT_EQ(ReturnHelpType(1), HELP_TYPE_MAN_PAGE);
    EXPECT_EQ(ReturnHelpType(2), HELP_TYPE_FILE);
    EXPECT_EQ(ReturnHelpType(3), HELP_TYPE_FILE);
}
}
