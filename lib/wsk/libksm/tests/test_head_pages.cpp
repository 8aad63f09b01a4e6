// The first pages of s-files read ahead by the readers, batch after batch, against the files.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ksm_fixture.h"
#include "wsk_head_pages.h"

namespace {

class HeadPages : public KsmTest {
protected:
    void SetUp() override
    {
        KsmTest::SetUp();
        mkdirs("src/SCCS");
        mkdirs("dst/SCCS");
        roots_[0] = ::open(p("src").c_str(), O_RDONLY | O_DIRECTORY);
        roots_[1] = ::open(p("dst").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(roots_[0], 0);
        ASSERT_GE(roots_[1], 0);
    }
    void TearDown() override
    {
        ::close(roots_[0]);
        ::close(roots_[1]);
        KsmTest::TearDown();
    }
    // The text of file N of a batch on one side: its length differs from file to file, and
    // every tenth is longer than a page.
    static std::string text(int batch, int n, char side)
    {
        std::string t = "\001h" + std::to_string(batch) + side + std::to_string(n) + "\n";
        t.append(n % 10 == 9 ? wsk_page_size() + 7 : n * 13 % 200, 'a' + n % 26);
        return t;
    }
    // A batch of COUNT names, written on both sides except the destination's every seventh;
    // every fifth source file is checked out (has a p-file).
    std::vector<Wsk_head_pages::Request> batch(int number, int count)
    {
        std::vector<Wsk_head_pages::Request> requests;
        for (int n = 0; n < count; ++n) {
            const std::string rel = "SCCS/s.b" + std::to_string(number) + "f" + std::to_string(n) + ".c";
            write_file(p("src/" + rel), text(number, n, 's'));
            if (n % 5 == 0)
                write_file(p("src/SCCS/p.b" + std::to_string(number) + "f" + std::to_string(n) + ".c"), "1.1 1.2 me\n");
            if (n % 7 != 3)
                write_file(p("dst/" + rel), text(number, n, 'd'));
            requests.push_back({rel, rel});
        }
        return requests;
    }
    // Every page of the batch as the files have them, each taken once; before that, whether
    // the s-file and its p-file are there.
    void expect_pages(Wsk_head_pages &pages, int number, int count)
    {
        const std::size_t size = static_cast<std::size_t>(wsk_page_size());
        for (int n = 0; n < count; ++n) {
            const std::string rel = "SCCS/s.b" + std::to_string(number) + "f" + std::to_string(n) + ".c";
            for (bool source : {true, false}) {
                const bool missing = !source && n % 7 == 3;
                EXPECT_EQ(pages.exists(source, rel, false), missing ? -1 : 1) << rel;
                EXPECT_EQ(pages.exists(source, rel, true), missing ? -1 : source && n % 5 == 0) << rel;
                std::size_t got = 0;
                const unsigned char *page = pages.take(source, rel, &got);
                if (!source && n % 7 == 3) {
                    EXPECT_EQ(page, nullptr) << rel;  // no such file
                    continue;
                }
                ASSERT_NE(page, nullptr) << rel;
                const std::string whole = text(number, n, source ? 's' : 'd');
                const std::size_t want = std::min(whole.size(), size);
                ASSERT_EQ(got, want) << rel;
                EXPECT_EQ(std::memcmp(page, whole.data(), want), 0) << rel;
                if (want < size) {
                    EXPECT_EQ(page[want], 0) << rel;  // the end of a short page
                }
                EXPECT_EQ(pages.take(source, rel, &got), nullptr) << rel;  // once
            }
        }
    }
    int roots_[2] = {-1, -1};
};

TEST_F(HeadPages, LaterBatchesAreReadByTheSameReadersAndAfterAStop)
{
    Wsk_head_pages pages;
    for (int round = 0; round < 2; ++round) {
        for (int number = 0; number < 4; ++number) {
            const int count = 40 + 50 * number;
            pages.start(roots_[0], roots_[1], batch(10 * round + number, count));
            pages.wait();
            expect_pages(pages, 10 * round + number, count);
        }
        pages.stop();  // the list has ended; the next one starts readers again
    }
}

TEST_F(HeadPages, ASmallBatchIsLeftToTheCheck)
{
    Wsk_head_pages pages;
    pages.start(roots_[0], roots_[1], batch(0, 5));
    pages.wait();
    std::size_t got = 0;
    EXPECT_EQ(pages.take(true, "SCCS/s.b0f0.c", &got), nullptr);
}

TEST_F(HeadPages, PagesNotTakenAreForgottenByTheNextBatch)
{
    Wsk_head_pages pages;
    pages.start(roots_[0], roots_[1], batch(0, 64));
    pages.start(roots_[0], roots_[1], batch(1, 64));  // batch 0 never waited for
    pages.wait();
    std::size_t got = 0;
    EXPECT_EQ(pages.take(true, "SCCS/s.b0f1.c", &got), nullptr);
    expect_pages(pages, 1, 64);
}

}  // namespace
