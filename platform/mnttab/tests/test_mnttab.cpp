// The mount table built from a mountinfo-format fixture.
#include <gtest/gtest.h>

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "mnttab.h"
#include "wsk_test_dir.h"

namespace {
// TEXT as the file "mountinfo" of DIR.
std::string write_table(const Wsk_test_dir &dir, const std::string &text)
{
    std::string path = dir.path("mountinfo");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
}
}

TEST(Mnttab, EntriesFromMountinfo)
{
    Wsk_test_dir dir("mnttab");
    // The lines cover one optional field, two, and none, an escaped blank, a bind mount with and
    // without a "/"-rooted entry, and a line to be skipped.
    std::string table = write_table(dir,
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "30 22 0:40 / /net/home rw,relatime shared:5 master:2 - nfs4 server:/export/home rw,vers=4.2\n"
        "31 22 8:1 /srv/data /mnt/with\\040blank rw - ext4 /dev/sda1 rw\n"
        "32 22 0:50 / /home rw - autofs /etc/auto.home rw,fd=7,timeout=300,indirect\n"
        "33 22 9:9 /only/bind /elsewhere rw - xfs /dev/sdz rw\n"
        "not a mountinfo line\n");
    wsk_mnttab_set_source(table.c_str());
    std::vector<Wsk_mntent> tab;
    ASSERT_TRUE(wsk_mnttab_read(tab));
    // The last of the six lines has four words, fewer than the ten fields a line needs, and is
    // left out without failing the read.
    ASSERT_EQ(tab.size(), 5u);

    EXPECT_EQ(tab[0].special, "/dev/sda1");
    EXPECT_EQ(tab[0].mount_point, "/");
    EXPECT_EQ(tab[0].type, "ext4");
    // The two option fields are joined without removing duplicates, hence "rw" twice.
    EXPECT_EQ(tab[0].options, "rw,relatime,rw,errors=remount-ro");
    EXPECT_EQ(tab[0].device, makedev(8, 1));

    EXPECT_EQ(tab[1].special, "server:/export/home");
    EXPECT_EQ(tab[1].type, "nfs4");
    EXPECT_EQ(tab[1].device, makedev(0, 40));

    // A bind mount shows a directory of its device's "/"-rooted entry.
    EXPECT_EQ(tab[2].type, "lofs");
    // The device is mounted at "/", so the root field alone is the directory shown.
    EXPECT_EQ(tab[2].special, "/srv/data");
    EXPECT_EQ(tab[2].mount_point, "/mnt/with blank");

    EXPECT_EQ(tab[3].type, "autofs");
    EXPECT_TRUE(wsk_mnttab_has_option(tab[3].options, "indirect"));

    // Without a "/"-rooted entry for the device it stays what it is.
    EXPECT_EQ(tab[4].type, "xfs");
    EXPECT_EQ(tab[4].special, "/dev/sdz");

    // The override outlives the test, so it is taken back; SystemTableHasTheRoot relies on the
    // default source.
    wsk_mnttab_set_source(nullptr);
    EXPECT_STREQ(wsk_mnttab_source(), "/proc/self/mountinfo");
}

TEST(Mnttab, BindOfANonRootMount)
{
    Wsk_test_dir dir("mnttab");
    std::string table = write_table(dir,
        "40 1 7:3 / /data rw - ext4 /dev/loop3 rw\n"
        "41 1 7:3 /proj /work/proj rw - ext4 /dev/loop3 rw\n");
    wsk_mnttab_set_source(table.c_str());
    std::vector<Wsk_mntent> tab;
    ASSERT_TRUE(wsk_mnttab_read(tab));
    ASSERT_EQ(tab.size(), 2u);
    EXPECT_EQ(tab[1].type, "lofs");
    // Here the device is mounted at /data, so the mount point goes in front of the root field:
    // "/data" + "/proj".
    EXPECT_EQ(tab[1].special, "/data/proj");
    wsk_mnttab_set_source(nullptr);
}

TEST(Mnttab, UnreadableSource)
{
    wsk_mnttab_set_source("/nonexistent/mountinfo");
    // Starts with three stale entries, so that an empty vector afterwards proves the failed read
    // cleared it.
    std::vector<Wsk_mntent> tab(3);
    EXPECT_FALSE(wsk_mnttab_read(tab));
    EXPECT_TRUE(tab.empty());
    wsk_mnttab_set_source(nullptr);
}

// Reads the live table of the running process, so it needs a mounted /proc and a mount at "/".
TEST(Mnttab, SystemTableHasTheRoot)
{
    std::vector<Wsk_mntent> tab;
    ASSERT_TRUE(wsk_mnttab_read(tab));
    bool root = false;
    for (const auto &e : tab)
        root = root || e.mount_point == "/";
    EXPECT_TRUE(root);
}

TEST(Mnttab, HasOption)
{
    // The misses hold the name as part of a longer word, at its start in "device" and at its end
    // in "nodev" and "indirect".
    struct Case {
        const char *options, *name;
        bool found;
    } cases[] = {
        {"rw,dev=801,ignore", "ignore", true}, {"rw,dev=801", "dev", true}, {"rw,device", "dev", false},
        {"rw,nodev", "dev", false},           {"", "rw", false},           {"ro", "ro", true},
        {"map,direct", "direct", true},       {"indirect", "direct", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wsk_mnttab_has_option(c.options, c.name), c.found) << c.options << " / " << c.name;
}
