// The build output as HTML: output lines, compiler messages and blocks, next and previous
// error; the link resolver and its editor and help agents; the walks over a document's links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildOutputHTML.h"
#include "HREFResolver.h"
#include "ut_support.h"

#include <X11/xpm.h>
#include <cstdlib>

namespace {
// The document as the widget would hold it, its links read from the anchors.
struct DocumentView : BuildOutputView {
    // Stays false until the first show(), so links() gives null before any document is set.
    // NextAndPreviousError sees that state as a link count of -1, and an empty document as 0.
    bool hasDocument = false;
    std::string shown;
    HTMLLinkWalk walk;
    void setText(const std::string &document) override { show(document); }
    // Takes the whole document just as setText() does, so the links are read afresh whichever way
    // the text arrives.
    void overlayText(const std::string &document) override { show(document); }
    HTMLLinkWalk *links() override { return hasDocument ? &walk : nullptr; }
    void setWrap(bool wrap) override { walk.setWrap(wrap); }
    Widget getWidget() const override { return nullptr; }
    void show(const std::string &document)
    {
        hasDocument = true;
        shown = document;
        std::vector<std::string> targets;
        // Each step moves past the nine characters of the opening and takes the target up to the
        // next quote. An escaped anchor starts with "&lt;" and does not match, so markup shown as
        // text adds no link.
        for (std::size_t at = 0; (at = document.find("<A HREF=\"", at)) != std::string::npos;) {
            at += 9;
            targets.push_back(document.substr(at, document.find('"', at) - at));
        }
        // A new list also drops the walk's position: the index is -1 until a link is visited
        // again, as the end of the Walks test checks.
        walk.setLinks(targets);
    }
};

struct Owner : BuildOutputOwner {
    std::vector<std::string> warnings;
    int bells = 0;
    void warn(const std::string &text) override { warnings.push_back(text); }
    void bell(int volume) override
    {
        EXPECT_EQ(volume, 10);
        ++bells;
    }
    // Relative file names in messages are resolved against this, so x.c is linked as /w/x.c unless
    // a directory line has changed the base.
    std::string buildDirectory() override { return "/w"; }
};

// Translates every link to itself and records what it is asked.
struct EchoAgent : HREFAgent {
    std::vector<std::string> translated, followed, deleted;
    // Because the text comes back unchanged, the links in a document show exactly what
    // BuildOutputHTML composed. The resolver takes the agent's name off before this call and puts
    // it back on the result.
    bool translateLink(const std::string &text, std::string &out) override
    {
        translated.push_back(text);
        out = text;
        return true;
    }
    bool followLink(const std::string &text) override
    {
        followed.push_back(text);
        return true;
    }
    void deleteLink(const std::string &text) override { deleted.push_back(text); }
};

struct RecordingEditor : EditorMarkControl {
    std::vector<std::string> calls;
    int nextMark = 100;
    // The optional colour is written as a decimal number or "none", so a glyph without a colour
    // can be told from one with colour 0.
    void addTermGlyph(const std::string &name, const std::string &image, std::optional<unsigned long> colour) override
    {
        calls.push_back("glyph " + name + " " + image + " " + (colour ? std::to_string(*colour) : "none"));
    }
    // Knows two types, error as 0 and currentError as 1. Any other gives -1, which makes the agent
    // turn the link down.
    int markTypeToIx(const std::string &type) override
    {
        return type == "error" ? 0 : type == "currentError" ? 1 : -1;
    }
    // The call is recorded before the outcome is chosen, so a refused mark shows up in calls too.
    // Accepted marks are numbered from 100; a refusal gives id -1 and uses up no number.
    std::unique_ptr<EditorMark> addMark(const std::string &path, int line, int column, int typeIx,
                                        const std::string &text) override
    {
        calls.push_back("add " + path + " " + std::to_string(line) + " " + std::to_string(column) + " " +
                        std::to_string(typeIx) + " [" + text + "]");
        return std::make_unique<EditorMark>(*this, typeIx, refuse ? -1 : nextMark++);
    }
    bool refuse = false;
    void changeMarkType(int mark, int typeIx) override
    {
        calls.push_back("type " + std::to_string(mark) + " " + std::to_string(typeIx));
    }
    void gotoMark(int mark, int flag) override
    {
        calls.push_back("goto " + std::to_string(mark) + " " + std::to_string(flag));
    }
    void deleteMark(int mark) override { calls.push_back("delete " + std::to_string(mark)); }
};

struct RecordingHelp : QuickHelp {
    std::vector<std::string> shown;
    void showTopic(const std::string &title, const std::string &volume, const std::string &topic) override
    {
        shown.push_back(title + "|" + volume + "|" + topic);
    }
};

// The agents put paths in canonical form, so expected paths go through the same function instead
// of being spelled out. The returned string is built while the local buffer still exists.
std::string canonical(const std::string &path)
{
    char out[1024];
    return canonicalizePath(path.c_str(), out);
}

// The html member is constructed from owner, view and resolver, so it must stay declared after
// them. The agents are registered once all members exist, which works because links are resolved
// only when lines are processed.
struct Output {
    Owner owner;
    DocumentView view;
    EchoAgent editor, help;
    HREFResolver resolver;
    BuildOutputHTML html{owner, view, resolver};
    Output()
    {
        resolver.registerAgent("editor", &editor);
        resolver.registerAgent("help", &help);
    }
};
}

