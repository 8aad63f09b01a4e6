// Network names and automounter paths over fixture mount tables in mountinfo format.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "mnttab.h"
#include "wsk_path.h"
#include "wsk_test_dir.h"

namespace {
class NetpathTest : public testing::Test {
protected:
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(stat(dir_.c_str(), &st), 0);
        // Written as major:minor, the form of the device field in mountinfo. Table lines use the
        // real device of the temporary tree by default, because an entry whose device differs from
        // that of its mount point is not used, as NetpathToPath shows.
        dev_ = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
        host_ = wsk_hostname();
        wsk_delete_am_dirlist();
    }
    void TearDown() override
    {
        // The fixture table lies in this test's own directory, so it must not remain the source
        // for a later test.
        wsk_mnttab_set_source(nullptr);
        wsk_delete_am_dirlist();
    }
    std::string p(const std::string &rel) const { return tmp_.path(rel); }
    void mkdirs(const std::string &path) const { ASSERT_EQ(std::system(("mkdir -p " + path).c_str()), 0); }

    // One mountinfo line: root field, mount point, type, source, options.
    std::string line(const std::string &root, const std::string &mp, const std::string &type,
                     const std::string &special, const std::string &opts = "rw", const std::string &dev = "") const
    {
        // The lone "-" closes the optional fields, and type, source and options follow it. With
        // device 8:1, line("/", "/d/nfs", "nfs", "server:/export") gives "1 1 8:1 / /d/nfs rw -
        // nfs server:/export rw".
        return "1 1 " + (dev.empty() ? dev_ : dev) + " " + root + " " + mp + " rw - " + type + " " + special + " " +
               opts + "\n";
    }
    void use_table(const std::string &text)
    {
        std::ofstream(p("mountinfo")) << text;
        wsk_mnttab_set_source(p("mountinfo").c_str());
        // The automounter list is dropped with each change of table, so that points found in an
        // earlier one do not answer for this one.
        wsk_delete_am_dirlist();
    }
    std::string to_net(const std::string &path) const
    {
        char out[WSK_PATH_MAX];
        // A null result becomes "<null>", so that refusals can stand in the same string
        // comparisons and case tables as real paths.
        return wsk_path_to_netpath(path.c_str(), out) ? out : "<null>";
    }
    std::string from_net(const std::string &name) const
    {
        char out[WSK_PATH_MAX];
        return wsk_netpath_to_path(name.c_str(), out) ? out : "<null>";
    }
    std::string thru_am(const std::string &path) const
    {
        char out[WSK_PATH_MAX];
        return wsk_path_thru_automounter(path.c_str(), out) ? out : "<null>";
    }

    Wsk_test_dir tmp_{"wsk_netpath"};
    // dir_ is taken from tmp_ and depends on tmp_ being declared first.
    std::string dir_ = tmp_.str(), dev_, host_;
};
}

