/*
 * Implements a Motif dialog widget that collects a topic, free text and a system report, then
 * mails or prints them. initialize takes private copies of the string resources, builds the
 * children through the class record and starts a work procedure, gather_step, which fills the
 * report piece by piece while the application is idle. The send and print buttons read the widgets
 * back into a DwComment through comment_of and pass it to the mail or print helpers. The widget
 * owns its string copies: set_values swaps them, and destroy releases them and removes a work
 * procedure that is still pending.
 */
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "CommentBoxP.h"
#include "CommentText.h"
#include "DialogLayout.h"
#include "DwCat.h"
#include "DwGeometry.h"
#include "DwPath.h"
#include "ScrolledLabel.h"

namespace {
// The cast is unchecked, so w must be a DwCommentBox or an instance of a subclass.
DwCommentBoxPart &part(Widget w) { return reinterpret_cast<DwCommentBoxWidget>(w)->comment_box; }
DwDialogPart &dialog(Widget w) { return reinterpret_cast<DwCommentBoxWidget>(w)->dialog; }
String str(const char *s) { return const_cast<String>(s); }

constexpr int topic_count = 12;
// Indexed by the comment_topic value. The resource converter matches against these words and
// comment_of puts them into the outgoing comment, so their order must agree with topic_names and
// with the run of catalogue messages that starts at TOPIC_FORGEBAY.
const char *const topic_words[topic_count] = {"Forgebay",  "Editing Source", "Building Programs", "Debugging",
                                               "Browsing",  "GUI Development", "Crewline",
                                               "Performance Analysis", "Compilers", "Documentation",
                                               "Installation/Licensing", "Others"};
// Widget names of the menu buttons, which resource files can refer to. The visible labels come
// from the catalogue instead. The last entry differs from its counterpart in topic_words.
const char *const topic_names[topic_count] = {"Forgebay",  "Editing Source", "Building Programs", "Debugging",
                                               "Browsing",  "GUI Development", "Crewline",
                                               "Performance Analysis", "Compilers", "Documentation",
                                               "Installation/Licensing", "Other"};

#define OFFSET(field) XtOffsetOf(DwCommentBoxRec, comment_box.field)
// The null default marks a text the caller did not set; initialize replaces it with the catalogue
// text, or with an empty string for the fax text.
#define TEXT(name, field) \
    {str(name), str(XmCXmString), str(XmRXmString), sizeof(XmString), OFFSET(field), XmRImmediate, nullptr}
#define STRING(name, cls, field) \
    {str(name), str(cls), str(XmRString), sizeof(String), OFFSET(field), XmRImmediate, nullptr}
XtResource resources[] = {
    // Send and Cancel decide themselves whether the box goes.
    {str(XmNautoUnmanage), str(XmCAutoUnmanage), str(XmRBoolean), sizeof(Boolean),
     XtOffsetOf(DwCommentBoxRec, bulletin_board.auto_unmanage), XmRImmediate, reinterpret_cast<XtPointer>(False)},
    {str("helpDialogType"), str("HelpDialogType"), str("HelpDialogQuick"), sizeof(unsigned char),
     XtOffsetOf(DwCommentBoxRec, dialog.help_dialog_type), XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str("helpVolume"), str(XmRString), str(XmRString), sizeof(String), XtOffsetOf(DwCommentBoxRec, dialog.help_volume),
     XmRImmediate, const_cast<char *>("ixe-help")},
    {str("helpTopic"), str("Topic"), str(XmRString), sizeof(String), XtOffsetOf(DwCommentBoxRec, dialog.help_topic),
     XmRImmediate, const_cast<char *>("SendComments")},
    {str("commentTopic"), str("CommentTopic"), str("CommentTopicType"), sizeof(unsigned char), OFFSET(comment_topic),
     XmRImmediate, reinterpret_cast<XtPointer>(0)},
    TEXT("commentHeaderText", header_text),
    TEXT("windowLabelText", window_label_text),
    TEXT("systemInfoToggleText", toggle_text),
    TEXT("commentSendText", send_text),
    TEXT("commentFaxText", fax_text),
    {str(XmNmarginWidth), str(XmCMarginWidth), str(XmRHorizontalDimension), sizeof(Dimension), OFFSET(margin_width),
     XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str(XmNmarginHeight), str(XmCMarginHeight), str(XmRVerticalDimension), sizeof(Dimension), OFFSET(margin_height),
     XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str("labelSpacing"), str("LabelSpacing"), str(XmRHorizontalDimension), sizeof(Dimension), OFFSET(label_spacing),
     XmRImmediate, reinterpret_cast<XtPointer>(10)},
    STRING("emailAddress", "EmailAddress", email_address),
    STRING("appName", "AppName", app_name),
    STRING("appVersion", "AppVersion", app_version),
    TEXT("sendButtonLabel", send_label),
    TEXT("printButtonLabel", print_label),
    TEXT("cancelButtonLabel", cancel_label),
    TEXT("helpButtonLabel", help_label),
};
#undef STRING
#undef TEXT
#undef OFFSET

XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }
// Returns a string the widget owns in either case, so destroy can free it without knowing where it
// came from.
XmString copy_or(XmString given, int set, int number)
{
    return given ? XmStringCopy(given) : xm(DwCatText(set, number));
}
char *copy(const char *s) { return s ? XtNewString(s) : nullptr; }

