// The text of a range when it cannot grow: what was collected up to then, or null.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HTMLtext.h"
#include "failing_new.h"
#include "html_layout_fixture.h"

namespace {
int allocations = 0, fail_from = 0;  // allocations from this one on fail (counted from 0)

TEST(TextMemory, TextThatCannotGrowIsCutWhereItStopped)
{
    LayoutFixture f;
    int width = 400;
    f.layout("<ul><li>a first item that is long enough to allocate<li>a second item of the same kind</ul>"
             "<h1>a heading with some words</h1>and a last line of plain text at the end",
             width);
    using Text = char *(*)(XFontStruct *const *, ElementRec *);
    // Neither lambda captures anything, so both convert to the same function pointer type and one
    // loop can test the plain and the pretty text; the plain one has no use for the fonts.
    const Text plain = [](XFontStruct *const *, ElementRec *e) { return ParseTextToString(e, e, nullptr, 0, 0, 10, 10); };
    const Text pretty = [](XFontStruct *const *fonts, ElementRec *e) {
        return ParseTextToPrettyString(fonts, e, e, nullptr, 0, 0, 10, 10);
    };
    for (Text text : {plain, pretty}) {
        char *whole = text(f.ctx.fonts, f.ctx.elements);
        ASSERT_NE(whole, nullptr);
        const std::string full = whole;
        std::free(whole);
        bool cut = false, none = false;
        // Moves the point of failure forward by one allocation per round: at 0 each counted
        // request fails, at 2 the first two succeed and the later ones fail.
        for (fail_from = 0; fail_from < 200; ++fail_from) {
            allocations = 0;
            failing_new::fails = [](std::size_t) { return allocations++ >= fail_from; };
            char *got = text(f.ctx.fonts, f.ctx.elements);
            // Must be reset before the checks below, whose std::string and messages may allocate
            // themselves.
            failing_new::fails = nullptr;
            if (got == nullptr) {
                none = true;
                continue;
            }
            const std::string s = got;
            std::free(got);
            EXPECT_EQ(full.compare(0, s.size(), s), 0) << "from allocation " << fail_from << ": " << s;
            cut = cut || s.size() < full.size();
        }
        // Without these two the loop could pass although no round had returned null or a shortened
        // text.
        EXPECT_TRUE(none);
        EXPECT_TRUE(cut);
    }
}
}  // namespace