TEST_F(NetpathTest, PathToNetpath)
{
    mkdirs(p("disk/src"));
    mkdirs(p("nfs/sub"));
    mkdirs(p("src/deep"));
    mkdirs(p("loop"));
    mkdirs(p("skipped"));
    // No real mounts are needed: the mount points are plain directories of one tree, and just the
    // table makes them look mounted.
    use_table(line("/", dir_, "ext4", "/dev/sda1") +
              line("/", p("nfs"), "nfs", "server:/export") +
              line("/src", p("loop"), "ext4", "/dev/sda1") +      // bind of DIR/src onto DIR/loop
              line("/", p("skipped"), "nfs", "other:/x", "rw,ignore") +
              line("/", p("elsewhere"), "nfs", "gone:/y"));      // mount point cannot be stat-ed
    // The innermost mount point decides: DIR/nfs/sub lies under DIR and DIR/nfs, so "/sub" is
    // appended to "server:/export". For DIR/loop/deep the bind's root "/src" replaces the mount
    // point, giving DIR/src/deep, which is local and gets the host name. An ignored entry is
    // passed over, and the parts of a path that do not exist are kept.
    struct Case {
        std::string path, net;
    } cases[] = {
        {p("disk/src"), host_ + ":" + p("disk/src")},
        {p("disk/src/not_yet/file.c"), host_ + ":" + p("disk/src/not_yet/file.c")},
        {p("nfs/sub"), "server:/export/sub"},
        {p("nfs"), "server:/export"},
        {p("nfs/sub/missing.c"), "server:/export/sub/missing.c"},
        {p("loop/deep"), host_ + ":" + p("src/deep")},
        {p("skipped"), host_ + ":" + p("skipped")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(to_net(c.path), c.net) << c.path;
    ASSERT_EQ(chdir(p("nfs").c_str()), 0);
    // A relative path is resolved against the current directory, and its ".." removed, before the
    // mount is looked up.
    EXPECT_EQ(to_net("sub/../sub"), "server:/export/sub");
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(NetpathTest, LoopbackIsRewrittenBeforeTheRemoteMount)
{
    mkdirs(p("remote/x"));
    mkdirs(p("view"));
    use_table(line("/", dir_, "ext4", "/dev/sda1") +
              line("/remote", p("view"), "ext4", "/dev/sda1") +
              line("/", p("remote"), "nfs", "srv:/vol/remote"));
    // This takes two lookups: DIR/view/x becomes DIR/remote/x through the bind, and that path then
    // falls under the nfs mount. Stopping after the first would give a local name.
    EXPECT_EQ(to_net(p("view/x")), "srv:/vol/remote/x");
}

TEST_F(NetpathTest, UnreadableTableGivesNull)
{
    wsk_mnttab_set_source(p("no_such_table").c_str());
    EXPECT_EQ(to_net(dir_), "<null>");
    EXPECT_EQ(from_net("server:/export/x"), "<null>");
    // The local host's own names need no table and no file.
    EXPECT_EQ(from_net(host_ + ":/p/that/does/not/exist"), "/p/that/does/not/exist");
}

TEST_F(NetpathTest, NetpathToPath)
{
    mkdirs(p("nfs/sub"));
    mkdirs(p("other"));
    use_table(line("/", p("nfs"), "nfs", "server:/export") +
              line("/", p("other"), "nfs", "server:/export2", "rw", "0:1") +  // wrong device
              line("/", p("ign"), "nfs", "ignored:/v", "rw,ignore"));
    // The path found must exist, so "/export/missing" gives null, whereas the local host's "/p" is
    // returned without that check. "server:/export2" also begins with the text "server:/export",
    // but a match has to end at a whole path component.
    struct Case {
        std::string net, path;
    } cases[] = {
        {"server:/export/sub", p("nfs/sub")},
        {"server:/export", p("nfs")},
        {"server:/export/missing", "<null>"},
        {"server:/export2", "<null>"},
        {"ignored:/v", "<null>"},
        {"nohost:/nothing", "<null>"},
        {host_ + ":/p", "/p"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(from_net(c.net), c.path) << c.net;
}

TEST_F(NetpathTest, AutomounterPaths)
{
    // /tmp as an automounter point: "/./tmp/..." names the same files as "/tmp/...".
    mkdirs(p("src"));
    // What follows "/tmp" in the temporary directory's name, so the tree must lie under /tmp. For
    // "/tmp/abc" the tail is "/abc".
    std::string tail = dir_.substr(std::string("/tmp").size());
    use_table(line("/", "/tmp", "autofs", "auto.tmp", "rw,indirect", "0:77") +
              line("/", "/net", "nfs", "-hosts", "rw,ignore,map,indirect,dev=0"));
    EXPECT_EQ(thru_am(p("src")), p("src"));                    // already under the point
    EXPECT_EQ(thru_am("/./tmp" + tail + "/src"), p("src"));    // automounter-independent form
    EXPECT_EQ(abs_under_automounter(("/./tmp" + tail + "/src").c_str()), "/tmp" + tail + "/src");
    EXPECT_EQ(thru_am("/usr/lib"), "<null>");
    EXPECT_EQ(thru_am("/usr"), "<null>");
    EXPECT_EQ(abs_under_automounter("/x/net/host"), nullptr);  // the /net point: no such file
    // With the tree as current directory, the bare "src" must be made absolute before it can be
    // matched to the /tmp point.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    EXPECT_EQ(thru_am("src"), p("src"));
    ASSERT_EQ(chdir("/"), 0);

    // The same "/./tmp" name that resolved above now gives null, since an unreadable table
    // supplies no automounter points.
    wsk_mnttab_set_source(p("no_such_table").c_str());
    wsk_delete_am_dirlist();
    EXPECT_EQ(thru_am("/./tmp" + tail + "/src"), "<null>");
}

TEST_F(NetpathTest, TmpMntFormOfAnAutomountedHome)
{
    if (access("/", W_OK) != 0)
        GTEST_SKIP() << "needs a writable /";
    // H is the automounter point (/home); T/<H>/u is where the automounter mounted H/u.
    Wsk_test_dir home_dir("wsk_home", "/"), tmp_mnt_dir("wsk_tmp_mnt", "/");
    const std::string &home = home_dir.str(), &tmp_mnt = tmp_mnt_dir.str();
    mkdirs(tmp_mnt + home + "/u/src");
    mkdirs(tmp_mnt + home + "/v");
    // H/u and T/H/u become the same directory through this link. H/v gets no link, which makes it
    // the case that must be refused.
    ASSERT_EQ(symlink((tmp_mnt + home + "/u").c_str(), (home + "/u").c_str()), 0);
    use_table(line("/", home, "autofs", "auto_home", "rw,indirect", "0:78"));

    // T/H/u/src is accepted as H/u/src because the shorter name lies under the automounter point
    // and reaches the same directory. The name alone is not enough, as the next check shows.
    EXPECT_EQ(thru_am(tmp_mnt + home + "/u/src"), home + "/u/src");
    EXPECT_EQ(thru_am(tmp_mnt + home + "/v"), "<null>");  // /home/v is not the same directory
}
