// A selection whose atom list cannot be had: the range is selected, but neither PRIMARY is
// claimed nor the cut buffer stored.
#include "html_display_fixture.h"


#include "failing_new.h"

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
    failing_new::size = 2 * sizeof(Atom);  // PRIMARY and CUT_BUFFER0
    failing_new::fails = failing_new::fails_at_size;
    HTMLSetSelection(html(), &start, &end);
    failing_new::fails = nullptr;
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