TEST(BuildOutputHTML, OutputLines)
{
    // Longer than the 255 characters of message that a link keeps as its label; the visible text
    // after the link keeps all 300.
    const std::string long_message(300, 'm');
    // A message without a column gets column 1, and warnings and syntax errors are linked with
    // type error as well. A line "(/src/lib)all:" makes /src/lib the base of later relative names,
    // so a.c becomes /src/lib/a.c, until ":(/src/lib) done" brings /w back. For "(/src/lib)foo.o:"
    // and "(/src/lib)-x:" nothing is shown.
    const struct {
        // Fed one at a time and in order, each with its newline. Outside a block the newline comes
        // out as <p>, inside a block it is kept.
        std::vector<std::string> lines;
        std::string document;
    } cases[] = {
        {{"\n"}, "<p>"},
        {{"<&>\n"}, "&lt;&amp;&gt;<p>"},
        {{"\"x.c\", line 12: msg\n"}, "<A HREF=\"editor:/w/x.c:12:1:error:msg\">\"x.c\", line 12:</A> msg<p>"},
        {{"\"/s/x.c\", line 2:  two  words\n"},
         "<A HREF=\"editor:/s/x.c:2:1:error:two  words\">\"/s/x.c\", line 2:</A>  two  words<p>"},
        {{"cc: Fatal error in cpass: x.c, line 4: stop\n"},
         "<A HREF=\"editor:/w/x.c:4:1:error:stop\">cc: Fatal error in cpass: x.c, line 4:</A> stop<p>"},
        // A link that would not stay one attribute is no link.
        {{"cc: Fatal error in cpass: \"x.c\", line 4: stop\n"}, "cc: Fatal error in cpass: \"x.c\", line 4: stop<p>"},
        {{"x.c, line 3, char 7:error: bad\n"},
         "<A HREF=\"editor:/w/x.c:3:7:error:bad\">x.c, line 3, char 7:error:</A> bad<p>"},
        {{"y.c, line 4, char 1:syntax error: at end\n"},
         "<A HREF=\"editor:/w/y.c:4:1:error:at end\">y.c, line 4, char 1:syntax error:</A> at end<p>"},
        {{"z.h, line 5, char 9:warning: w\n"},
         "<A HREF=\"editor:/w/z.h:5:9:error:w\">z.h, line 5, char 9:warning:</A> w<p>"},
        {{"(/src/lib)foo.o:\n", "(/src/lib)-x:\n"}, ""},
        {{"(/src/lib)all:\n", "\"a.c\", line 1: m\n"},
         "all:<p><A HREF=\"editor:/src/lib/a.c:1:1:error:m\">\"a.c\", line 1:</A> m<p>"},
        {{"(/src/lib)all:\n", ":(/src/lib) done\n", "\"a.c\", line 1: m\n"},
         "all:<p><A HREF=\"editor:/w/a.c:1:1:error:m\">\"a.c\", line 1:</A> m<p>"},
        {{"(/)<b>:\n", "\"a.c\", line 1: m\n"},
         "&lt;b&gt;:<p><A HREF=\"editor:/a.c:1:1:error:m\">\"a.c\", line 1:</A> m<p>"},
        {{"\"x.c\", line 1: " + long_message + "\n"},
         "<A HREF=\"editor:/w/x.c:1:1:error:" + long_message.substr(0, 255) + "\">\"x.c\", line 1:</A> " +
             long_message + "<p>"},
        // A compiler's block: its tags pass, links translated and completed.
        {{"<HTML>\n", "<PRE>\n",
          "<A HREF=\"editor:x.c:3:1:error:bad\">\"x.c\", line 3</A>: <A HREF=\"help:/h/v.sdl:E-T:bad\">"
          "<IMG SRC=\"KTRX-internal-info-sign\" ALT=\"???\"></A> bad\n",
          "</PRE>\n", "</HTML>\n", "</HTML>\n"},
         "<HTML>\n<PRE>\n<A HREF=\"editor:/w/x.c:3:1:error:bad\">\"x.c\", line 3</A>: "
         "<A HREF=\"help:/h/v.sdl:E-T:bad\"><IMG SRC=\"KTRX-internal-info-sign\" ALT=\"???\"></A> bad\n"
         "</PRE>\n</HTML>\n"},
        // Any other markup of a block is shown as text; a second start line is not shown.
        {{"<HTML>\n", "<HTML>\n", "<A NAME=\"n\">x</A>\n", "<A HREF=\"editor:/a.c:1:1:error:\" TARGET=\"t\">y</A>\n",
          "<IMG SRC=\"/etc/passwd\">\n", "<IMG SRC=\"KTRX-internal-x\" WIDTH=\"9\">\n", "<FORM><INPUT>\n",
          "<A HREF=\"web:x\">z</A>\n", "<A HREF=\"editor:/a.c:1\n"},
         "<HTML>\n&lt;A NAME=\"n\">x</A>\n&lt;A HREF=\"editor:/a.c:1:1:error:\" TARGET=\"t\">y</A>\n"
         "&lt;IMG SRC=\"/etc/passwd\">\n&lt;IMG SRC=\"KTRX-internal-x\" WIDTH=\"9\">\n&lt;FORM>&lt;INPUT>\n"
         "z</A>\n&lt;A HREF=\"editor:/a.c:1\n"},
    };
    // Every case gets its own Output, since the current directory and an open block carry over
    // from line to line and would leak into the next case.
    for (const auto &c : cases) {
        Output out;
        for (const std::string &line : c.lines)
            out.html.processLine(line);
        EXPECT_EQ(out.html.document(), c.document) << c.lines[0];
    }
}

