// Form widgets of the HTML widget: Motif widgets for input, select and textarea tags,
// submission, reset, radio buttons and password masking.
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HTMLcharset.h"
#include "HTMLform.h"
#include "HTMLview.h"

namespace {

// Turns input tags into Motif widgets and keeps a numbered record for each tag. MakeWidget creates
// a record or relocates a known one, WidgetRefresh maps its widget when it is drawn, and
// HideWidgets unmaps the widgets until the next drawing. Forms do not point to their fields: a
// form covers the records whose ids lie in its start and end range, which is how submission, reset
// and radio groups find their members. Callbacks start from the bare Motif widget, climb to the
// HTML widget and look up the record there.
struct Tag {
    const char *text;
    std::string get(const char *name) const
    {
        // A missing attribute reads as an empty string here; has is the way to notice that it is
        // absent.
        char *v = ParseMarkTag(text, "input", name);
        std::string s = v != nullptr ? v : "";
        std::free(v);
        return s;
    }
    bool has(const char *name) const
    {
        char *v = ParseMarkTag(text, "input", name);
        std::free(v);
        return v != nullptr;
    }
    int number(const char *name) const { return std::atoi(get(name).c_str()); }
};

char *dup_or_null(const std::string &s, bool keep) { return keep ? strdup(s.c_str()) : nullptr; }

// A label or list item for the widget's character set: two-byte sets get ISO8859-1 segments
// for low runs and segments of the set's tag for high runs.
XmString compound(Widget w, const std::string &text)
{
    const HTMLPart &h = html_part(w);
    const int code = h.charset_info;
    char *tag = const_cast<char *>(HTMLCharsetTag(code));
    // One-byte sets need no splitting, since a single tag covers low and high bytes alike.
    if (!HTMLCharsetIsWide(code))
        return XmStringCreateLtoR(const_cast<char *>(text.c_str()), tag);
    const XFontStruct *wide = h.wc_fonts[HTML_FONT_NORMAL];
    const bool keep = wide == nullptr || wide->max_char_or_byte2 < 128;
    XmString out = nullptr;
    for (size_t i = 0; i < text.size();) {
        const bool high = static_cast<unsigned char>(text[i]) >= 160;
        size_t j = i;
        while (j < text.size() && (static_cast<unsigned char>(text[j]) >= 160) == high)
            ++j;
        std::string run = text.substr(i, j - i);
        if (high && !keep)
            for (char &c : run)
                c = static_cast<char>(c & 0x7f);
        XmString segment = XmStringCreate(run.data(), high ? tag : const_cast<char *>("ISO8859-1"));
        out = out != nullptr ? XmStringConcatAndFree(out, segment) : segment;
        i = j;
    }
    // Empty text leaves out null, so callers get an empty compound string that they can free as
    // usual.
    return out != nullptr ? out : XmStringCreateSimple(const_cast<char *>(""));
}

bool wide_tag(const char *tag)
{
    for (const char *t : {"JISX0208.1983-0", "GB2312.1980-0", "KSC5601.1987-0", "BIG5-0"})
        if (tag != nullptr && std::strcmp(tag, t) == 0)
            return true;
    return false;
}

// The text of a label or list item; two-byte segments get the top bit of every byte.
std::string plain(XmString s)
{
    std::string out;
    XmStringContext context;
    if (s == nullptr || !XmStringInitContext(&context, s))
        return out;
    char *text = nullptr;
    XmStringCharSet tag = nullptr;
    XmStringDirection direction;
    Boolean separator = False;
    // Each segment comes with its own text and tag, which are freed before the next call.
    // Separators are dropped, so the parts of a multi-line label run together.
    while (XmStringGetNextSegment(context, &text, &tag, &direction, &separator)) {
        if (!separator && text != nullptr) {
            std::string t = text;
            if (wide_tag(tag))
                for (char &c : t)
                    c = static_cast<char>(c | 0x80);
            out += t;
        }
        XtFree(text);
        XtFree(tag);
    }
    XmStringFreeContext(context);
    return out;
}

std::string take(char *s)
{
    std::string out = s != nullptr ? s : "";
    XtFree(s);
    return out;
}

// The widget that is placed and mapped: the scrolled window of a text area or list.
Widget outer(const WidgetInfo *wi)
{
    return wi->type == W_TEXTAREA || wi->type == W_LIST ? XtParent(wi->w) : wi->w;
}

std::vector<std::string> comma_list(const std::string &s)
{
    int n = 0;
    char **items = ParseCommaList(s.c_str(), &n);
    std::vector<std::string> v(items, items + n);
    FreeCommaList(items, n);
    return v;
}

FormInfo *form_of(Widget w, const WidgetInfo *wi)
{
    // A form covers the ids after start up to and including end, and an end of -1 leaves it open.
    // Start 3 and end 7 cover 4 to 7; start 7 and end -1 cover everything from 8.
    for (FormInfo *f = html_part(w).form_list; f != nullptr; f = f->next)
        if (wi->id > f->start && (f->end == -1 || wi->id <= f->end))
            return f;
    return nullptr;
}

std::vector<WidgetInfo *> form_widgets(Widget w, const FormInfo *f)
{
    std::vector<WidgetInfo *> v;
    for (WidgetInfo *wi = html_part(w).widget_list; wi != nullptr; wi = wi->next)
        if (wi->id > f->start && (f->end == -1 || wi->id <= f->end))
            v.push_back(wi);
    return v;
}

WidgetInfo *record_of(Widget w, Widget child)
{
    for (WidgetInfo *wi = html_part(w).widget_list; wi != nullptr; wi = wi->next)
        if (wi->w == child)
            return wi;
    return nullptr;
}

Widget html_of_child(Widget child)
{
    // The search starts at the child itself and climbs, because fields in scrolled windows sit
    // deeper than direct children of the view.
    for (Widget p = child; p != nullptr; p = XtParent(p))
        if (XtIsSubclass(p, htmlWidgetClass))
            return p;
    return nullptr;
}

std::string mapped_value(const WidgetInfo *wi, const std::string &text)
{
    // The mapping is a flat array of option and value pairs ended by null, so the step is 2; text
    // without an entry is submitted as shown.
    for (char **m = wi->mapping; m != nullptr && m[0] != nullptr; m += 2)
        if (text == m[0])
            return m[1];
    return text;
}

void submit(Widget w, FormInfo *f, XEvent *event, const std::vector<std::pair<std::string, std::string>> &extra)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (WidgetInfo *wi : form_widgets(w, f)) {
        // Unnamed fields and push buttons send nothing; the coordinates of an image button come in
        // through extra instead.
        if (wi->name == nullptr || wi->type == W_PUSHBUTTON)
            continue;
        const std::string name = wi->name;
        switch (wi->type) {
        case W_TEXTFIELD:
            pairs.emplace_back(name, take(XmTextFieldGetString(wi->w)));
            break;
        case W_CHECKBOX: case W_RADIOBOX:
            if (XmToggleButtonGetState(wi->w))
                pairs.emplace_back(name, wi->value);
            break;
        case W_HIDDEN:
            pairs.emplace_back(name, wi->value);
            break;
        case W_PASSWORD:
            // The widget's own text is just asterisks, so the value comes from the record.
            pairs.emplace_back(name, wi->password != nullptr ? wi->password : "");
            break;
        case W_OPTIONMENU: {
            Widget chosen = nullptr;
            // An option menu reports its choice as the last button used, whose label is then read
            // back as text and translated.
            XtVaGetValues(wi->w, XmNmenuHistory, &chosen, nullptr);
            XmString label = nullptr;
            if (chosen != nullptr)
                XtVaGetValues(chosen, XmNlabelString, &label, nullptr);
            const std::string text = plain(label);
            // The label fetched from the button is a copy that must be freed, unlike the item
            // table of a list below, which belongs to the list widget.
            XmStringFree(label);
            if (!text.empty())
                pairs.emplace_back(name, mapped_value(wi, text));
            break;
        }
        case W_TEXTAREA:
            pairs.emplace_back(name, take(XmTextGetString(wi->w)));
            break;
        case W_LIST: {
            XmStringTable items = nullptr;
            int count = 0;
            XtVaGetValues(wi->w, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
            // Each selected item adds a pair under the same name, so a multiple list can send
            // several.
            for (int i = 0; i < count; ++i)
                pairs.emplace_back(name, mapped_value(wi, plain(items[i])));
            break;
        }
        default:
            break;
        }
    }
    pairs.insert(pairs.end(), extra.begin(), extra.end());
    FormCallbackData data{};
    data.event = event;
    data.href = f->action;
    data.method = f->method;
    data.enctype = f->enctype;
    data.enc_entity = f->enc_entity;
    data.attribute_count = static_cast<int>(pairs.size());
    // One extra zeroed slot ends both arrays with null and keeps the allocation non-empty for a
    // form without pairs.
    data.attribute_names = static_cast<char **>(std::calloc(pairs.size() + 1, sizeof(char *)));
    data.attribute_values = static_cast<char **>(std::calloc(pairs.size() + 1, sizeof(char *)));
    for (size_t i = 0; i < pairs.size(); ++i) {
        data.attribute_names[i] = strdup(pairs[i].first.c_str());
        data.attribute_values[i] = strdup(pairs[i].second.c_str());
    }
    XtCallCallbackList(w, html_part(w).form_callback, &data);
}

void stars(WidgetInfo *wi, const std::string &typed)
{
    const std::string shown(typed.size(), '*');
    XtVaSetValues(wi->w, XmNvalue, shown.c_str(), nullptr);  // passes the masking callback
    // Stored last: if setting the value ran password_cb, it has put asterisks into the record, and
    // the real text must replace them.
    free(wi->password);
    wi->password = strdup(typed.c_str());
}

void reset(Widget w, FormInfo *f)
{
    for (WidgetInfo *wi : form_widgets(w, f)) {
        const std::string value = wi->value != nullptr ? wi->value : "";
        switch (wi->type) {
        case W_TEXTFIELD:
            XmTextFieldSetString(wi->w, const_cast<char *>(value.c_str()));
            break;
        case W_CHECKBOX: case W_RADIOBOX:
            // The final False suppresses the value-changed callback, so radio_cb does not
            // interfere while the group is restored one by one.
            XmToggleButtonSetState(wi->w, wi->checked ? True : False, False);
            break;
        case W_PASSWORD:
            stars(wi, value);
            break;
        case W_OPTIONMENU:
            if (wi->initial != nullptr)
                XtVaSetValues(wi->w, XmNmenuHistory, wi->initial, nullptr);
            break;
        case W_TEXTAREA:
            XmTextSetString(wi->w, const_cast<char *>(value.c_str()));
            break;
        case W_LIST: {
            XmListDeselectAllItems(wi->w);
            // Items are matched as compound strings, so the names from the stored comma list go
            // through compound just as the list's own items did.
            for (const std::string &item : comma_list(value)) {
                XmString s = compound(w, item);
                XmListSelectItem(wi->w, s, False);
                XmStringFree(s);
            }
            break;
        }
        default:
            break;
        }
    }
}

void submit_cb(Widget child, XtPointer, XtPointer call)
{
    Widget w = html_of_child(child);
    WidgetInfo *wi = w != nullptr ? record_of(w, child) : nullptr;
    FormInfo *f = wi != nullptr ? form_of(w, wi) : nullptr;
    if (f != nullptr)
        submit(w, f, static_cast<XmAnyCallbackStruct *>(call)->event, {});
}

void reset_cb(Widget child, XtPointer, XtPointer)
{
    Widget w = html_of_child(child);
    WidgetInfo *wi = w != nullptr ? record_of(w, child) : nullptr;
    if (FormInfo *f = wi != nullptr ? form_of(w, wi) : nullptr)
        reset(w, f);
}

// Return in a text or password field submits when it is the form's only one.
void single_submit_cb(Widget child, XtPointer, XtPointer call)
{
    Widget w = html_of_child(child);
    WidgetInfo *wi = w != nullptr ? record_of(w, child) : nullptr;
    FormInfo *f = wi != nullptr ? form_of(w, wi) : nullptr;
    if (f == nullptr)
        return;
    const auto fields = form_widgets(w, f);
    // Hidden fields, toggles and other kinds do not count, so one text field beside several
    // checkboxes still submits on Return.
    const auto count = std::count_if(fields.begin(), fields.end(), [](const WidgetInfo *x) {
        return x->type == W_TEXTFIELD || x->type == W_PASSWORD;
    });
    if (count == 1)
        submit(w, f, static_cast<XmAnyCallbackStruct *>(call)->event, {});
}

void radio_cb(Widget child, XtPointer, XtPointer call)
{
    auto *cbs = static_cast<XmToggleButtonCallbackStruct *>(call);
    // Pressing the set button of a group would clear it and leave the group without a choice, so
    // it is set again. The False keeps this from calling back here.
    if (!cbs->set) {
        XmToggleButtonSetState(child, True, False);
        return;
    }
    Widget w = html_of_child(child);
    WidgetInfo *wi = w != nullptr ? record_of(w, child) : nullptr;
    FormInfo *f = wi != nullptr ? form_of(w, wi) : nullptr;
    if (f == nullptr || wi->name == nullptr)
        return;
    // The group is the radio buttons of the same name within one form; the same name in another
    // form is left alone.
    for (WidgetInfo *other : form_widgets(w, f))
        if (other != wi && other->type == W_RADIOBOX && other->name != nullptr &&
            std::strcmp(other->name, wi->name) == 0 && XmToggleButtonGetState(other->w))
            XmToggleButtonSetState(other->w, False, False);
}

void password_cb(Widget child, XtPointer, XtPointer call)
{
    auto *cbs = static_cast<XmTextVerifyCallbackStruct *>(call);
    Widget w = html_of_child(child);
    WidgetInfo *wi = w != nullptr ? record_of(w, child) : nullptr;
    if (wi == nullptr)
        return;
    // All edits are made on a copy, so a refused change leaves the stored password as it was.
    std::string typed = wi->password != nullptr ? wi->password : "";
    // Positions are cut to the stored length, so a mismatch between widget and record cannot reach
    // outside the string. end is kept at or after start, giving an erase length of 0 or more.
    const auto start = static_cast<size_t>(std::clamp<long>(cbs->startPos, 0, static_cast<long>(typed.size())));
    const auto end = static_cast<size_t>(std::clamp<long>(cbs->endPos, static_cast<long>(start), static_cast<long>(typed.size())));
    typed.erase(start, end - start);
    const int length = cbs->text != nullptr ? cbs->text->length : 0;
    if (length > 0) {
        int max = 0;
        XtVaGetValues(child, XmNmaxLength, &max, nullptr);
        if (max <= 0)
            max = 1000000;
        if (static_cast<long>(typed.size()) + length > max) {
            cbs->doit = False;
            return;
        }
        // The real characters go into the copy before they are overwritten for display. Typing xy
        // over the b of abc turns it into axyc, while the widget receives two asterisks.
        typed.insert(start, cbs->text->ptr, static_cast<size_t>(length));
        std::fill(cbs->text->ptr, cbs->text->ptr + length, '*');
    }
    free(wi->password);
    wi->password = strdup(typed.c_str());
}

// A scrolled window "Scroll" at the record's place, holding a CLASS widget named NAME made
// with ARGS; the inner widget is returned.
Widget scrolled(Widget view, const WidgetInfo *wi, WidgetClass cls, const char *name, std::vector<Arg> &args)
{
    // With the application-defined policy the text or list widget scrolls itself and drives the
    // bars, and the variable visual policy lets the window take its size from that widget.
    Widget window = XtVaCreateWidget("Scroll", xmScrolledWindowWidgetClass, view, XmNx, wi->x, XmNy, wi->y,
                                     XmNmappedWhenManaged, False, XmNscrollingPolicy, XmAPPLICATION_DEFINED,
                                     XmNvisualPolicy, XmVARIABLE, XmNshadowThickness, 0, nullptr);
    Widget inner = XtCreateWidget(name, cls, window, args.data(), static_cast<Cardinal>(args.size()));
    XtManageChild(inner);
    return inner;
}

void add_resources(std::vector<Arg> &args, const char *name, int value)
{
    // Zero means the attribute was missing or unusable, and leaving the resource out keeps the
    // widget's default.
    if (value >= 1)
        args.push_back({const_cast<String>(name), value});
}

// Makes the Motif widget of a record.
void create(Widget w, WidgetInfo *wi, const Tag &tag, FormInfo *form)
{
    HTMLPart &h = html_part(w);
    Widget view = h.view;
    // The widget is created unmapped, so nothing appears until WidgetRefresh maps it at its first
    // drawing.
    std::vector<Arg> base = {{const_cast<String>(XmNx), wi->x}, {const_cast<String>(XmNy), wi->y},
                             {const_cast<String>(XmNmappedWhenManaged), False}};
    if (h.font_list != nullptr)
        base.push_back({const_cast<String>(XmNfontList), reinterpret_cast<XtArgVal>(h.font_list)});
    const std::string widget_name = (wi->name != nullptr ? std::string(wi->name) : std::string("input")).substr(0, 99);
    const char *name = widget_name.c_str();
    std::string type = tag.get("type");
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string value = tag.get("value");
    auto args = base;
    const auto n = [](const std::vector<Arg> &a) { return static_cast<Cardinal>(a.size()); };
    XmString empty = compound(w, "");
    if (type == "checkbox" || type == "radio") {
        wi->type = type == "checkbox" ? W_CHECKBOX : W_RADIOBOX;
        // A toggle without a value attribute submits the text on, which is why has is asked and
        // not just the string.
        wi->value = strdup(tag.has("value") ? value.c_str() : "on");
        bool set = tag.has("checked");
        // The first checked button of a group wins: later ones of the same name after the form's
        // start are created unset, and checked is stored that way for reset.
        if (set && wi->type == W_RADIOBOX && wi->name != nullptr)
            for (WidgetInfo *o = h.widget_list; o != nullptr; o = o->next)
                if (o != wi && o->type == W_RADIOBOX && o->checked && o->name != nullptr && o->id > form->start &&
                    std::strcmp(o->name, wi->name) == 0)
                    set = false;
        wi->checked = set;
        args.push_back({const_cast<String>(XmNlabelString), reinterpret_cast<XtArgVal>(empty)});
        args.push_back({const_cast<String>(XmNset), set});
        if (wi->type == W_RADIOBOX)
            args.push_back({const_cast<String>(XmNindicatorType), XmONE_OF_MANY});
        wi->w = XtCreateWidget(name, xmToggleButtonWidgetClass, view, args.data(), n(args));
        if (wi->type == W_RADIOBOX)
            XtAddCallback(wi->w, XmNvalueChangedCallback, radio_cb, nullptr);
    } else if (type == "submit" || type == "reset" || type == "button") {
        wi->type = W_PUSHBUTTON;
        wi->submit = type == "submit" ? 1 : type == "reset" ? 2 : 0;
        std::string label = value;
        // A button without a label gets a standard one only if it submits or resets; a plain
        // button stays blank.
        if (label.empty() && wi->submit != 0)
            label = wi->submit == 1 ? "Submit Query" : "Reset";
        wi->value = strdup(label.c_str());
        XmString s = compound(w, label);
        args.push_back({const_cast<String>(XmNlabelString), reinterpret_cast<XtArgVal>(s)});
        wi->w = XtCreateWidget(name, xmPushButtonWidgetClass, view, args.data(), n(args));
        XmStringFree(s);
        if (wi->submit != 0)
            XtAddCallback(wi->w, XmNactivateCallback, wi->submit == 1 ? submit_cb : reset_cb, nullptr);
    } else if (type == "select") {
        const auto options = comma_list(tag.get("options"));
        auto returns = comma_list(tag.get("returns"));
        // Padding with empty strings pairs every option with an entry. Options Red and Green with
        // the single return r map Red to r, and Green is submitted as Green.
        returns.resize(options.size());
        const auto chosen = comma_list(value);
        std::vector<char *> map;
        for (size_t i = 0; i < options.size(); ++i)
            if (!returns[i].empty()) {
                map.push_back(strdup(options[i].c_str()));
                map.push_back(strdup(returns[i].c_str()));
            }
        if (!map.empty()) {
            map.push_back(nullptr);
            wi->mapping = static_cast<char **>(std::malloc(map.size() * sizeof(char *)));
            std::copy(map.begin(), map.end(), wi->mapping);
        }
        std::string hint = tag.get("hint");
        // A plain select is an option menu; 5 is only the visible count of a list.
        const int size = tag.has("size") ? tag.number("size") : 5;
        const bool multiple = tag.has("multiple");
        // A hint of list forces a list and any other hint a menu. Without one, a given size above
        // 1 or multiple selects the list, so size 1 alone gives a menu.
        const bool list = hint == "list" || (hint.empty() && ((tag.has("size") && size > 1) || multiple));
        if (list) {
            wi->type = W_LIST;
            std::vector<XmString> items;
            for (const std::string &o : options)
                items.push_back(compound(w, o));
            args.push_back({const_cast<String>(XmNitems), reinterpret_cast<XtArgVal>(items.data())});
            args.push_back({const_cast<String>(XmNitemCount), static_cast<XtArgVal>(items.size())});
            // Between 1 and the number of options: size 5 with 3 options shows 3, and with none it
            // shows 1.
            args.push_back({const_cast<String>(XmNvisibleItemCount),
                            std::max(std::min(size, static_cast<int>(options.size())), 1)});
            args.push_back({const_cast<String>(XmNselectionPolicy), multiple ? XmEXTENDED_SELECT : XmBROWSE_SELECT});
            wi->w = scrolled(view, wi, xmListWidgetClass, name, args);
            for (XmString s : items)
                XmStringFree(s);
            std::vector<std::string> selected(chosen.begin(), chosen.end());
            // A single-choice list keeps the first chosen name, and the stored value is composed
            // from the same names, so a reset selects the same item.
            if (!multiple && selected.size() > 1)
                selected.resize(1);
            std::vector<char *> raw;
            for (std::string &s : selected)
                raw.push_back(s.data());
            wi->value = ComposeCommaList(raw.data(), static_cast<int>(raw.size()));
            for (const std::string &s : selected) {
                XmString x = compound(w, s);
                XmListSelectItem(wi->w, x, False);
                XmStringFree(x);
            }
        } else {
            wi->type = W_OPTIONMENU;
            Widget pulldown = XmCreatePulldownMenu(view, const_cast<char *>("Pulldown"), nullptr, 0);
            Widget first = nullptr, initial = nullptr;
            for (size_t i = 0; i < options.size(); ++i) {
                const std::string button = "Button" + std::to_string(i + 1);
                XmString s = compound(w, options[i]);
                Widget b = XtVaCreateManagedWidget(button.c_str(), xmPushButtonWidgetClass, pulldown, XmNlabelString, s,
                                                   nullptr);
                XmStringFree(s);
                if (first == nullptr)
                    first = b;
                if (initial == nullptr && !chosen.empty() && options[i] == chosen[0])
                    initial = b;
            }
            // The first button stands in when no option matches the value, and reset then returns
            // to it; with no options it stays null and no history is passed.
            wi->initial = initial != nullptr ? initial : first;
            args.push_back({const_cast<String>(XmNsubMenuId), reinterpret_cast<XtArgVal>(pulldown)});
            if (wi->initial != nullptr)
                args.push_back({const_cast<String>(XmNmenuHistory), reinterpret_cast<XtArgVal>(wi->initial)});
            args.push_back({const_cast<String>(XmNlabelString), reinterpret_cast<XtArgVal>(empty)});
            wi->w = XmCreateOptionMenu(view, const_cast<char *>(name), args.data(), n(args));
            // The visible button is a gadget inside the option menu and gets the font list itself;
            // GetWidgetFont reads it there too.
            if (h.font_list != nullptr)
                XtVaSetValues(XmOptionButtonGadget(wi->w), XmNfontList, h.font_list, nullptr);
        }
    } else {
        std::string size = tag.get("size");
        int columns = 0, rows = 0;
        // A size of two numbers such as 40,5 means 40 columns and 5 rows and makes a text area
        // even if the type says otherwise; cols and rows are read only for a textarea without such
        // a size.
        const bool two = std::sscanf(size.c_str(), "%d,%d", &columns, &rows) == 2;
        if (type == "textarea" && !two) {
            columns = tag.number("cols");
            rows = tag.number("rows");
        }
        if (type == "textarea" || two) {
            wi->type = W_TEXTAREA;
            char *shown = type == "textarea" ? HTMLUnescapeTextarea(value.c_str()) : strdup(value.c_str());
            // The record takes over this string; FreeWidgetRecords frees it and reset shows it
            // again.
            wi->value = shown;
            add_resources(args, XmNcolumns, columns);
            add_resources(args, XmNrows, rows);
            args.push_back({const_cast<String>(XmNeditMode), XmMULTI_LINE_EDIT});
            args.push_back({const_cast<String>(XmNvalue), reinterpret_cast<XtArgVal>(shown)});
            wi->w = scrolled(view, wi, xmTextWidgetClass, name, args);
        } else {
            const bool password = type == "password";
            wi->type = password ? W_PASSWORD : W_TEXTFIELD;
            wi->value = strdup(value.c_str());
            add_resources(args, XmNcolumns, tag.number("size"));
            add_resources(args, XmNmaxLength, tag.number("maxlength"));
            // The asterisks are set at creation, before password_cb is attached, so the callback
            // does not see them as typed input.
            const std::string shown = password ? std::string(value.size(), '*') : value;
            args.push_back({const_cast<String>(XmNvalue), reinterpret_cast<XtArgVal>(shown.c_str())});
            wi->w = XtCreateWidget(name, xmTextFieldWidgetClass, view, args.data(), n(args));
            if (password) {
                wi->password = strdup(value.c_str());
                XtAddCallback(wi->w, XmNmodifyVerifyCallback, password_cb, nullptr);
            }
            XtAddCallback(wi->w, XmNactivateCallback, single_submit_cb, nullptr);
        }
    }
    XmStringFree(empty);
    Widget placed = outer(wi);
    // The inner widget got the unmapped setting from base too and would stay invisible inside its
    // mapped window.
    if (placed != wi->w)
        XtSetMappedWhenManaged(wi->w, True);  // the scrolled window alone waits for drawing
    XtManageChild(placed);
    // Composite widgets settle their size later: take their preferred one now.
    XtWidgetGeometry preferred{};
    XtQueryGeometry(placed, nullptr, &preferred);
    // The result is not smaller than the current size: 80 by 20 with a preferred 60 by 30 becomes
    // 80 by 30.
    const auto width = std::max(XtWidth(placed), preferred.width), height = std::max(XtHeight(placed), preferred.height);
    if (width != XtWidth(placed) || height != XtHeight(placed))
        XtResizeWidget(placed, width, height, XtBorderWidth(placed));
    wi->width = width;
    wi->height = height;
}

}  // namespace

