// Forms of the HTML widget: the name/value pairs submitFormCallback hears, the widgets'
// initial states and reset.
#include "html_display_fixture.h"

#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdlib>

#include "HTMLform.h"
#include "HTMLview.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
// Holds one entry for each submitFormCallback heard. It lives outside the fixture because
// on_submit is a plain function without client data. SetUp() and submit() empty it, so a test sees
// its own submissions.
std::vector<Pairs> submissions;

// Takes over what the callback struct points to: each name and value is copied into a std::string
// and then freed, and the two arrays go last because the loop still reads them. The data is
// therefore gone after this callback, and a second callback on the same list could not read it.
void on_submit(Widget, XtPointer, XtPointer call)
{
    auto *d = static_cast<FormCallbackData *>(call);
    Pairs p;
    for (int i = 0; i < d->attribute_count; ++i) {
        p.emplace_back(d->attribute_names[i], d->attribute_values[i]);
        std::free(d->attribute_names[i]);
        std::free(d->attribute_values[i]);
    }
    std::free(d->attribute_names);
    std::free(d->attribute_values);
    submissions.push_back(p);
}

// A test shows a document with show_form(), finds its fields with input() and button(), changes
// them through Motif and compares what submit() returns or what the widgets hold afterwards. The
// lookups walk widget_list of the document currently shown, so a WidgetInfo must not be kept
// across a new show().
class FormTest : public HTMLDisplayTest {
public:
    void SetUp() override { submissions.clear(); }
    // The callback is added once the widget exists, so a submission made while show() runs would
    // not be recorded.
    Widget show_form(const std::string &doc)
    {
        Widget w = show(doc.c_str());
        XtAddCallback(w, WbNsubmitFormCallback, on_submit, nullptr);
        return w;
    }
    // nth is counted down only on entries whose name matches, because && evaluates it last. With
    // two radios named r, input("r", 1) meets the first with nth 0 + 1, skips it and returns the
    // second. The result is null when there are too few matches, and entries without a name are
    // passed over.
    WidgetInfo *input(const char *name, int nth = 0)
    {
        for (WidgetInfo *wi = h().widget_list; wi != nullptr; wi = wi->next)
            if (wi->name != nullptr && std::strcmp(wi->name, name) == 0 && nth-- == 0)
                return wi;
        return nullptr;
    }
    // The tests use kind 1 for the submit button and kind 2 for the reset button. The first match
    // in list order is returned, or null when the document has none.
    WidgetInfo *button(int kind)
    {
        for (WidgetInfo *wi = h().widget_list; wi != nullptr; wi = wi->next)
            if (wi->type == W_PUSHBUTTON && wi->submit == kind)
                return wi;
        return nullptr;
    }
    // Runs the activate callbacks directly, without an X event, so neither focus nor pointer
    // position matters. The event field is null, and a callback reached this way must not depend
    // on it.
    static void activate(Widget w)
    {
        XmAnyCallbackStruct cbs{XmCR_ACTIVATE, nullptr};
        XtCallCallbacks(w, XmNactivateCallback, &cbs);
    }
    // Needs a document with a submit button, since the result of button(1) is used unchecked.
    // Clearing first makes back() the submission of this very activation. If none arrives, the
    // "(none)" pair makes the comparison fail readably instead of calling back() on an empty
    // vector.
    Pairs submit()
    {
        submissions.clear();
        activate(button(1)->w);
        return submissions.empty() ? Pairs{{"(none)", ""}} : submissions.back();
    }
    // Motif keeps a label as a compound string, so it has to be unparsed before it can be
    // compared. XtVaGetValues hands out a copy of XmNlabelString, which is why both the XmString
    // and the unparsed text are freed here.
    static std::string label(Widget w)
    {
        XmString s = nullptr;
        XtVaGetValues(w, XmNlabelString, &s, nullptr);
        char *t = static_cast<char *>(
            XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        std::string out = t != nullptr ? t : "";
        XtFree(t);
        XmStringFree(s);
        return out;
    }
    // Single-line inputs are XmTextField widgets and text areas are XmText, each with its own
    // getter. Both getters return allocated memory, which is copied and then released with XtFree.
    static std::string text(Widget w)
    {
        char *t = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
        std::string out = t;
        XtFree(t);
        return out;
    }
};

// The document mixes inputs with and without a value, a checked state or a widget. Two radios of
// one group are both marked checked, and the first one wins. The unchecked box named off must be
// missing from the pairs, while the checked one without a value submits "on".
TEST_F(FormTest, SubmittedPairsAndInitialStates)
{
    show_form("<form action=\"/go\">"
              "<input type=radio name=r value=one checked><input type=radio name=r value=two checked>"
              "<input type=checkbox name=off><input type=checkbox name=on checked>"
              "<select name=s><option value=1>a<option>b</select>"
              "<textarea name=t>say \"hi\"</textarea>"
              "<input type=password name=p value=abc>"
              "<input type=hidden name=h value=secret>"
              "<input type=submit></form>");
    // Layout made room for every widget's real size.
    for (WidgetInfo *wi = h().widget_list; wi != nullptr; wi = wi->next) {
        // An entry without a widget has no real size to compare.
        if (wi->w == nullptr)
            continue;
        // For a text area or a list the layout places the parent that surrounds the widget, so the
        // recorded size has to match the parent and not the inner widget.
        Widget placed = wi->type == W_TEXTAREA || wi->type == W_LIST ? XtParent(wi->w) : wi->w;
        EXPECT_EQ(wi->width, XtWidth(placed)) << wi->name;
        EXPECT_EQ(wi->height, XtHeight(placed)) << wi->name;
    }
    EXPECT_TRUE(XmToggleButtonGetState(input("r", 0)->w));
    EXPECT_FALSE(XmToggleButtonGetState(input("r", 1)->w));
    EXPECT_EQ(label(button(1)->w), "Submit Query");
    // Double quotes in the text area's content arrive as single quotes, both in the widget and in
    // the submitted value below.
    EXPECT_EQ(text(input("t")->w), "say 'hi'");
    // The password field shows one star per character, while the pairs below carry the real text
    // abc.
    EXPECT_EQ(text(input("p")->w), "***");
    // The pairs follow document order. The select submits the value attribute 1 of its first
    // option and not the option's text a.
    const Pairs first{{"r", "one"}, {"on", "on"}, {"s", "1"}, {"t", "say 'hi'"}, {"p", "abc"}, {"h", "secret"}};
    EXPECT_EQ(submit(), first);

    Widget menu = input("s")->w;
    WidgetList buttons = nullptr;
    Widget pulldown = nullptr;
    XtVaGetValues(menu, XmNsubMenuId, &pulldown, nullptr);
    XtVaGetValues(pulldown, XmNchildren, &buttons, nullptr);
    // The option menu's current choice is its XmNmenuHistory, so setting it to the second button
    // picks b without any pointer events.
    XtVaSetValues(menu, XmNmenuHistory, buttons[1], nullptr);
    Pairs second = submit();
    // Stops the test before second[2] is read from a shorter list. Index 2 is the select, after
    // the pairs for r and on.
    ASSERT_GE(second.size(), 3u);
    // Option b has no value attribute, so its text is submitted.
    EXPECT_EQ(second[2], (std::pair<std::string, std::string>{"s", "b"}));
}

// Activating a text field stands for pressing Return in it. One text field in the form submits,
// two do not, and the third case shows that fields are counted per form, since b belongs to
// another form. An isindex behaves as a form of its own with one empty field named isindex.
TEST_F(FormTest, ReturnSubmitsOnlyTheFormsSingleTextField)
{
    struct Case {
        const char *doc, *field;
        size_t submissions;
        Pairs pairs;
    } cases[] = {
        {"<form><input name=a value=x></form>", "a", 1, {{"a", "x"}}},
        {"<form><input name=a value=x><input name=b></form>", "a", 0, {}},
        {"<form><input name=a value=x></form><form><input name=b></form>", "a", 1, {{"a", "x"}}},
        {"text<isindex action=\"/find\">", "isindex", 1, {{"isindex", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.doc);
        submissions.clear();
        show_form(c.doc);
        ASSERT_NE(input(c.field), nullptr);
        activate(input(c.field)->w);
        EXPECT_EQ(submissions.size(), c.submissions);
        // The second case expects no submission, so there is no first entry to compare.
        if (!submissions.empty()) {
            EXPECT_EQ(submissions[0], c.pairs);
        }
        // Each case starts from a fresh widget. The fixture's pointer is cleared as well, so that
        // it does not dangle until the next show_form().
        XtDestroyWidget(html_);
        html_ = nullptr;
    }
}

TEST_F(FormTest, IsmapImageAddsTheClickPosition)
{
    const std::string path = solid_xpm("form.xpm", 40, 30, "blue");
    show_form("<form><input name=q value=v><input type=image name=map src=\"" + path + "\"></form>");
    ElementRec *img = h().layout.elements;
    while (img != nullptr && img->type != E_IMAGE)
        img = img->next;
    ASSERT_NE(img, nullptr);
    // The image's drawn top is y + y_offset, so this point lies 10 pixels right of and 20 below
    // its top left corner. These are the numbers expected in map.x and map.y.
    const auto p = std::make_pair(img->x + 10, img->y + img->y_offset + 20);
    press(1, p, 100);
    release(1, p, 150);
    pump();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0], (Pairs{{"q", "v"}, {"map.x", "10"}, {"map.y", "20"}}));
}

// Each input is first moved away from its initial state, then the reset button is activated and
// the states are read again. The checks made before the reset show that the changes and the
// initial selection really took effect.
TEST_F(FormTest, ResetRestoresEveryInitialState)
{
    show_form("<form><input name=f value=start><input type=checkbox name=c checked>"
              "<input type=radio name=r value=1 checked><input type=radio name=r value=2>"
              "<input type=password name=p value=abc>"
              "<select name=s><option>a<option selected>b</select>"
              "<select name=l multiple><option selected>x<option>y</select>"
              "<textarea name=t>note</textarea><input type=reset></form>");
    XmTextFieldSetString(input("f")->w, const_cast<char *>("changed"));
    XmToggleButtonSetState(input("c")->w, False, False);
    // The last argument asks for the value-changed callbacks, as a user's click would, and the
    // first radio has gone off afterwards. The checkbox above is set without notification because
    // it has no partner to update.
    XmToggleButtonSetState(input("r", 1)->w, True, True);
    EXPECT_FALSE(XmToggleButtonGetState(input("r", 0)->w));
    XmTextFieldSetString(input("p")->w, const_cast<char *>("zz"));
    Widget menu = input("s")->w, pulldown = nullptr;
    WidgetList buttons = nullptr;
    XtVaGetValues(menu, XmNsubMenuId, &pulldown, nullptr);
    XtVaGetValues(pulldown, XmNchildren, &buttons, nullptr);
    Widget chosen = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &chosen, nullptr);
    // The option marked selected is b, so the menu starts on its second button. The first one is
    // then chosen so that the reset has something to undo.
    EXPECT_EQ(chosen, buttons[1]);
    XtVaSetValues(menu, XmNmenuHistory, buttons[0], nullptr);
    XmListDeselectAllItems(input("l")->w);
    XmTextSetString(input("t")->w, const_cast<char *>("other"));