TEST(BuildOutputHTML, UnlinkedMessagesAndANewBuild)
{
    Owner owner;
    DocumentView view;
    // With no agent registered no link can be translated, so the message below comes out as plain
    // text, its quotes unescaped.
    HREFResolver none;
    BuildOutputHTML html(owner, view, none);
    // An empty string, without even a newline, is reported as not processed.
    EXPECT_FALSE(html.processLine(""));
    EXPECT_TRUE(html.processLine("\"x.c\", line 1: m\n"));
    EXPECT_EQ(html.document(), "\"x.c\", line 1: m<p>");

    // An unended block ends with the build.
    html.processLine("<HTML>\n");
    html.processLine("<B>\n");
    html.reset();
    // reset() also hands the empty document to the view, so the old output does not stay on
    // display.
    EXPECT_EQ(view.shown, "");
    // The escaped ">" and the closing <p> show that the block is over: inside a block only the "<"
    // of refused markup is escaped and no <p> is added.
    html.processLine("<B>\n");
    EXPECT_EQ(html.document(), "&lt;B&gt;<p>");
}

TEST(BuildOutputHTML, NextAndPreviousError)
{
    Output out;
    EXPECT_EQ(out.html.getHREFCount(), -1);
    out.html.reset();
    EXPECT_EQ(out.html.getHREFCount(), 0);
    // appendText() takes ready HTML, so these anchors go in untranslated, even web:x, for which
    // there is no agent. They become links 0 and 1, and the message after them link 2.
    out.html.appendText("<A HREF=\"help:/h/v.sdl:T:\">1</A><A HREF=\"web:x\">2</A>");
    out.html.processLine("\"x.c\", line 3: m\n");
    out.html.update();
    ASSERT_EQ(out.html.getHREFCount(), 3);
    // Puts the walk on the help link, so the search for the next error begins at link 1.
    out.view.walk.gotoLink(0);

    // Passes over web:x at 1 and follows the editor link at 2. Only editor links count as errors.
    out.html.nextError();
    EXPECT_EQ(out.editor.followed, std::vector<std::string>{"/w/x.c:3:1:error:m"});
    // Link 2 is the last, so this press runs off the end: it warns, rings once and follows
    // nothing.
    out.html.nextError();
    EXPECT_EQ(out.owner.warnings.back(), "No Next error; press Next again to advance to first item");
    EXPECT_EQ(out.owner.bells, 1);
    EXPECT_EQ(out.editor.followed.size(), 1u);
    // The press after the warning starts again from the top, passes links 0 and 1 and comes back
    // to the same error without ringing.
    out.html.nextError();
    EXPECT_EQ(out.editor.followed.size(), 2u);
    EXPECT_EQ(out.owner.bells, 1);
    EXPECT_EQ(out.view.walk.getCurrentIndex(), 2);

    // Going back from 2 meets only the web and help links before the front of the list, so the
    // warning comes and neither link is followed.
    out.html.previousError();
    EXPECT_EQ(out.owner.warnings.back(), "No Previous error; press Prev to advance to last item");
    EXPECT_EQ(out.owner.bells, 2);
    EXPECT_TRUE(out.help.followed.empty());

    // Each link in the document is given back to the agent of its name, so that marks can be
    // released. The web link has no agent and is passed over.
    out.html.reset();
    EXPECT_EQ(out.editor.deleted, std::vector<std::string>{"/w/x.c:3:1:error:m"});
    EXPECT_EQ(out.help.deleted, std::vector<std::string>{"/h/v.sdl:T:"});
}

