// A selection whose atom list cannot be had: the range is selected, but neither PRIMARY is
// claimed nor the cut buffer stored.
#include "html_display_fixture.h"

#include <cstdlib>
#include <new>

namespace {
// Allocations of this many bytes fail while set; 0: none do.
std::size_t failing_size = 0;
}  // namespace

void *operator new(std::size_t size)
{
    if (failing_size != 0 && size == failing_size)
        throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {
using SelectionMemoryTest = HTMLDisplayTest;

TEST_F(SelectionMemoryTest, AtomListThatCannotBeHad)
{
    show("one<br>abcdef<br>");
    Display *d = XtDisplay(html());
    XStoreBuffer(d, "before", 6, 0);
    ElementRec *e = text_element("abcdef");
    ASSERT_NE(e, nullptr);
    ElementRef start{e->ele_id, 0}, end{e->ele_id, 3};
    testing::internal::CaptureStderr();
    failing_size = 2 * sizeof(Atom);  // PRIMARY and CUT_BUFFER0
    HTMLSetSelection(html(), &start, &end);
    failing_size = 0;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "malloc failed: cannot allocate atom list\n");
    EXPECT_TRUE(e->selected);
    EXPECT_EQ(h().current.start, e);
    EXPECT_NE(XGetSelectionOwner(d, XA_PRIMARY), XtWindow(view()));
    int n = 0;
    char *buffer = XFetchBuffer(d, &n, 0);
    EXPECT_EQ(std::string(buffer, n), "before");
    XFree(buffer);

    // With memory the same call claims and stores.
    HTMLSetSelection(html(), &start, &end);
    pump();
    EXPECT_EQ(XGetSelectionOwner(d, XA_PRIMARY), XtWindow(view()));
    buffer = XFetchBuffer(d, &n, 0);
    EXPECT_EQ(std::string(buffer, n), "abc");
    XFree(buffer);
}
}  // namespace