    activate(button(2)->w);
    EXPECT_EQ(label(button(2)->w), "Reset");
    EXPECT_EQ(text(input("f")->w), "start");
    EXPECT_TRUE(XmToggleButtonGetState(input("c")->w));
    // Layout made room for every widget's real size.
    for (WidgetInfo *wi = h().widget_list; wi != nullptr; wi = wi->next) {
        if (wi->w == nullptr)
            continue;
        Widget placed = wi->type == W_TEXTAREA || wi->type == W_LIST ? XtParent(wi->w) : wi->w;
        EXPECT_EQ(wi->width, XtWidth(placed)) << wi->name;
        EXPECT_EQ(wi->height, XtHeight(placed)) << wi->name;
    }
    EXPECT_TRUE(XmToggleButtonGetState(input("r", 0)->w));
    EXPECT_FALSE(XmToggleButtonGetState(input("r", 1)->w));
    EXPECT_EQ(text(input("p")->w), "***");
    // The field itself holds stars, so the real password is kept in the WidgetInfo and has to be
    // restored together with the display.
    EXPECT_STREQ(input("p")->password, "abc");
    XtVaGetValues(menu, XmNmenuHistory, &chosen, nullptr);
    EXPECT_EQ(chosen, buttons[1]);
    int count = 0;
    XtVaGetValues(input("l")->w, XmNselectedItemCount, &count, nullptr);
    // x was the one option selected at the start, and the list had been emptied of selections
    // above.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(text(input("t")->w), "note");
}

}  // namespace