void show_message(Widget w, const char *text)
{
    // A message of one blank is how the callbacks clear the line.
    XmString s = xm(text);
    XtVaSetValues(w, "msgLabelString", s, nullptr);
    XmStringFree(s);
}

std::string text_of(Widget text)
{
    // XmTextGetString returns allocated memory, so it is copied into the std::string and released
    // here.
    char *s = XmTextGetString(text);
    std::string r = s ? s : "";
    XtFree(s);
    return r;
}

void append(Widget text, const std::string &more)
{
    // Inserting from code works on the report widget even though it is not editable for the user.
    XmTextInsert(text, XmTextGetLastPosition(text), const_cast<char *>(more.c_str()));
}

std::string node_name()
{
    struct utsname u;
    return ::uname(&u) == 0 ? u.nodename : "";
}

// One section of the report a call; True when done.
Boolean gather_step(XtPointer client)
{
    Widget w = static_cast<Widget>(client);
    // Xt calls a work procedure again until it returns True, so p.step carries the position from
    // one call to the next. Cases 0 to 6 add a section and return False; the eighth call, with
    // step 7, reaches the default case and ends the work. Splitting the report this way lets
    // events be handled between sections.
    DwCommentBoxPart &p = part(w);
    Display *d = XtDisplay(w);
    std::string s;
    switch (p.step) {
    case 0:
        s = "OS Information\n==============\n" + DwCommandOutput("/bin/uname", "/bin/uname -a");
        // The second section is added only where this program exists and can be executed.
        if (::access("/bin/isalist", X_OK) == 0)
            s += "\nKernel Information\n==================\n" + DwCommandOutput("/bin/isalist", "/bin/isalist");
        break;
    case 1:
        s = "\nPatch Information\n=================\n" +
            DwCommandOutput("/usr/bin/showrev", "/usr/bin/showrev -p | cut -d' ' -f1,2");
        break;
    case 2:
        s = "\nSwap Information\n================\n" + DwCommandOutput("/sbin/swapon", "/sbin/swapon --show");
        break;
    case 3:
        s = std::string("\nDisplay Information\n===================\nDisplay connection: ") +
            DwDisplayConnection(DisplayString(d), node_name().c_str()) + "\n";
        break;
    case 4: {
        char buf[256];
        // snprintf cuts the text at 255 characters, so a very long vendor string costs the end of
        // this section rather than overrunning buf.
        std::snprintf(buf, sizeof buf, "Protocol Version: %d.%d\nVendor: %s\nRelease: %d\nNumber of screens: %d\n",
                      ProtocolVersion(d), ProtocolRevision(d), ServerVendor(d), VendorRelease(d), ScreenCount(d));
        s = buf;
        break;
    }
    case 5: {
        int count = 0;
        int *depths = XListDepths(d, DefaultScreen(d), &count);
        s = "Supported depths: ";
        // With depths 1 and 24 and a default of 24 this gives "1, 24 (default)": the comma goes
        // before an entry, so the first has none.
        for (int i = 0; i < count; ++i) {
            s += (i ? ", " : "") + std::to_string(depths[i]);
            if (depths[i] == DefaultDepth(d, DefaultScreen(d)))
                s += " (default)";
        }
        s += "\n";
        XFree(depths);
        break;
    }
    case 6: {
        // The order follows the X protocol's visual class numbers, StaticGray 0 to DirectColor 5,
        // so c can index the array directly.
        static const char *const classes[] = {"StaticGray", "GrayScale", "StaticColor",
                                              "PseudoColor", "TrueColor", "DirectColor"};
        const int c = DefaultVisual(d, DefaultScreen(d))->c_class;
        s = std::string("Default Visual: ") + (c >= 0 && c < 6 ? classes[c] : "Unknown") + "\n";
        break;
    }
    default: {
        int count = 0;
        char **names = XListExtensions(d, &count);
        s = "Supported extensions: ";
        for (int i = 0; i < count; ++i)
            s += (i ? ", " : "") + std::string(names[i]);
        s += "\n";
        XFreeExtensionList(names);
        append(p.system_info, s);
        // Brings the start of the report back into view once the last section is in.
        XmTextShowPosition(p.system_info, 0);
        // Returning True makes Xt drop the work procedure, so its id must be cleared here;
        // otherwise destroy would remove an id that is no longer valid.
        p.gathering = 0;
        show_message(w, " ");
        return True;
    }
    }
    append(p.system_info, s);
    ++p.step;
    return False;
}