WidgetInfo *MakeWidget(Widget w, const char *text, int x, int y, int number, FormInfo *form)
{
    HTMLPart &h = html_part(w);
    WidgetInfo *last = nullptr;
    // A known number is reused, so a repeated call keeps the user's input and only moves the
    // widget. Otherwise last ends on the tail of the list for the append below.
    for (WidgetInfo *wi = h.widget_list; wi != nullptr; last = wi, wi = wi->next)
        if (wi->id == number) {
            wi->x = x;
            wi->y = y;
            if (wi->w != nullptr)
                XtMoveWidget(outer(wi), static_cast<Position>(x - h.scroll_x),
                             static_cast<Position>(y - (h.use_vbar ? h.scroll_y : 0)));
            return wi;
        }
    // Zeroed memory gives null pointers for name, value, mapping and widget, which the later
    // checks and frees rely on.
    auto *wi = static_cast<WidgetInfo *>(std::calloc(1, sizeof(WidgetInfo)));
    wi->id = number;
    wi->x = x;
    wi->y = y;
    const Tag tag{text};
    wi->name = dup_or_null(tag.get("name"), tag.has("name"));
    std::string type = tag.get("type");
    // Hidden fields have no Motif widget, and a visible field outside a form stays a bare record;
    // that is why w is tested for null elsewhere.
    if (strcasecmp(type.c_str(), "hidden") == 0) {
        wi->type = W_HIDDEN;
        wi->value = strdup(tag.get("value").c_str());
    } else if (form != nullptr) {
        create(w, wi, tag, form);
    }
    (last != nullptr ? last->next : h.widget_list) = wi;
    return wi;
}

