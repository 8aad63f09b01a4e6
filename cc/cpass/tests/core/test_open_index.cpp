// The open-addressed text index: texts found by their bytes and length across growth, and a
// cleared index that forgets every text but takes new ones.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "open_index.h"

namespace {
// Names that differ only in digits or in a trailing NUL, as generated units and counted
// look-ups make them.
std::vector<std::string> names(int count)
{
    std::vector<std::string> r;
    for (int i = 0; i < count; ++i)
        r.push_back("fn_" + std::to_string(i));
    r.push_back(std::string("fn_1\0", 5));
    r.push_back("");
    return r;
}

TEST(TextIndex, FindsEveryTextAcrossGrowth)
{
    Text_index<int> index;
    EXPECT_EQ(index.find("fn_0"), nullptr);
    std::vector<std::string> texts = names(5000);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(index.find(texts[i]), nullptr) << i;
        index.insert(texts[i], static_cast<int>(i));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        int *found = index.find(std::string(texts[i]));  // another copy of the same bytes
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, static_cast<int>(i));
    }
    EXPECT_EQ(index.find("fn_5000"), nullptr);
    EXPECT_EQ(index.find(std::string_view("fn_1\0\0", 6)), nullptr);
}

// Texts of every length up to three words, each also with one byte changed at every place:
// the short, middle and overlapping last reads of the hash see every byte.
TEST(TextIndex, TellsApartTextsThatDifferInOneByte)
{
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 24; ++length) {
        std::string base(length, 'a');
        texts.push_back(base);
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = base;
            changed[at] = 'b';
            texts.push_back(changed);
        }
    }
    Text_index<int> index;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(index.find(texts[i]), nullptr) << texts[i];
        index.insert(texts[i], static_cast<int>(i));
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(*index.find(std::string(texts[i])), static_cast<int>(i)) << texts[i];
}

TEST(TextIndex, ClearedIndexForgetsAndTakesNewTexts)
{
    Text_index<int> index;
    std::vector<std::string> texts = names(300);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            index.insert(texts[i], round * 1000 + static_cast<int>(i));
        for (std::size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(*index.find(texts[i]), round * 1000 + static_cast<int>(i));
        index.clear();
        for (const std::string &t : texts)
            ASSERT_EQ(index.find(t), nullptr) << t;
    }
}
}  // namespace