namespace {

// Two-byte option texts go into the menu as segments of the character set and come back as
// they were.
TEST_F(FormTest, TwoByteOptionTextsRoundTrip)
{
    // The option has no value attribute, so the submitted value is its menu text converted back.
    // The two-byte character stands between a and z to test the change of segment in both
    // directions; z is not a hex digit and so ends the escape before it.
    show_form("<form><select name=s><option>a\xb0\xa1z<option>b</select><input type=submit></form>");
    EXPECT_EQ(submit(), (Pairs{{"s", "a\xb0\xa1z"}}));
}

// Every kind of input reports the widget's font list; a hidden field has no font.
TEST_F(FormTest, GetWidgetFontReadsEachKindsFontList)
{
    XFontStruct *f = font("7x14");
    ASSERT_NE(f, nullptr);
    XmFontList list = XmFontListCreate(f, const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    show("<form><input name=t><select name=s><option>a<option>b</select>"
         "<textarea name=a>x</textarea><select name=l multiple><option>a</select>"
         "<input type=hidden name=h value=v></form>",
         {{XmNfontList, reinterpret_cast<XtArgVal>(list)}});
    // The fonts are compared by ascent and widest character rather than by pointer, since the font
    // list may hand back another structure for the same font.
    for (const char *name : {"t", "a", "l"}) {
        WidgetInfo *wi = input(name);
        ASSERT_NE(wi, nullptr) << name;
        XFontStruct *got = GetWidgetFont(html(), wi);
        ASSERT_NE(got, nullptr) << name;
        EXPECT_EQ(got->ascent, f->ascent) << name;
        EXPECT_EQ(got->max_bounds.width, f->max_bounds.width) << name;
    }
    ASSERT_NE(input("s"), nullptr);
    EXPECT_NE(GetWidgetFont(html(), input("s")), nullptr);  // its option button's font
    ASSERT_NE(input("h"), nullptr);
    EXPECT_EQ(GetWidgetFont(html(), input("h")), nullptr);
}

}  // namespace