// The box can also be created inside an ordinary parent, where unmanaging it would make it vanish
// from its window; the callbacks ask this first.
bool in_dialog_shell(Widget w) { return XtParent(w) && XmIsDialogShell(XtParent(w)); }

DwComment comment_of(Widget w)
{
    DwCommentBoxPart &p = part(w);
    DwComment c;
    c.address = p.email_address ? p.email_address : "";
    c.appName = p.app_name ? p.app_name : "";
    c.version = p.app_version ? p.app_version : "";
    unsigned char topic = 0;
    // The topic is asked for through the resource interface, not read from p.comment_topic,
    // because a choice made in the menu is not written to that field. get_values_hook supplies the
    // current one.
    XtVaGetValues(w, "commentTopic", &topic, nullptr);
    // A value outside the table falls back to the first topic.
    c.topic = topic_words[topic < topic_count ? topic : 0];
    const char *logname = std::getenv("LOGNAME");
    c.copyTo = logname ? logname : "";
    c.text = text_of(p.text);
    // With the toggle off systemInfo stays empty, so the notice shown in place of the report is
    // not sent.
    if (XmToggleButtonGetState(p.toggle))
        c.systemInfo = text_of(p.system_info);
    // A null second argument queries the message locale without changing it.
    const char *locale = std::setlocale(LC_MESSAGES, nullptr);
    c.locale = locale ? locale : "C";
    // The helper returns null for an empty fax text, which leaves c.fax empty; otherwise the
    // result belongs to the caller.
    if (char *fax = DwGetTextFromXmString(p.fax_text)) {
        c.fax = fax;
        XtFree(fax);
    }
    return c;
}

void send_activated(Widget, XtPointer client, XtPointer)
{
    Widget w = static_cast<Widget>(client);
    // Clears the message of an earlier attempt before a new one can appear.
    show_message(w, " ");
    // After a failure the box stays up, so the user can read the message and still has the text. A
    // successful send takes it down without destroying it, and it can be managed again.
    if (DwEmailComments(w) == 0 && in_dialog_shell(w))
        XtUnmanageChild(w);
}

void print_activated(Widget, XtPointer client, XtPointer)
{
    Widget w = static_cast<Widget>(client);
    show_message(w, " ");
    DwPrintComments(w);
}

void cancel_activated(Widget, XtPointer client, XtPointer)
{
    Widget w = static_cast<Widget>(client);
    show_message(w, " ");
    // Only the user's own text is kept, without topic or system report, and this happens before
    // the box goes down.
    DwSaveDeadLetter(text_of(part(w).text));
    if (in_dialog_shell(w))
        XtUnmanageChild(w);
}

void toggle_changed(Widget, XtPointer client, XtPointer) { DwSystemInfoToggle(static_cast<Widget>(client)); }

Widget scrolled_label(Widget parent, const char *name, XmString text)
{
    return XtVaCreateManagedWidget(name, dwScrolledLabelWidgetClass, parent, XmNlabelString, text, nullptr);
}

void attach(Widget child, std::initializer_list<std::pair<const char *, XtArgVal>> settings)
{
    // The settings of one child go to the form in a single XtSetValues call, so an attachment and
    // its offset or partner widget arrive together.
    std::vector<Arg> args;
    for (const auto &s : settings) {
        Arg a;
        XtSetArg(a, const_cast<char *>(s.first), s.second);
        args.push_back(a);
    }
    XtSetValues(child, args.data(), static_cast<Cardinal>(args.size()));
}

