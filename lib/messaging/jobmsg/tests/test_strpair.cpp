// Number-and-text and text-and-text lists, and the text-to-list table.
#include <gtest/gtest.h>

#include "wsk_strpair.h"

namespace {

// compare_datas answers 1 for equal and 0 for different, the reverse of strcmp. Two null pointers
// are equal, as are two entries with null texts; null against a real entry is not.
TEST(StrIntList, DataOperations)
{
    Wsk_strintlist list;
    Wsk_strint a3(3, "a"), a4(4, "a"), a3b(3, "a"), n3(3, nullptr), n3b(3, nullptr);
    struct Case {
        const Wsk_strint *x, *y;
        int equal;
    } cases[] = {
        {&a3, &a4, 0}, {&a3, &a3b, 1}, {&n3, &n3b, 1}, {&n3, &a3, 0}, {nullptr, nullptr, 1}, {nullptr, &a3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.compare_datas(c.x, c.y), c.equal);

    // The list only makes the new entry; the caller owns it, as with copy_data below.
    std::unique_ptr<Wsk_strint> fresh(static_cast<Wsk_strint *>(list.create_data()));
    EXPECT_EQ(fresh->number, 0);
    EXPECT_EQ(fresh->text, nullptr);
    Wsk_strint seven(7, nullptr);
    std::unique_ptr<Wsk_strint> copy(static_cast<Wsk_strint *>(list.copy_data(&seven)));
    EXPECT_EQ(copy->number, 7);
    // A null text stays null in the copy and does not become an empty one.
    EXPECT_EQ(copy->text, nullptr);
    EXPECT_EQ(list.copy_data(nullptr), nullptr);

    testing::internal::CaptureStderr();
    list.print_data(&a3);
    list.print_data(nullptr);
    // One line for the entry and nothing at all for the null pointer.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\t3 a\n");
}

TEST(StrStrList, DataOperations)
{
    Wsk_strstrlist list;
    Wsk_strstr xn("x", nullptr), xy("x", "y"), xy2("x", "y");
    EXPECT_EQ(list.compare_datas(&xy, &xy2), 1);
    EXPECT_EQ(list.compare_datas(&xn, &xy), 0);
    EXPECT_EQ(list.compare_datas(nullptr, &xy), 0);
    std::unique_ptr<Wsk_strstr> copy(static_cast<Wsk_strstr *>(list.copy_data(&xn)));
    EXPECT_STREQ(copy->first, "x");
    // Another address for the same characters: the copy has its own text, so either entry can go
    // first.
    EXPECT_NE(copy->first, xn.first);
    EXPECT_EQ(copy->second, nullptr);

    testing::internal::CaptureStderr();
    list.print_data(&xy);
    list.print_data(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\tx y\n");

    // A list copy owns copies of its data.
    Wsk_list_ptr<Wsk_strstrlist> pairs(new Wsk_strstrlist);
    pairs->add_new_copy(&xy);
    Wsk_list_ptr<> again(pairs->copy());
    EXPECT_EQ(again->count(), 1);
    // The copied list is equal by content, though its entries are separate objects.
    EXPECT_EQ(again->compare(pairs.get()), 1);
}

TEST(StrStrlistHash, KeysAndOwnership)
{
    Wsk_str_strlist_hash table;
    // The hash ignores the order of the letters, so these two keys collide on purpose. The lookups
    // below work just if the table also compares the keys themselves.
    EXPECT_EQ(table.key_hash("ab"), table.key_hash("ba"));
    // Makes a list on the heap for the table to take over.
    auto targets = [](std::initializer_list<const char *> texts) {
        auto *list = new Wsk_strlist;
        for (const char *t : texts)
            list->add_copy(t);
        return list;
    };
    // The table frees its keys as well as its lists, hence the duplicated key. The result is 0 for
    // a key not yet present.
    EXPECT_EQ(table.insert(wsk_strdup("ab"), targets({"all", "clean"})), 0);
    EXPECT_EQ(table.insert(wsk_strdup("ba"), targets({"install"})), 0);
    // A key may stand without a list; it still counts as an item.
    EXPECT_EQ(table.insert(wsk_strdup("none"), nullptr), 0);
    EXPECT_EQ(table.item_count(), 3);
    auto *ab = static_cast<Wsk_strlist *>(table.lookup("ab"));
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->count(), 2);
    // One target here against two for "ab": the colliding keys keep separate lists.
    EXPECT_EQ(static_cast<Wsk_strlist *>(table.lookup("ba"))->count(), 1);
    EXPECT_EQ(table.remove("ba"), 1);
    // The removed key is gone although another one with the same hash remains.
    EXPECT_EQ(table.lookup("ba"), nullptr);
    // The rest is freed by the destructor (LeakSanitizer checks it in the sanitizer build).
}

}  // namespace
