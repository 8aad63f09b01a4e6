/*
 * Parses short documents and compares the resulting list of records, written out as text, with the
 * expected one; further tests call the list, attribute and string helpers alone. A list from the
 * parser belongs to the caller, who frees it or hands it back as the old list of the next parse.
 * Attribute values are heap strings that the caller frees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HTMLparse.h"
#include "html_parse_cases.h"

namespace {

std::string dump(const mark_up *list)
{
    std::string out;
    // A record of type M_NONE is text; for a tag, is_end decides whether its end or its start
    // string is the one to print.
    for (const mark_up *m = list; m != nullptr; m = m->next) {
        if (m->type == M_NONE)
            out += std::string("T ") + m->text + "\n";
        else if (m->is_end)
            out += "E " + std::to_string(m->type) + " " + m->end + "\n";
        else
            out += "S " + std::to_string(m->type) + " " + m->start + "\n";
    }
    return out;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, Records)
{
    mark_up *list = HTMLParse(nullptr, GetParam().document.c_str());
    EXPECT_EQ(dump(list), GetParam().records);
    FreeObjList(list);
}

INSTANTIATE_TEST_SUITE_P(Documents, ParseTable, ::testing::ValuesIn(parse_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Parse, NullTextGivesNullAndFreesOldList)
{
    mark_up *list = HTMLParse(nullptr, "<p>a");
    EXPECT_EQ(HTMLParse(list, nullptr), nullptr);  // the old list is freed (leak-checked)
}

TEST(Parse, AddObjDropsEmptyTextUnlessKept)
{
    mark_up *head = nullptr;
    auto text = [](const char *t) {
        auto *m = static_cast<mark_up *>(std::calloc(1, sizeof(mark_up)));
        m->text = t ? strdup(t) : nullptr;
        return m;
    };
    // A dropped record leaves the list alone and gives back the last element passed in, null here,
    // so the result can be used for the next call either way.
    mark_up *last = AddObj(&head, nullptr, text(""), 0);
    EXPECT_EQ(last, nullptr);
    last = AddObj(&head, last, text(nullptr), 0);
    EXPECT_EQ(head, nullptr);
    last = AddObj(&head, last, text(""), 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(last, head);
    last = AddObj(&head, last, text("x"), 0);
    EXPECT_EQ(head->next, last);
    FreeObjList(head);
}

struct TagCase {
    const char *text, *tag, *param;
    const char *value;  // null: no such attribute
};

class MarkTagTable : public ::testing::TestWithParam<TagCase> {};

TEST_P(MarkTagTable, Value)
{
    const TagCase &c = GetParam();
    char *v = ParseMarkTag(c.text, c.tag, c.param);
    if (c.value == nullptr)
        EXPECT_EQ(v, nullptr);
    else {
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v, c.value);
    }
    std::free(v);
}

// An attribute without a value gives "1", and one with nothing after the equals sign an empty
// string, not null. Only double quotes group words: 'x y' ends at its blank and keeps the opening
// quote. An unclosed double quote gives null for href and for a name asked after it. Of two equal
// attributes the first counts.
INSTANTIATE_TEST_SUITE_P(Tags, MarkTagTable, ::testing::Values(
    TagCase{"img SRC=a.xpm ISMAP", "img", "src", "a.xpm"},
    TagCase{"img SRC=a.xpm ISMAP", "img", "ismap", "1"},
    TagCase{"img SRC=a.xpm ISMAP", "img", "alt", nullptr},
    TagCase{"a href=\"x y\"", "a", "HREF", "x y"},
    TagCase{"a href = x name=n", "a", "name", "n"},
    TagCase{"a checked name=n", "a", "name", "n"},
    TagCase{"a href='x y'", "a", "href", "'x"},
    TagCase{"a href=", "a", "href", ""},
    TagCase{"a href=\"x y", "a", "href", nullptr},
    TagCase{"a href=\"x y", "a", "name", nullptr},
    TagCase{"a href=x href=y", "a", "href", "x"},
    TagCase{"a", "anchor", "href", nullptr},
    TagCase{nullptr, "a", "href", nullptr},
    TagCase{"a href=x", nullptr, "href", nullptr},
    TagCase{"a href=x", "a", nullptr, nullptr}));

TEST(Parse, CaselessEqual)
{
    EXPECT_EQ(caseless_equal("TITLE", "title"), 1);
    EXPECT_EQ(caseless_equal("h1", "h10"), 0);
    EXPECT_EQ(caseless_equal("\xc9", "\xe9"), 0);  // only A-Z fold
    // These two differ by 0x20, just as a capital and its small letter do, so folding by that bit
    // alone would make them equal.
    EXPECT_EQ(caseless_equal("[", "{"), 0);
    EXPECT_EQ(caseless_equal(nullptr, "a"), 0);
    EXPECT_EQ(caseless_equal("a", nullptr), 0);
}

TEST(Parse, MapTableFoldsOnlyCapitals)
{
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(map_table[c], c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) << c;
}

TEST(Parse, CleanWhiteSpace)
{
    for (auto [in, out] : {std::pair<std::string, std::string>{"  a \t b\n\nc  ", "a b c"},
                           {"", ""}, {" \n ", ""}, {"abc", "abc"}}) {
        std::string s = in;
        clean_white_space(s.data());
        // Cleaning works in place and does not change the length s holds, so the result is read up
        // to its terminating zero.
        EXPECT_EQ(std::string(s.c_str()), out) << in;
    }
}

}  // namespace