void set_attachments(Widget w)
{
    DwCommentBoxPart &p = part(w);
    // The lookups depend on the names given in create_widgets. These four are direct children of
    // the panel, which is why a plain name finds them.
    Widget header = XtNameToWidget(p.panel, "headerLabel"), paned = XtNameToWidget(p.panel, "panedWindow");
    Widget send = XtNameToWidget(p.panel, "sendLabel"), fax = XtNameToWidget(p.panel, "faxLabel");
    // XmCreateScrolledText returns the text widget, but the form's child is the scrolled window
    // around it, and constraints have to be set on that.
    Widget window = XtParent(p.text), infoWindow = XtParent(p.system_info);
    const XtArgVal mw = p.margin_width, mh = p.margin_height, sp = p.label_spacing;
    attach(header, {{XmNtopAttachment, XmATTACH_FORM}, {XmNtopOffset, mh}, {XmNleftAttachment, XmATTACH_FORM},
                    {XmNleftOffset, mw}, {XmNrightAttachment, XmATTACH_FORM}, {XmNrightOffset, mw}});
    // The panel is fixed from both ends: the header hangs from the top, the fax label sits on the
    // bottom and the send label on top of it. The paned window is attached between header and send
    // label and so takes up the height that is left.
    attach(fax, {{XmNbottomAttachment, XmATTACH_FORM}, {XmNbottomOffset, sp}, {XmNleftAttachment, XmATTACH_FORM},
                 {XmNleftOffset, mw}, {XmNrightAttachment, XmATTACH_FORM}, {XmNrightOffset, mw}});
    attach(send, {{XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, reinterpret_cast<XtArgVal>(fax)},
                  {XmNbottomOffset, sp}, {XmNleftAttachment, XmATTACH_FORM}, {XmNleftOffset, mw},
                  {XmNrightAttachment, XmATTACH_FORM}, {XmNrightOffset, mw}});
    attach(paned, {{XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, reinterpret_cast<XtArgVal>(header)},
                   {XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, reinterpret_cast<XtArgVal>(send)},
                   {XmNleftAttachment, XmATTACH_FORM}, {XmNleftOffset, mw}, {XmNrightAttachment, XmATTACH_FORM},
                   {XmNrightOffset, mw}});
    attach(p.option_menu, {{XmNtopAttachment, XmATTACH_FORM}, {XmNtopOffset, sp}, {XmNleftAttachment, XmATTACH_FORM}});
    attach(window, {{XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, reinterpret_cast<XtArgVal>(p.option_menu)},
                    {XmNbottomAttachment, XmATTACH_FORM}, {XmNbottomOffset, sp}, {XmNleftAttachment, XmATTACH_FORM},
                    {XmNrightAttachment, XmATTACH_FORM}});
    attach(p.toggle, {{XmNtopAttachment, XmATTACH_FORM}, {XmNtopOffset, mw}, {XmNleftAttachment, XmATTACH_FORM}});
    attach(infoWindow, {{XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, reinterpret_cast<XtArgVal>(p.toggle)},
                        {XmNbottomAttachment, XmATTACH_FORM}, {XmNleftAttachment, XmATTACH_FORM},
                        {XmNrightAttachment, XmATTACH_FORM}});
}

void place_side_by_side(Widget form)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    short base = 100;
    XtVaGetValues(form, XmNchildren, &children, XmNnumChildren, &count, XmNfractionBase, &base, nullptr);
    std::vector<Widget> shown;
    std::vector<int> widths;
    for (Cardinal i = 0; i < count; ++i)
        if (XtIsManaged(children[i])) {
            shown.push_back(children[i]);
            // The border lies outside the core width on both sides: a child 80 wide with a border
            // of 2 takes up 84.
            widths.push_back(XtWidth(children[i]) + 2 * XtBorderWidth(children[i]));
        }
    const std::vector<int> edges = DwSideBySidePositions(widths, base);
    // Child i spans edges[i] to edges[i + 1], so the list needs one entry more than there are
    // managed children. Neighbours share an edge and therefore meet.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool first = i == 0, last = i + 1 == shown.size();
        // The outermost sides are attached to the form itself, and the form ignores the position
        // given along with that kind of attachment.
        attach(shown[i], {{XmNleftAttachment, first ? XmATTACH_FORM : XmATTACH_POSITION},
                          {XmNleftPosition, edges[i]},
                          {XmNrightAttachment, last ? XmATTACH_FORM : XmATTACH_POSITION},
                          {XmNrightPosition, edges[i + 1]}});
    }
}