XFontStruct *GetWidgetFont(Widget, WidgetInfo *wi)
{
    XmFontList list = nullptr;
    if (wi->w != nullptr)
        XtVaGetValues(wi->type == W_OPTIONMENU ? XmOptionButtonGadget(wi->w) : wi->w, XmNfontList, &list, nullptr);
    XmFontContext context;
    XmStringCharSet charset;
    XFontStruct *font = nullptr;
    // The first font in the list stands for the widget; without a list or a font the result is
    // null.
    if (list != nullptr && XmFontListInitFontContext(&context, list)) {
        if (XmFontListGetNextFont(context, &charset, &font))
            XtFree(charset);
        XmFontListFreeFontContext(context);
    }
    return font;
}

int WidgetAscent(Widget w, WidgetInfo *wi)
{
    const XFontStruct *font = GetWidgetFont(w, wi);
    if (font == nullptr)
        return wi->height;
    // The text is taken as centred in the widget: height 30, ascent 12 and descent 4 give 12 + 7 =
    // 19.
    return font->ascent + (wi->height - font->ascent - font->descent) / 2;
}

void AddNewForm(Widget w, FormInfo *form)
{
    form->hw = w;
    // Following the link itself makes the empty list no special case; the last link is null and
    // takes the form.
    FormInfo **p = &html_part(w).form_list;
    while (*p != nullptr)
        p = &(*p)->next;
    *p = form;
}