TEST(HREFResolver, AgentsByName)
{
    EchoAgent first, second;
    HREFResolver resolver;
    resolver.registerAgent("editor", &first);
    // A second agent under a name does not replace the first: the later one is asked first and
    // here answers, so the earlier one sees neither the translation nor the follow.
    resolver.registerAgent("editor", &second);
    std::string out;
    EXPECT_TRUE(resolver.translateLink("editor:/a:1", out));
    EXPECT_EQ(out, "editor:/a:1");
    EXPECT_TRUE(first.translated.empty());
    EXPECT_TRUE(resolver.followLink("editor:/a:1"));
    EXPECT_EQ(second.followed.size(), 1u);
    // Deletion, unlike the other two calls, goes to both agents of the name.
    resolver.deleteLink("editor:/a:1");
    EXPECT_EQ(first.deleted.size(), 1u);
    EXPECT_EQ(second.deleted.size(), 1u);
    // No name at all, an unregistered name, and the beginning of a registered one: names are
    // compared whole, so "edit" does not reach the editor agents.
    for (const char *link : {"nocolon", "other:x", "edit:x"}) {
        EXPECT_FALSE(resolver.translateLink(link, out)) << link;
        EXPECT_FALSE(resolver.followLink(link));
        resolver.deleteLink(link);
    }
    EXPECT_EQ(first.deleted.size(), 1u);
    // The name is what stands before the first colon; text without a colon has an empty name.
    EXPECT_EQ(getHREFAgentName("help:v:t"), "help");
    EXPECT_EQ(getHREFAgentName("none"), "");
}

