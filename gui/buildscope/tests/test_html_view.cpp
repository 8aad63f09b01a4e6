// The build output on a real HTML widget: the document's links, the walk's highlight, next
// error through the resolver, and a click on an anchor.
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include "BuildOutputHTML.h"
#include "HREFResolver.h"
#include "HTML.h"
#include "HTMLP.h"
#include "HTMLimage.h"
#include "HTMLView.h"
#include "rundir.h"

#include <cstdlib>
#include <unistd.h>

namespace {
// Stands in for the editor and the help viewer. It passes links through unchanged and records what
// it is asked to follow, which arrives without the agent's prefix.
struct EchoAgent : HREFAgent {
    std::vector<std::string> followed;
    bool translateLink(const std::string &text, std::string &out) override
    {
        out = text;
        return true;
    }
    bool followLink(const std::string &text) override
    {
        followed.push_back(text);
        return true;
    }
    void deleteLink(const std::string &) override {}
};

// The directory "/w" is what turns the relative x.c of a compiler message into /w/x.c in the link
// targets.
struct Owner : BuildOutputOwner {
    int bells = 0;
    void warn(const std::string &) override {}
    void bell(int) override { ++bells; }
    std::string buildDirectory() override { return "/w"; }
};

Widget testForm()
{
    // The static initializer runs once per process, so the tests share one application, shell and
    // form. XtOpenApplication needs a display and ends the program if it cannot open one.
    static Widget form = [] {
        static int argc = 1;
        static char name[] = "html_view";
        static char *argv[] = {name, nullptr};
        XtAppContext app;
        Widget shell = XtOpenApplication(&app, "HtmlView", nullptr, 0, &argc, argv, nullptr,
                                         topLevelShellWidgetClass, nullptr, 0);
        Arg size[] = {{const_cast<String>(XmNwidth), 600}, {const_cast<String>(XmNheight), 400}};
        Widget f = XmCreateForm(shell, const_cast<char *>("form"), size, 2);
        XtManageChild(f);
        XtRealizeWidget(shell);
        return f;
    }();
    return form;
}
}