void create_widgets(Widget w, Widget, ArgList, Cardinal *)
{
    DwCommentBoxPart &p = part(w);
    // Created unmanaged and managed at the end, once the children and their attachments are in
    // place, so the form does not lay itself out for each addition.
    p.panel = XtVaCreateWidget("commentPanel", xmFormWidgetClass, w, XmNchildType, 0, nullptr);
    Widget header = scrolled_label(p.panel, "headerLabel", p.header_text);
    Widget paned = XtVaCreateManagedWidget("panedWindow", xmPanedWindowWidgetClass, p.panel, XmNorientation,
                                           XmVERTICAL, nullptr);
    Widget send = scrolled_label(p.panel, "sendLabel", p.send_text);
    Widget fax = scrolled_label(p.panel, "faxLabel", p.fax_text);

    Widget windowForm = XtVaCreateManagedWidget("commentWindowForm", xmFormWidgetClass, paned, XmNpaneMinimum, 100,
                                                nullptr);
    Widget pulldown = XmCreatePulldownMenu(windowForm, str("pd"), nullptr, 0);
    for (int i = 0; i < topic_count; ++i) {
        XmString label = xm(DwCatText(dw_set_commentbox, TOPIC_FORGEBAY + i));
        // The buttons are kept by topic number: the option menu, set_values and get_values_hook
        // all translate between a button and its index here.
        p.topic_buttons[i] = XtVaCreateManagedWidget(topic_names[i], xmPushButtonWidgetClass, pulldown,
                                                     XmNlabelString, label, nullptr);
        XmStringFree(label);
    }
    Arg args[4];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    XtSetArg(args[1], XmNlabelString, p.window_label_text);
    // The menu starts on the topic from the resource, or on the first one if the value is out of
    // range. The buttons must exist by now, since this setting names one of them.
    XtSetArg(args[2], XmNmenuHistory, p.topic_buttons[p.comment_topic < topic_count ? p.comment_topic : 0]);
    p.option_menu = XmCreateOptionMenu(windowForm, str("windowLabel"), args, 3);
    XtManageChild(p.option_menu);
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[1], XmNwordWrap, True);
    XtSetArg(args[2], XmNrows, 10);
    // Motif ignores word wrap while horizontal scrolling is on, and this setting can be given only
    // at creation.
    XtSetArg(args[3], XmNscrollHorizontal, False);
    p.text = XmCreateScrolledText(windowForm, str("text"), args, 4);
    XtManageChild(p.text);
    Widget window = XtParent(p.text);  // "textSW"
    XtVaSetValues(window, XmNnavigationType, XmEXCLUSIVE_TAB_GROUP, nullptr);

    Widget infoForm = XtVaCreateManagedWidget("systemInfoForm", xmFormWidgetClass, paned, nullptr);
    // The toggle starts on, so the report goes along unless the user turns it off.
    p.toggle = XtVaCreateManagedWidget("systemInfoToggle", xmToggleButtonWidgetClass, infoForm, XmNlabelString,
                                       p.toggle_text, XmNset, True, nullptr);
    XtAddCallback(p.toggle, XmNvalueChangedCallback, toggle_changed, w);
    Arg info[5];
    XtSetArg(info[0], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(info[1], XmNwordWrap, True);
    XtSetArg(info[2], XmNrows, 3);
    XtSetArg(info[3], XmNeditable, False);
    XtSetArg(info[4], XmNcursorPositionVisible, False);
    p.system_info = XmCreateScrolledText(infoForm, str("systemInfoText"), info, 5);
    XtManageChild(p.system_info);
    Widget infoWindow = XtParent(p.system_info);

    // Goes through the class record, so a subclass with its own children can supply its own
    // attachments.
    _DwCommentBoxSetAttachments(w);
    XtManageChild(p.panel);
    for (Widget g : {p.option_menu, p.toggle})
        XtVaSetValues(g, XmNnavigationType, XmEXCLUSIVE_TAB_GROUP, nullptr);
    XtVaSetValues(w, XmNinitialFocus, p.text, nullptr);
}

void set_button(Widget w, int index, XmString label)
{
    DwDialogPart &d = dialog(w);
    // The dialog part gets a copy of its own, separate from the one in the comment box part.
    // destroy can then free p.send_label and its like without touching the dialog's labels.
    XmStringFree(d.button_labels[index]);
    d.button_labels[index] = XmStringCopy(label);
    XtVaSetValues(d.buttons[index], XmNlabelString, label, XmNnavigationType, XmEXCLUSIVE_TAB_GROUP, nullptr);
}

// Children get what they ask for.
XtGeometryResult geometry_manager(Widget child, XtWidgetGeometry *request, XtWidgetGeometry *)
{
    // A query must leave the child as it is, so it is answered before the request is applied.
    if (request->request_mode & XtCWQueryOnly)
        return XtGeometryYes;
    DwApplyRequest(child, request, CWX | CWY | CWWidth | CWHeight | CWBorderWidth);
    return XtGeometryYes;
}

// Xt runs this before the first instance is created, so the converter is known when the
// commentTopic resource is fetched.
void class_initialize() { RegisterCommentTopicType(); }