void WidgetRefresh(Widget, ElementRec *e)
{
    WidgetInfo *wi = e->widget_data;
    if (wi != nullptr && wi->w != nullptr && !wi->mapped) {
        XtSetMappedWhenManaged(outer(wi), True);
        wi->mapped = 1;
    }
}

void ImageSubmitForm(FormInfo *form, XEvent *event, const char *name, int x, int y)
{
    if (form == nullptr)
        return;
    const std::string n = name != nullptr ? name : "";
    // An image named map sends map.x and map.y; an unnamed one sends x and y.
    const std::string xs = n.empty() ? "x" : n + ".x", ys = n.empty() ? "y" : n + ".y";
    submit(form->hw, form, event, {{xs, std::to_string(x)}, {ys, std::to_string(y)}});
}

void HideWidgets(Widget w)
{
    HTMLPart &h = html_part(w);
    // Pending exposures are handled first, because the loop at the end throws away the view's
    // Expose events and would lose them.
    XmUpdateDisplay(w);
    for (WidgetInfo *wi = h.widget_list; wi != nullptr; wi = wi->next)
        if (wi->w != nullptr && wi->mapped) {
            XtSetMappedWhenManaged(outer(wi), False);
            wi->mapped = 0;
        }
    if (XtIsRealized(h.view)) {
        // The sync makes the server finish the unmapping, so the Expose events it causes are
        // already queued when they are discarded.
        XSync(XtDisplay(w), False);
        XEvent ev;
        while (XCheckWindowEvent(XtDisplay(w), XtWindow(h.view), ExposureMask, &ev))
            ;
    }
}

