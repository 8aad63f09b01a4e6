// The writer's arrays, occurrence words and interned strings behave as callers rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "cb_enter.h"
#include "cb_support.h"

// Checks what callers of the writer hold on to: array items after growth, the pointer to an
// occurrence word, the address of an interned string and zeroed pool memory. Those pointers must
// stay usable while later calls add more data.
const char *cb_program_name = "test";
int cb_callback_write_stab(const char *) { return 0; }

TEST(BrowserEntry, ArraysGrowFromAnyCapacity)
{
    // Capacity 0 is included because growth by doubling alone would stay at 0.
    for (int cap : {0, 1, 3}) {
        cb_array *a = array_create(cap);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->count, 0u);
        for (std::uint32_t i = 0; i < 100; ++i)
            array_append(a, i * 3);
        ASSERT_EQ(a->count, 100u);
        EXPECT_GE(a->capacity, 100u);
        for (std::uint32_t i = 0; i < 100; ++i)
            EXPECT_EQ(a->items[i], i * 3);
    }
}

TEST(BrowserEntry, SymbolKindWordIsWritableAndStable)
{
    cb_enter_start2(0, &cb_lang_ansi_c);
    cb_enter_push_file2("/p/k.c", 0, 1, cb_aux_ansi_c[9], cb_aux_ansi_c[7], cb_aux_ansi_c[1], cb_aux_ansi_c[10],
                        cb_aux_ansi_c[6]);
    std::uint32_t *first = cb_enter_symbol("x", 3, 91);
    ASSERT_NE(first, nullptr);
    // The low 12 bits of the word hold the tag.
    EXPECT_EQ(*first & 0xfff, 91u);
    // Adds enough occurrences to make storage grow; first must still point at its own word
    // afterwards.
    for (int i = 0; i < 1000; ++i)
        cb_enter_symbol("y", i, 125);
    cb_enter_adjust_tag2(first, 92);
    EXPECT_EQ(*first & 0xfff, 92u);
    *first = 0xf000 | 111;
    // The tag is cut to 12 bits, 0x1234 to 0x234, and the upper bits 0xf000 stay.
    cb_enter_adjust_tag2(first, 0x1234);
    EXPECT_EQ(*first, 0xf000u | 0x234u);
}

TEST(BrowserEntry, StringsAreInterned)
{
    std::string a = "name";
    const char *p = cb_string_unique(a.c_str());
    EXPECT_EQ(p, cb_string_unique("name"));
    EXPECT_NE(p, cb_string_unique("other"));
    EXPECT_STREQ(p, "name");
}

TEST(BrowserEntry, PoolMemoryIsZeroedAndUsable)
{
    // Five bytes are rounded up to eight, so the bytes past the request are zeroed and writable
    // too.
    char *p = static_cast<char *>(cb_get_memory_z(5, nullptr));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0);
    std::memset(p, 1, 8);
}