void initialize(Widget request, Widget w, ArgList args, Cardinal *count)
{
    DwCommentBoxPart &p = part(w);
    // Xt stores just the pointers of string resources, which still belong to the caller or the
    // resource database. They are copied before the children are built, because create_widgets
    // uses them and destroy frees them.
    p.header_text = copy_or(p.header_text, dw_set_commentbox, COMMENT_HEADER);
    p.window_label_text = copy_or(p.window_label_text, dw_set_commentbox, COMMENT_WINDOW_LABEL);
    p.toggle_text = copy_or(p.toggle_text, dw_set_commentbox, COMMENT_SYSINFO_TOGGLE);
    p.send_text = copy_or(p.send_text, dw_set_commentbox, COMMENT_SEND_TEXT);
    p.fax_text = p.fax_text ? XmStringCopy(p.fax_text) : xm("");
    p.send_label = copy_or(p.send_label, dw_set_buttons, BTN_SEND);
    p.print_label = copy_or(p.print_label, dw_set_buttons, BTN_PRINT);
    p.cancel_label = copy_or(p.cancel_label, dw_set_buttons, BTN_CANCEL);
    p.help_label = copy_or(p.help_label, dw_set_buttons, BTN_HELP);
    p.email_address = copy(p.email_address);
    if (!p.app_name) {
        String name, cls;
        // The name returned here belongs to Xt, hence the copy below.
        XtGetApplicationNameAndClass(XtDisplay(w), &name, &cls);
        p.app_name = name;
    }
    p.app_name = copy(p.app_name);
    p.app_version = copy(p.app_version ? p.app_version : "version N/A");
    // Null means that no report is put aside; DwSystemInfoToggle tests for this.
    p.saved_info = nullptr;
    _DwCommentBoxCreateWidgets(w, request, args, count);
    // The buttons already exist: Xt runs the superclass's initialize before this one.
    set_button(w, DW_BUTTON_OK, p.send_label);
    set_button(w, DW_BUTTON_APPLY, p.print_label);
    set_button(w, DW_BUTTON_CANCEL, p.cancel_label);
    set_button(w, DW_BUTTON_HELP, p.help_label);
    XtAddCallback(w, "okCallback", send_activated, w);
    XtAddCallback(w, "applyCallback", print_activated, w);
    XtAddCallback(w, "cancelCallback", cancel_activated, w);
    XmString gathering = xm(DwCatText(dw_set_commentbox, GATHERING_SYSTEM_INFO));
    XtVaSetValues(dialog(w).message_area, XmNlabelString, gathering, nullptr);
    XmStringFree(gathering);
    // The counter is reset before the work procedure is registered. The id is kept so that destroy
    // can cancel it.
    p.step = 0;
    p.gathering = XtAppAddWorkProc(XtWidgetToApplicationContext(w), gather_step, w);
}

// The shell may not shrink below the button row and the topic menu, nor below three quarters
// of the height the box first has.
void realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attributes)
{
    if (XtIsShell(XtParent(w))) {
        DwCommentBoxPart &p = part(w);
        int count, gap, width, height, border;
        GetButtonsMaxDimensions(w, &count, &gap, &width, &height, &border);
        const int menu = XtX(p.option_menu) + XtWidth(p.option_menu) + 4 * p.margin_width;
        // The minimum width is the larger of the button row and the menu: three buttons of 90 need
        // 270, so a menu that ends at 300 decides. A box first 400 high may shrink to 300.
        XtVaSetValues(XtParent(w), XmNminWidth, std::max(count * width, menu), XmNminHeight, XtHeight(w) * 3 / 4,
                      nullptr);
    }
    // Xt does not chain realize as it does initialize, so the superclass's method has to be called
    // here to create the window.
    dwDialogWidgetClass->core_class.realize(w, mask, attributes);
}

void destroy(Widget w)
{
    DwCommentBoxPart &p = part(w);
    // A work procedure left registered would later run with a pointer to the freed widget.
    if (p.gathering)
        XtRemoveWorkProc(p.gathering);
    for (XmString s : {p.header_text, p.window_label_text, p.toggle_text, p.send_text, p.fax_text, p.send_label,
                       p.print_label, p.cancel_label, p.help_label})
        XmStringFree(s);
    for (String s : {p.email_address, p.app_name, p.app_version, p.saved_info})
        XtFree(s);
}

