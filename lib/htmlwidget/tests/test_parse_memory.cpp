// The parser when memory runs out at one allocation after another: each failure says what it
// could not copy, drops only that piece (or, for a text record, stops) and leaves a sound list.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "HTMLparse.h"

#include "failing_new.h"

namespace {
int allocations = 0, fail_at = -1;  // the allocation that fails, counted from 0

std::string dump(const mark_up *list)
{
    std::string out;
    for (const mark_up *m = list; m != nullptr; m = m->next)
        out += m->type == M_NONE ? std::string("T ") + m->text + "|"
                                 : std::string(m->is_end ? "E " : "S ") + (m->is_end ? m->end : m->start) + "|";
    return out;
}

TEST(ParseMemory, EachFailureDropsItsPiece)
{
    // Texts longer than a string keeps in place, so that each copy allocates.
    const char *document = "<b class=\"a long class name\">one &ampxxxxxxxxxxxxxxxxxx; two and more</b> three and more";
    const std::string tag = "S b class=\"a long class name\"|", first = "T one & two and more|", end = "E b|",
                      second = "T  three and more|";
    const std::string whole = tag + first + end + second;
    // What is left of the list after each message.
    const std::map<std::string, std::set<std::string>> allowed = {
        {"malloc failed: Cannot malloc space for text\n", {tag + end + second, tag + first + end}},
        {"malloc failed: Cannot malloc space for mark\n", {first + end + second}},
        {"malloc failed: Cannot malloc space for & text\n",
         {tag + "T one &ampxxxxxxxxxxxxxxxxxx; two and more|" + end + second}},
    };
    std::set<std::string> seen;
    for (int n = 0; n < 200; ++n) {
        testing::internal::CaptureStderr();
        allocations = 0;
        fail_at = n;
        failing_new::fails = [](std::size_t) { return allocations++ == fail_at; };
        mark_up *list = HTMLParse(nullptr, document);
        failing_new::fails = nullptr;
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string left = dump(list);
        FreeObjList(list);
        if (said.empty()) {
            EXPECT_EQ(left, whole) << "allocation " << n;
            continue;
        }
        auto it = allowed.find(said);
        ASSERT_NE(it, allowed.end()) << "allocation " << n << ": " << said;
        EXPECT_EQ(it->second.count(left), 1u) << "allocation " << n << ": " << said << left;
        seen.insert(said);
    }
    EXPECT_EQ(seen.size(), allowed.size());
}
}  // namespace
