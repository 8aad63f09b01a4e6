// The lexer's keyword table: every keyword at its slot, and same-slot words that are no keyword.
#include <gtest/gtest.h>

#include <cstring>

#include "lex.h"

namespace {
TEST(Keywords, EachAtItsSlot)
{
    struct Case {
        const char *word;
        int slot;
    } cases[] = {
        {"else", 6},      {"enum", 7},     {"double", 8},    {"asm", 9},      {"while", 10},
        {"default", 11},  {"signed", 12},  {"short", 13},    {"struct", 14},  {"case", 15},
        {"void", 16},     {"extern", 17},  {"const", 18},    {"continue", 19}, {"volatile", 20},
        {"static", 21},   {"float", 23},   {"do", 24},       {"typedef", 25}, {"sizeof", 26},
        {"int", 27},      {"auto", 29},    {"unsigned", 30}, {"char", 31},    {"switch", 32},
        {"return", 33},   {"long", 34},    {"for", 35},      {"union", 36},   {"goto", 37},
        {"if", 38},       {"break", 39},   {"__asm", 40},    {"register", 42}, {"_Restrict", 45},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lx_keyslot(c.word, std::strlen(c.word)), c.slot) << c.word;
}

TEST(Keywords, SameSlotWordsAreNoKeywords)
{
    // Each word has a keyword's slot: the same first and last letters' sum and length.
    const char *words[] = {"dame", "elxe", "inc", "wbile", "ehar", "retuxn", "Int", "in", "ints",
                           "__asmx", "_Restric", ""};
    for (const char *w : words)
        EXPECT_EQ(lx_keyslot(w, std::strlen(w)), -1) << w;
}
}