void get_values_hook(Widget w, ArgList args, Cardinal *count)
{
    // Runs after Xt has copied the fields into the caller's arguments. For commentTopic that copy
    // is the last value set as a resource, and it is overwritten with the index of the button the
    // menu shows now. If no button matches, the copied value stays.
    DwCommentBoxPart &p = part(w);
    Widget current = nullptr;
    XtVaGetValues(p.option_menu, XmNmenuHistory, &current, nullptr);
    for (Cardinal i = 0; i < *count; ++i) {
        if (std::strcmp(args[i].name, "commentTopic") != 0)
            continue;
        for (int t = 0; t < topic_count; ++t)
            if (p.topic_buttons[t] == current)
                *reinterpret_cast<unsigned char *>(args[i].value) = static_cast<unsigned char>(t);
    }
}

Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    DwCommentBoxPart &o = part(old);
    DwCommentBoxPart &p = part(w);
    if (p.comment_topic != o.comment_topic && p.comment_topic < topic_count)
        XtVaSetValues(p.option_menu, XmNmenuHistory, p.topic_buttons[p.comment_topic], nullptr);
    // Comparing pointers is enough to see a change, since an untouched resource still holds the
    // widget's own copy. The new value is copied first, then the old copy is freed; a null value
    // is stored as null.
    auto recopy = [](String &now, String &before) {
        if (now != before) {
            now = copy(now);
            XtFree(before);
        }
    };
    // Margins and spacing have no effect of their own; they are offsets in the attachments, which
    // must be set again.
    if (p.margin_width != o.margin_width || p.margin_height != o.margin_height || p.label_spacing != o.label_spacing)
        _DwCommentBoxSetAttachments(w);
    recopy(p.email_address, o.email_address);
    recopy(p.app_name, o.app_name);
    recopy(p.app_version, o.app_version);
    // New texts are copied and go to the widgets that show them.
    const struct {
        XmString DwCommentBoxPart::*text;
        Widget target;
        int button;  // a dialog button, or -1
    } texts[] = {
        {&DwCommentBoxPart::header_text, XtNameToWidget(p.panel, "headerLabel"), -1},
        {&DwCommentBoxPart::send_text, XtNameToWidget(p.panel, "sendLabel"), -1},
        {&DwCommentBoxPart::fax_text, XtNameToWidget(p.panel, "faxLabel"), -1},
        {&DwCommentBoxPart::window_label_text, p.option_menu, -1},
        {&DwCommentBoxPart::toggle_text, p.toggle, -1},
        {&DwCommentBoxPart::send_label, nullptr, DW_BUTTON_OK},
        {&DwCommentBoxPart::print_label, nullptr, DW_BUTTON_APPLY},
        {&DwCommentBoxPart::cancel_label, nullptr, DW_BUTTON_CANCEL},
        {&DwCommentBoxPart::help_label, nullptr, DW_BUTTON_HELP},
    };
    for (const auto &t : texts) {
        if (p.*t.text == o.*t.text)
            continue;
        // A text set to null keeps its former content: the old string is copied before the line
        // below frees it. The field thus never ends up null here, and the widget goes on owning
        // it.
        p.*t.text = p.*t.text ? XmStringCopy(p.*t.text) : XmStringCopy(o.*t.text);
        XmStringFree(o.*t.text);
        if (t.button >= 0)
            set_button(w, t.button, p.*t.text);
        else if (t.target)
            XtVaSetValues(t.target, XmNlabelString, p.*t.text, nullptr);
    }
    // The changed children redraw themselves, so the box asks for no redisplay.
    return False;
}
}