TEST(HREFResolver, EditorMarks)
{
    RecordingEditor editor;
    // Constructing the agent registers both glyphs: error with neither image nor colour,
    // currentError with an image from the graphics directory and the given colour, 0xffff00 being
    // 16776960 in decimal.
    EditorHREFAgent agent(editor, "/loc/graphics", 0xffff00);
    EXPECT_EQ(editor.calls,
              (std::vector<std::string>{"glyph error  none", "glyph currentError /loc/graphics/error 16776960"}));
    editor.calls.clear();
    const std::string path = canonical("/w/x.c");
    std::string out;
    // The text splits at its first four colons into path, line, column, type and label, so the
    // label keeps its own colons. What comes back is only the canonical path and the id of the new
    // mark, here 100.
    ASSERT_TRUE(agent.translateLink("/w/x.c:12:5:error:m: with colons", out));
    EXPECT_EQ(out, path + ":100");
    // An empty label is accepted as long as its colon is there; without that colon the link is
    // refused below.
    ASSERT_TRUE(agent.translateLink("/w/x.c:13:1:error:", out));
    EXPECT_EQ(out, path + ":101");
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"add " + path + " 12 5 0 [m: with colons]",
                                                      "add " + path + " 13 1 0 []"}));
    // In turn: an unknown type, no label field, no column, an empty path and a line that is no
    // number. The count after the loop shows that they were refused before a mark was asked for.
    for (const char *bad : {"/w/x.c:12:5:bogus:m", "/w/x.c:12:5:error", "/w/x.c:12", ":1:1:error:m", "/w/x.c:a:1:error:"})
        EXPECT_FALSE(agent.translateLink(bad, out)) << bad;
    EXPECT_EQ(editor.calls.size(), 2u);

    editor.calls.clear();
    int follows = 0;
    // The callback runs on each followLink(), including the one that fails on "nomark", which is
    // why the count reaches 3.
    agent.setOnFollow([&] { ++follows; });
    EXPECT_TRUE(agent.followLink(path + ":100"));
    // Only one mark is current at a time: 100 is set back to type 0 before 101 becomes type 1 and
    // is gone to.
    EXPECT_TRUE(agent.followLink(path + ":101"));
    EXPECT_FALSE(agent.followLink("nomark"));
    EXPECT_EQ(follows, 3);
    // Deletes the mark that is current. The agent must forget it too: the next follow goes
    // straight to 100 and sends no type change for 101.
    agent.deleteLink(path + ":101");
    agent.followLink(path + ":100");
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"type 100 1", "goto 100 1", "type 100 0", "type 101 1",
                                                      "goto 101 1", "delete 101", "type 100 1", "goto 100 1"}));
}

TEST(HREFResolver, EditorMarkObjects)
{
    RecordingEditor editor;
    {
        // The object owns mark 7 in the editor; leaving the scope is what sends the final "delete
        // 7".
        EditorMark mark(editor, 0, 7);
        mark.changeType(1);
        mark.changeType(1);  // sent again: nothing is kept back
        mark.gotoMark(1);
        EXPECT_EQ(mark.type, 1);
        EXPECT_EQ(mark.markId, 7);
    }
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"type 7 1", "type 7 1", "goto 7 1", "delete 7"}));

    // A link to a mark the agent did not make is not followed; the marks it made go with it.
    editor.calls.clear();
    {
        EditorHREFAgent agent(editor, "/loc/graphics", 0);
        std::string out;
        ASSERT_TRUE(agent.translateLink("/w/x.c:1:1:error:m", out));
        // The path is right, but marks are numbered from 100, so the agent holds none with id 99.
        EXPECT_FALSE(agent.followLink(canonical("/w/x.c") + ":99"));
        // Drops what was recorded so far, leaving just what the agent's destruction sends.
        editor.calls.clear();
    }
    EXPECT_EQ(editor.calls, std::vector<std::string>{"delete 100"});

    // A mark the editor refused gives no link; it goes at once, with its id -1.
    editor.calls.clear();
    editor.refuse = true;
    EditorHREFAgent agent(editor, "/loc/graphics", 0);
    // Drops the two glyph calls of the constructor, so that only the refused mark is compared.
    editor.calls.clear();
    std::string out;
    EXPECT_FALSE(agent.translateLink("/w/x.c:1:1:error:m", out));
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"add " + canonical("/w/x.c") + " 1 1 0 [m]", "delete -1"}));
}

