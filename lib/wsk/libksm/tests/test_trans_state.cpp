// The two texts of a transaction state: the history's English and the screen's catalogue text.
#include <gtest/gtest.h>

#include "wsk_transaction.h"

TEST(TransState, EnglishAndScreenTexts)
{
    struct Case {
        int state;
        const char *english;
    } cases[] = {
        {st_create, "create"},
        {st_rename_to, "         to"},
        {st_rename_errors, "rename errors"},
        {0, "Unknown state"},
        {st_none, "Unknown state"},
        {-1, "Unknown state"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(Wsk_transaction::english_str(c.state), c.english) << c.state;
        // The C catalogue holds the English texts.
        EXPECT_STREQ(Wsk_transaction::localized_str(c.state), c.english) << c.state;
    }
}

TEST(TransState, ScreenTextIsFetchedOnceAndKept)
{
    const char *first = Wsk_transaction::localized_str(st_conflict);
    EXPECT_EQ(Wsk_transaction::localized_str(st_conflict), first);
    EXPECT_EQ(Wsk_transaction::localized_str(0), Wsk_transaction::localized_str(st_none));
}