// The initializers are positional, one group for each class from core down to this one. Xt chains
// initialize, set_values, get_values_hook and destroy with those of the superclasses, so the
// methods here handle just this class's fields. The last group holds the methods a subclass may
// replace.
DwCommentBoxClassRec dwCommentBoxClassRec = {
    {
        reinterpret_cast<WidgetClass>(&dwDialogClassRec),
        str("DwCommentBox"),
        sizeof(DwCommentBoxRec),
        class_initialize,
        nullptr,
        False,
        initialize,
        nullptr,
        realize,
        nullptr,
        0,
        resources,
        XtNumber(resources),
        NULLQUARK,
        True,
        XtExposeCompressMaximal,
        True,
        False,
        destroy,
        XtInheritResize,
        XtInheritExpose,
        set_values,
        nullptr,
        XtInheritSetValuesAlmost,
        get_values_hook,
        XtInheritAcceptFocus,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        XtInheritQueryGeometry,
        nullptr,
        nullptr,
    },
    {geometry_manager, XtInheritChangeManaged, XtInheritInsertChild, XtInheritDeleteChild, nullptr},
    {nullptr, 0, sizeof(DwDialogConstraintRec), nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {False, XmInheritGeoMatrixCreate, XmInheritFocusMovedProc, nullptr},
    {nullptr},
    {create_widgets, set_attachments, place_side_by_side, nullptr},
};

WidgetClass dwCommentBoxWidgetClass = reinterpret_cast<WidgetClass>(&dwCommentBoxClassRec);

namespace {
DwCommentBoxClassPart &class_part(Widget w)
{
    // XtClass gives the class of the actual instance, so a subclass's methods are found even when
    // the call comes from the code here.
    return reinterpret_cast<DwCommentBoxWidgetClass>(XtClass(w))->comment_box_class;
}
}

void _DwCommentBoxCreateWidgets(Widget w, Widget request, ArgList args, Cardinal *count)
{
    if (DwCommentBoxCreateProc create = class_part(w).create_widgets)
        create(w, request, args, count);
}

void _DwCommentBoxSetAttachments(Widget w)
{
    if (DwCommentBoxAttachProc attach_children = class_part(w).set_attachments)
        attach_children(w);
}

void DwSystemInfoToggle(Widget w)
{
    DwCommentBoxPart &p = part(w);
    // Turning the toggle off puts the report aside in saved_info before the notice replaces it.
    // Turning it on moves the report back and clears the pointer, so the string is freed once.
    if (!XmToggleButtonGetState(p.toggle)) {
        XtFree(p.saved_info);
        p.saved_info = XmTextGetString(p.system_info);
        XmTextSetString(p.system_info, const_cast<char *>(DwCatText(dw_set_commentbox, NO_SYSTEM_INFO)));
    } else if (p.saved_info) {
        XmTextSetString(p.system_info, p.saved_info);
        XtFree(p.saved_info);
        p.saved_info = nullptr;
    }
}

int DwEmailComments(Widget w)
{
    DwCommentBoxPart &p = part(w);
    const DwComment c = comment_of(w);
    // Zero stands for success, and any other value is the catalogue number of the message to show.
    // The address and the comment are checked first, so mailing is attempted only with both
    // present.
    int problem = 0;
    if (c.address.empty())
        problem = NO_EMAIL_ADDRESS;
    else if (!DwHasComment(c.text))
        problem = NO_COMMENTS;
    else if (!DwMailComment(c))
        problem = MAIL_NOT_SENT;
    if (problem) {
        show_message(w, DwCatText(dw_set_commentbox, problem));
        return -1;
    }
    // Since the box is reused, the text just sent is cleared from it; after a failure the return
    // above leaves the text alone.
    XmTextSetString(p.text, str(" "));
    return 0;
}

int DwPrintComments(Widget w)
{
    std::string output;
    if (DwPrintListing(DwCommentListing(comment_of(w)), output) != 0) {
        show_message(w, DwCatText(dw_set_commentbox, PRINT_NO_TEMP_FILE));
        return -1;
    }
    // Whatever the print command wrote is shown as the message; with no output a blank clears the
    // line.
    show_message(w, output.empty() ? " " : output.c_str());
    return 0;
}

char *DwGetTextFromXmString(XmString string)
{
    if (!string || XmStringEmpty(string))
        return nullptr;
    XmStringContext context;
    if (!XmStringInitContext(&context, string))
        return nullptr;
    std::string text;
    char *segment;
    XmStringCharSet charset;
    XmStringDirection direction;
    Boolean separator;
    // Motif allocates the segment and its character set anew for each round, so both are freed in
    // the loop. Two lines "a" and "b" give "a\nb", as the separator flag is set for the first
    // segment alone.
    while (XmStringGetNextSegment(context, &segment, &charset, &direction, &separator)) {
        text += segment;
        if (separator)
            text += "\n";
        XtFree(segment);
        XtFree(charset);
    }
    XmStringFreeContext(context);
    return XtNewString(text.c_str());
}

Boolean _CvtStringToCommentTopic(Display *display, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    char *t = NewStrNoWhite(static_cast<const char *>(from->addr));
    const std::string word = t ? t : "";
    std::free(t);
    for (int i = 0; i < topic_count; ++i) {
        if (word != topic_words[i])
            continue;
        // Follows the Xt converter protocol: without a destination the caller gets the address of
        // this static byte, which must outlive the call. With one, the value is stored there, and
        // a destination that is too small makes the conversion fail. The word "Debugging" converts
        // to 3.
        static unsigned char result;
        result = static_cast<unsigned char>(i);
        if (!to->addr)
            to->addr = reinterpret_cast<XPointer>(&result);
        else if (to->size < sizeof result)
            return False;
        else
            *reinterpret_cast<unsigned char *>(to->addr) = result;
        to->size = sizeof result;
        return True;
    }
    XtDisplayStringConversionWarning(display, static_cast<char *>(from->addr), str("CommentTopic"));
    return False;
}

void RegisterCommentTopicType()
{
    libDwWidgetsInit();
    // XtCacheAll lets Xt reuse an earlier result for the same string instead of calling the
    // converter again.
    XtSetTypeConverter(XtRString, "CommentTopicType", _CvtStringToCommentTopic, nullptr, 0, XtCacheAll, nullptr);
}
