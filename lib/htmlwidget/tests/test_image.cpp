// Image records without a display: client names and thresholds, the table, the version-1
// and XPM 3 readers (colours through a seam) and the cache.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "HTMLimage.h"
#include "html_xpm_cases.h"

namespace {

// Colour names of the tests: "red", "green", "blue", "white", "black" and #rrggbb.
int parse(void *, const char *spec, XColor *c)
{
    const struct {
        const char *name;
        unsigned short r, g, b;
    } named[] = {{"red", 0xffff, 0, 0}, {"green", 0, 0xffff, 0}, {"blue", 0, 0, 0xffff},
                 {"white", 0xffff, 0xffff, 0xffff}, {"black", 0, 0, 0}};
    for (const auto &n : named)
        if (std::strcmp(spec, n.name) == 0) {
            c->red = n.r;
            c->green = n.g;
            c->blue = n.b;
            return 1;
        }
    unsigned r, g, b;
    if (std::sscanf(spec, "#%2x%2x%2x", &r, &g, &b) == 3) {
        // Times 257 spreads 8 bits over the 16 of an XColor component: 0xff becomes 0xffff and
        // 0x80 becomes 0x8080.
        c->red = static_cast<unsigned short>(r * 257);
        c->green = static_cast<unsigned short>(g * 257);
        c->blue = static_cast<unsigned short>(b * 257);
        return 1;
    }
    return 0;
}

// Members not set here stay zero. The grey background equals none of the colours parse knows by
// name, so a test can tell a colour taken from the background from a parsed one.
HTMLImageColours colours()
{
    HTMLImageColours c{};
    c.parse = parse;
    c.background.red = c.background.green = c.background.blue = 0x8080;
    return c;
}

std::string write(const std::string &name, const std::string &content)
{
    const std::string path = testing::TempDir() + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string path_of(const char *name, int ascent)
{
    char *p = HTMLClientImagePath(name, ascent);
    // Copied before the heap string is freed. A name without an image comes back as a null
    // pointer, shown as "(none)".
    std::string s = p != nullptr ? p : "(none)";
    std::free(p);
    return s;
}

TEST(ClientImages, NamesThresholdsAndTheTable)
{
    EXPECT_EQ(path_of("rarrow", 14), "/visitedpc.xpm");
    EXPECT_EQ(path_of("info-sign", 14), "/Info.xpm");
    EXPECT_EQ(path_of("nothing", 14), "(none)");

    char a[] = "small.xpm", b[] = "mid.xpm", c[] = "big.xpm";
    char *files[] = {a, b, c};
    int thresholds[] = {0, 14, 20};
    _HTMLclient_image_add("sized", 3, files, thresholds);
    _HTMLclient_imagedir_set("/icons");
    struct {
        int ascent;
        const char *path;
    } picks[] = {{14, "/icons/mid.xpm"}, {13, "/icons/small.xpm"}, {30, "/icons/big.xpm"}, {20, "/icons/big.xpm"}};
    // The file with the highest threshold not above the ascent is picked. Of 0, 14 and 20, an
    // ascent of 13 reaches only the first, 14 the second, and 20 and 30 the third.
    for (const auto &p : picks)
        EXPECT_EQ(path_of("sized", p.ascent), p.path) << p.ascent;

    const int before = HTMLClientImageCount();
    char other[] = "other.xpm";
    char *one[] = {other};
    int zero[] = {-5};
    // A name already in the table gets new files and no second entry, so the count stays the same.
    _HTMLclient_image_add("info-sign", 1, one, zero);
    EXPECT_EQ(HTMLClientImageCount(), before);
    EXPECT_EQ(path_of("info-sign", 0), "/icons/other.xpm");
    EXPECT_EQ(_HTMLclient_image_add(nullptr, 1, one, zero), nullptr);
    EXPECT_EQ(HTMLClientImageCount(), before);

    // i starts at the present count, so the last name added is extra8 and the table ends at nine
    // entries.
    for (int i = HTMLClientImageCount(); i < 9; ++i)
        _HTMLclient_image_add(("extra" + std::to_string(i)).c_str(), 1, one, zero);
    EXPECT_EQ(HTMLClientImageCount(), 9);
    EXPECT_EQ(HTMLClientImageRoom(), 16);
    EXPECT_EQ(path_of("extra8", 0), "/icons/other.xpm");
    _HTMLclient_imagedir_set("");
}

TEST(ImageReaders, VersionOneFileGivesIndexedColoursInOrderOfUse)
{
    const HTMLImageColours c = colours();
    ImageInfo *img = HTMLImageLoad(write("v1.xpm", xpm1_icon).c_str(), &c, 1, 0);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    ASSERT_EQ(img->num_colors, 3);
    EXPECT_EQ(img->reds[0], 0xffff);
    EXPECT_EQ(img->greens[1], 0xffff);
    EXPECT_EQ(img->blues[2], 0xffff);
    // Each letter becomes the index of its colour, r 0, g 1 and b 2: the rows rgb and bbr give 0 1
    // 2 and 2 2 0.
    const unsigned char pixels[] = {0, 1, 2, 2, 2, 0};
    EXPECT_EQ(std::memcmp(img->image_data, pixels, 6), 0);
}

TEST(ImageReaders, Xpm3BackgroundColourIsTheWidgets)
{
    const HTMLImageColours c = colours();
    ImageInfo *img = HTMLImageLoad(write("bg.xpm", xpm3_background).c_str(), &c, 1, 0);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->num_colors, 2);
    // The blank key has the symbolic name BgColor and the colour None, and takes the 0x8080 of the
    // context; red still goes through parse.
    EXPECT_EQ(img->reds[0], 0x8080);
    EXPECT_EQ(img->blues[0], 0x8080);
    EXPECT_EQ(img->reds[1], 0xffff);
}

TEST(ImageReaders, ResolvingAPathTwiceReadsTheFileOnce)
{
    const HTMLImageColours c = colours();
    const std::string path = write("once.xpm", xpm1_icon);
    ImageInfo *first = HTMLImageLoad(path.c_str(), &c, 1, 0);
    ASSERT_NE(first, nullptr);
    // With the file gone, the second call can succeed only from the cache, and it must give the
    // very same record.
    std::remove(path.c_str());
    EXPECT_EQ(HTMLImageLoad(path.c_str(), &c, 1, 0), first);
    EXPECT_EQ(HTMLImageLoad("", &c, 1, 0), nullptr);
    EXPECT_EQ(HTMLImageLoad((path + ".missing").c_str(), &c, 1, 1), nullptr);
}

// More paths than the cache has buckets: paths that share a bucket keep their own records.
TEST(ImageReaders, PathsSharingACacheBucketKeepTheirOwnRecords)
{
    const HTMLImageColours c = colours();
    std::vector<std::string> paths;
    std::vector<ImageInfo *> records;
    for (int i = 0; i < 250; ++i) {
        paths.push_back(write("many" + std::to_string(i) + ".xpm", xpm1_icon));
        records.push_back(HTMLImageLoad(paths.back().c_str(), &c, 1, 0));
        ASSERT_NE(records.back(), nullptr);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        std::remove(paths[i].c_str());
        EXPECT_EQ(HTMLImageLoad(paths[i].c_str(), &c, 1, 1), records[i]) << paths[i];
        // Comparing with all earlier records catches two paths that were given one record, which
        // the lookup above alone would not show.
        for (size_t j = 0; j < i; ++j)
            ASSERT_NE(records[i], records[j]);
    }
}

// Files that give no image: the widget then draws the placeholder.
TEST(ImageReaders, BrokenVersionOneFilesGiveNoImage)
{
    const HTMLImageColours c = colours();
    for (const XpmCase &k : broken_xpm1_cases()) {
        FILE *f = std::fopen(write("broken.xpm", k.text).c_str(), "r");
        ASSERT_NE(f, nullptr);
        // Starts zeroed, so the free below gets a null pointer if the reader stored no pixels.
        HTMLRawImage raw{};
        EXPECT_EQ(HTMLReadXpm1(f, &c, &raw), 0) << k.name;
        std::free(raw.pixels);
        std::fclose(f);
    }
}

}  // namespace