TEST(HTMLView, LinksWalkAndAnchors)
{
    EchoAgent editor, help;
    HREFResolver resolver;
    resolver.registerAgent("editor", &editor);
    resolver.registerAgent("help", &help);
    const char *stage = getenv("FORGEBAY_STAGE");
    ASSERT_TRUE(stage);
    HTML view(testForm(), &resolver, std::string(stage) + "/forgebay/lib/locale/C/graphics");
    Owner owner;
    BuildOutputHTML output(owner, view, resolver);
    EXPECT_EQ(std::string(XtName(view.getWidget())), "HTML");
    EXPECT_EQ(output.getWidget(), view.getWidget());
    // Before the first reset there is no list at all, which is reported as -1 and a null pointer.
    // After it there is an empty list with count 0, and still no link to activate.
    EXPECT_EQ(output.getHREFCount(), -1);
    int hrefCount = 0;
    EXPECT_EQ(view.getHREFs(hrefCount), nullptr);
    EXPECT_EQ(hrefCount, -1);
    output.reset();
    EXPECT_EQ(output.getHREFCount(), 0);
    EXPECT_EQ(view.activateLink(), -1);

    // Two kinds of input give one link each: the HTML passage brings its own anchor, while the
    // plain compiler message after it is turned into an editor link.
    output.processLine("<HTML>\n");
    output.processLine("<PRE><A HREF=\"help:/h/v.sdl:T:\"><IMG SRC=\"KTRX-internal-info-sign\"></A> note</PRE>\n");
    output.processLine("</HTML>\n");
    output.processLine("\"x.c\", line 7: bad\n");
    output.update();
    ASSERT_EQ(output.getHREFCount(), 2);
    // The compiler's help icon is the staged client image, not the placeholder.
    const ElementRec *image = nullptr;
    // Walks the widget's private element list, declared in HTMLP.h, and keeps the last image
    // found.
    for (ElementRec *e = reinterpret_cast<HTMLWidget>(view.getWidget())->html.layout.elements; e; e = e->next)
        if (e->type == E_IMAGE)
            image = e;
    ASSERT_TRUE(image);
    EXPECT_NE(image->pic_data->width, 12);
    if (const char *shot = getenv("BUILDSCOPE_VIEW_SHOT")) {
        XtAppContext app = XtWidgetToApplicationContext(view.getWidget());
        // Fifty rounds with a pause of 10 ms give the widget at least half a second to handle its
        // events and draw before the root window is dumped.
        for (int i = 0; i < 50; ++i) {
            XSync(XtDisplay(view.getWidget()), False);
            while (XtAppPending(app))
                XtAppProcessEvent(app, XtIMAll);
            usleep(10000);
        }
        std::system(("xwd -root -silent -display " + std::string(DisplayString(XtDisplay(view.getWidget()))) +
                     " | convert xwd:- " + shot).c_str());
    }
    HTMLLinkWalk *walk = view.links();
    EXPECT_EQ(walk->targets()[0], "help:/h/v.sdl:T:");
    EXPECT_EQ(walk->targets()[1], "editor:/w/x.c:7:1:error:bad");

    // The walk passes over the help link at index 0 and goes to the error at index 1. The resolver
    // picks the agent by the prefix "editor:" and hands on the rest.
    output.nextError();
    EXPECT_EQ(editor.followed, std::vector<std::string>{"/w/x.c:7:1:error:bad"});
    EXPECT_EQ(walk->getCurrentIndex(), 1);
    EXPECT_EQ(view.activateLink(), 1);

    int count = 0;
    // The array belongs to the caller. The id is copied into the click before the array is freed.
    int *ids = HTMLGetHRefIds(view.getWidget(), &count);
    ASSERT_EQ(count, 2);
    WbAnchorCallbackData click = {nullptr, ids[0], nullptr, const_cast<char *>("help:/h/v.sdl:T:")};
    free(ids);
    // Calling the callbacks by hand takes the same path as a click on the anchor: the walk moves
    // back to index 0 and the help agent follows the link.
    XtCallCallbacks(view.getWidget(), WbNanchorCallback, &click);
    EXPECT_EQ(walk->getCurrentIndex(), 0);
    EXPECT_EQ(help.followed, std::vector<std::string>{"/h/v.sdl:T:"});
    EXPECT_NE(view.getText(HTMLFormatPlain).find("\"x.c\", line 7: bad"), std::string::npos)
        << view.getText(HTMLFormatPlain);
    // The value 3 is not a format getText knows, and it yields an empty string.
    EXPECT_EQ(view.getText(static_cast<HTMLFormat>(3)), "");

    // The document the widget holds, and a walk that does not wrap, also across documents.
    EXPECT_EQ(std::string(view.getCurrentDocument()), output.document());
    // Set before the reset, so the check of wrap() on the next document shows that the setting
    // outlives the old one.
    output.setWrap(false);
    output.reset();
    EXPECT_EQ(view.getCurrentDocument(), nullptr);
    output.processLine("\"x.c\", line 8: first\n");
    output.processLine("\"x.c\", line 9: second\n");
    output.update();
    walk = view.links();
    ASSERT_EQ(walk->count(), 2);
    EXPECT_FALSE(walk->wrap());
    walk->gotoLink(1);
    // At the last link the walk returns null and stays on index 1 instead of starting again at 0.
    EXPECT_EQ(walk->nextLink(), nullptr);
    EXPECT_EQ(walk->getCurrentIndex(), 1);
    EXPECT_EQ(view.getHREFs(hrefCount)->size(), 2u);
    EXPECT_EQ(hrefCount, 2);

    // Read again, the list keeps its current link; forgotten, it has none until read.
    view.initHrefList();
    EXPECT_EQ(walk->getCurrentIndex(), 1);
    view.freeHrefList();
    EXPECT_EQ(walk->getCurrentIndex(), -1);
    EXPECT_EQ(walk->count(), 0);
    // Asking for the list reads it again from the widget, so both links are back, but the current
    // one stays forgotten.
    EXPECT_EQ(view.getHREFs(hrefCount)->size(), 2u);
    EXPECT_EQ(walk->getCurrentIndex(), -1);
}

TEST(HTMLView, TheOutputMakesItsOwnView)
{
    const char *stage = getenv("FORGEBAY_STAGE");
    ASSERT_TRUE(stage);
    // createHTML is given no graphics directory, unlike the view in the test above, so the run
    // directory is set up first.
    initFindRunDirectory((std::string(stage) + "/forgebay/bin/buildscope").c_str());
    EchoAgent editor;
    HREFResolver resolver;
    resolver.registerAgent("editor", &editor);
    Owner owner;
    BuildOutputHTML output(owner);
    // Without a view there is nothing to show or walk.
    EXPECT_EQ(output.getWidget(), nullptr);
    EXPECT_EQ(output.getHREFCount(), -1);
    // Without a view these calls must simply return. The reset also drops the line, which is why
    // the count further down is 1 and not 2.
    output.processLine("\"x.c\", line 7: bad\n");
    output.update();
    output.nextError();
    output.reset();

    HTML &view = output.createHTML(testForm(), resolver);
    EXPECT_EQ(output.getWidget(), view.getWidget());
    EXPECT_EQ(std::string(XtName(view.getWidget())), "HTML");
    output.processLine("\"x.c\", line 7: bad\n");
    output.update();
    EXPECT_EQ(output.getHREFCount(), 1);
    output.nextError();
    EXPECT_EQ(editor.followed, std::vector<std::string>{"/w/x.c:7:1:error:bad"});
}