void MoveWidgets(Widget w)
{
    HTMLPart &h = html_part(w);
    const int sy = h.use_vbar ? h.scroll_y : 0;
    for (ElementRec *e = h.layout.elements; e != nullptr; e = e->next) {
        WidgetInfo *wi = e->widget_data;
        if (e->type != E_WIDGET || wi == nullptr || wi->w == nullptr)
            continue;
        // The record keeps document coordinates while the widget is moved to window ones.
        wi->x = e->x;
        wi->y = e->y + e->y_offset;
        XtMoveWidget(outer(wi), static_cast<Position>(wi->x - h.scroll_x), static_cast<Position>(wi->y - sy));
    }
}

void FreeForms(Widget w)
{
    FormInfo *f = html_part(w).form_list;
    while (f != nullptr) {
        FormInfo *next = f->next;
        for (char *a : {f->action, f->method, f->enctype, f->enc_entity})
            free(a);
        free(f);
        f = next;
    }
    html_part(w).form_list = nullptr;
}

void FreeWidgetRecords(WidgetInfo *list, bool destroy)
{
    while (list != nullptr) {
        WidgetInfo *next = list->next;
        if (destroy && list->w != nullptr) {
            Widget o = outer(list);
            // Xt may put off a destruction requested during event dispatch, so the widget is first
            // moved out of sight.
            XtMoveWidget(o, -1000, -1000);
            XtDestroyWidget(o);
        }
        free(list->name);
        free(list->value);
        free(list->password);
        // Options and values lie in one flat array, so stepping by 1 frees both.
        for (char **m = list->mapping; m != nullptr && *m != nullptr; ++m)
            free(*m);
        free(list->mapping);
        free(list);
        list = next;
    }
}

extern "C" void HTMLFreeWidgetInfo(WidgetInfo *list) { FreeWidgetRecords(list, true); }