TEST(HREFResolver, HelpTopics)
{
    RecordingHelp help;
    HelpHREFAgent agent(help);
    std::string out;
    // The label is cut off but the colon after the topic stays, and followLink() takes that
    // shortened form. Translating alone opens no help window.
    ASSERT_TRUE(agent.translateLink("/h/err.sdl:E-TAG:label text", out));
    EXPECT_EQ(out, canonical("/h/err.sdl") + ":E-TAG:");
    EXPECT_TRUE(help.shown.empty());
    EXPECT_TRUE(agent.followLink(out));
    EXPECT_EQ(help.shown, std::vector<std::string>{"Error Messages : Help|" + canonical("/h/err.sdl") + "|E-TAG"});
    // The complaint about the volume goes to standard output, so the capture has to begin before
    // the call.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(agent.translateLink("/h/err.txt:T:", out));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid Help Volume " + canonical("/h/err.txt") + "\n,not found");
    // A volume without a topic is refused, though the same volume was accepted above.
    EXPECT_FALSE(agent.translateLink("/h/err.sdl", out));
}

namespace {
// Records each index the walk asks to have highlighted; -1 means that no link is.
struct HighlightWalk : HTMLLinkWalk {
    std::vector<int> highlights;
    void highlight(int index) override { highlights.push_back(index); }
};
}

TEST(HTMLLinkWalk, Walks)
{
    HighlightWalk walk;
    EXPECT_EQ(walk.nextLink(), nullptr);
    walk.setLinks({"a", "b", "c"});
    walk.gotoLink(2);
    // The wrapping walk stops once between the last link and the first: it returns null and clears
    // the highlight, and only the next call gives "a". nextLink() goes from "c" to "a" directly.
    EXPECT_EQ(walk.nextWrapLink(), nullptr);
    EXPECT_EQ(walk.highlights.back(), -1);
    EXPECT_EQ(*walk.nextWrapLink(), "a");
    walk.gotoLink(2);
    EXPECT_EQ(*walk.nextLink(), "a");

    // Without wrapping, both kinds of step return null at the end and leave the position where it
    // was, so repeated calls do not move on.
    walk.setWrap(false);
    walk.gotoLink(2);
    EXPECT_EQ(walk.nextLink(), nullptr);
    EXPECT_EQ(walk.getCurrentIndex(), 2);
    EXPECT_EQ(walk.nextWrapLink(), nullptr);
    EXPECT_EQ(walk.getCurrentIndex(), 2);
    walk.gotoLink(0);
    EXPECT_EQ(walk.previousLink(), nullptr);
    EXPECT_EQ(walk.getCurrentIndex(), 0);

    walk.setWrap(true);
    EXPECT_EQ(*walk.previousLink(), "c");
    // A fresh walk has no current link, which counts as standing before the first one. The first
    // step back therefore gives null, the second "c", the third "b".
    HighlightWalk fresh;
    fresh.setLinks({"a", "b", "c"});
    EXPECT_EQ(fresh.previousWrapLink(), nullptr);
    EXPECT_EQ(*fresh.previousWrapLink(), "c");
    EXPECT_EQ(*fresh.previousWrapLink(), "b");
    fresh.gotoLink(0);
    EXPECT_EQ(fresh.previousWrapLink(), nullptr);
    EXPECT_EQ(*fresh.previousWrapLink(), "c");
    fresh.setLinks({"x"});
    EXPECT_EQ(fresh.getCurrentIndex(), -1);
}

// The client images of the build output are staged and read as XPM files.
TEST(BuildOutputImages, StagedGraphicsRead)
{
    const char *stage = getenv("FORGEBAY_STAGE");
    // Stops the test here, since building a std::string from a null pointer below would be
    // undefined.
    ASSERT_TRUE(stage);
    for (const char *name : {"Info", "Info1", "Info2", "currentpc", "visitedpc", "datadisplay-arrow",
                             "datadisplay-arrow1", "datadisplay-arrow2"}) {
        std::string path = std::string(stage) + "/forgebay/lib/locale/C/graphics/" + name + ".xpm";
        XpmImage image;
        // An assertion, because after a failed read the image holds nothing to check or free.
        ASSERT_EQ(XpmReadFileToXpmImage(path.data(), &image, nullptr), XpmSuccess) << path;
        EXPECT_GE(image.width, 10u);
        // Frees the tables the library allocated inside the image; the struct itself is on the
        // stack.
        XpmFreeXpmImage(&image);
    }
}
