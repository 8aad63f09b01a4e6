/*
 * Implements a Motif cascade button that fills a Help menu and sends each chosen item to a help
 * dialog, the comment box, the splash sheet or an application callback. Creation copies the
 * resources, then leaves the rest to two timers: one builds the menu and starts the help service
 * if the application gave no submenu, the other puts the warning handler back and attaches on-item
 * help. Later resource changes are copied again and passed to the menu, comment box and help
 * service. The saved warning handler and the help set-up flag are shared by all Help buttons of
 * the process.
 */
#include <Xm/DialogS.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <X11/StringDefs.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CommentBox.h"
#include "DwCat.h"
#include "DwPath.h"
#include "HelpCascadeButtonP.h"
#include "RunDirectory.h"
#include "Splash.h"

namespace {
// The cast is unchecked, so W must be a Help button or a subclass of it.
DwHelpCascadeButtonPart &part(Widget w) { return reinterpret_cast<DwHelpCascadeButtonWidget>(w)->help; }
String str(const char *s) { return const_cast<String>(s); }
// The caller owns the new string and must free it or store it where destroy() frees it.
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// Defaults of one help entry, used twice: the resource table takes the settings, while
// initialize() and set_values() take the catalogue set and number for a label that was not given.
struct EntryDefault {
    const char *name;
    unsigned char dialogType;
    Boolean newDialog;
    const char *topic;
    Boolean managed;
    unsigned char helpType;
    int labelSet, labelNumber;
};
// The position in this table is the entry number, so the order must match the DW_ENTRY_ values.
// The spares come last and start unmanaged; item_activated() relies on their being at the end.
const EntryDefault entry_defaults[DW_ENTRY_COUNT] = {
    {"overview", DW_DIALOG_BROWSER, 1, "Overview", 1, DW_HELP_TOPIC, dw_set_helpmenu, ITEM_OVERVIEW},
    {"tasks", DW_DIALOG_BROWSER, 1, "Tasks", 1, DW_HELP_TOPIC, dw_set_helpmenu, ITEM_TASKS},
    {"reference", DW_DIALOG_BROWSER, 1, "Reference", 1, DW_HELP_TOPIC, dw_set_helpmenu, ITEM_REFERENCE},
    {"tutorial", DW_DIALOG_BROWSER, 1, "Tutorial", 1, DW_HELP_TOPIC, dw_set_helpmenu, ITEM_TUTORIAL},
    {"keyboardShortcuts", DW_DIALOG_BROWSER, 1, "Shortcuts", 1, DW_HELP_TOPIC, dw_set_helpmenu, ITEM_SHORTCUTS},
    {"releaseNotes", DW_DIALOG_QUICK, 1, "Release_Notes", 1, DW_HELP_FILE, dw_set_helpmenu, ITEM_RELEASE_NOTES},
    {"onlineDoc", DW_DIALOG_BROWSER, 1, "online", 1, DW_HELP_TOPIC, dw_set_helpmenu, ITEM_ONLINE_DOC},
    {"usingHelp", DW_DIALOG_BROWSER, 0, "_HOMETOPIC", 1, DW_HELP_TOPIC, dw_set_helpmenu, ITEM_USING_HELP},
    {"spare1", DW_DIALOG_BROWSER, 1, "spare1", 0, DW_HELP_TOPIC, dw_set_buttons, BTN_SPARE},
    {"spare2", DW_DIALOG_BROWSER, 1, "spare2", 0, DW_HELP_TOPIC, dw_set_buttons, BTN_SPARE},
    {"spare3", DW_DIALOG_BROWSER, 1, "spare3", 0, DW_HELP_TOPIC, dw_set_buttons, BTN_SPARE},
    {"spare4", DW_DIALOG_BROWSER, 1, "spare4", 0, DW_HELP_TOPIC, dw_set_buttons, BTN_SPARE},
};

// Menu items in order: widget name and the entry (or one of the special items).
enum { ITEM_IS_ON_ITEM = -1, ITEM_IS_SEND_COMMENTS = -2, ITEM_IS_ABOUT = -3 };
struct Item {
    const char *name;
    int entry;
};
// The order is the order in the menu, and the index is what item_activated() receives. The names
// are widget names only; the text shown comes from label_of().
const Item items[DW_ITEM_COUNT] = {
    {"OverView", DW_ENTRY_OVERVIEW},         {"Tasks", DW_ENTRY_TASKS},
    {"Reference", DW_ENTRY_REFERENCE},       {"Tutorial", DW_ENTRY_TUTORIAL},
    {"Keyboard Shortcuts", DW_ENTRY_SHORTCUTS}, {"On Item", ITEM_IS_ON_ITEM},
    {"spare1", DW_ENTRY_SPARE1},             {"spare2", DW_ENTRY_SPARE2},
    {"spare3", DW_ENTRY_SPARE3},             {"Release Notes", DW_ENTRY_RELEASE_NOTES},
    {"Online Documentation", DW_ENTRY_ONLINE_DOC}, {"spare4", DW_ENTRY_SPARE4},
    {"Using Help", DW_ENTRY_USING_HELP},     {"Send Comments", ITEM_IS_SEND_COMMENTS},
    {"About Toolname", ITEM_IS_ABOUT},
};

// Parallel to comment_text_defaults and to the comment_texts field: the same index must mean the
// same text in all three.
const char *const comment_text_names[DW_CT_COUNT] = {
    "commentHeaderText", "windowLabelText", "systemInfoToggleText", "commentSendText", "commentFaxText",
    "sendButtonLabel", "printButtonLabel", "cancelButtonLabel", "helpButtonLabel"};
// Catalogue set and message number for each text the application leaves unset.
const int comment_text_defaults[DW_CT_COUNT][2] = {
    {dw_set_commentbox, COMMENT_HEADER}, {dw_set_commentbox, COMMENT_WINDOW_LABEL},
    {dw_set_commentbox, COMMENT_SYSINFO_TOGGLE}, {dw_set_commentbox, COMMENT_SEND_TEXT},
    {dw_set_commentbox, COMMENT_FAX_TEXT}, {dw_set_buttons, BTN_SEND}, {dw_set_buttons, BTN_PRINT},
    {dw_set_buttons, BTN_CANCEL}, {dw_set_buttons, BTN_HELP}};

#define OFFSET(field) static_cast<Cardinal>(XtOffsetOf(DwHelpCascadeButtonRec, help.field))

// The resource list, made once before the class is first used.
struct ResourceTable {
    std::vector<std::string> names;
    std::vector<XtResource> list;
    ResourceTable()
    {
        // The resource list keeps pointers to the characters of these strings. Growing past 200
        // names would move the strings and leave those pointers dangling, so raise the number
        // before adding that many.
        names.reserve(200);
        auto add = [this](const std::string &name, const char *cls, const char *type, Cardinal size, Cardinal offset,
                          const char *dflt_type, XtPointer dflt) {
            names.push_back(name);
            list.push_back({str(names.back().c_str()), str(cls), str(type), size, offset, str(dflt_type), dflt});
        };
        // An XtRImmediate default carries the value itself in the pointer, not an address.
        auto imm = [](std::intptr_t v) { return reinterpret_cast<XtPointer>(v); };
        for (int e = 0; e < DW_ENTRY_COUNT; ++e) {
            const EntryDefault &d = entry_defaults[e];
            const std::string n = d.name;
            // The entries lie in an array inside the widget record, so entry 2 starts two
            // DwHelpEntryResources after entries[0]. Each field's offset is then added to this
            // base.
            const Cardinal base = OFFSET(entries[0]) + static_cast<Cardinal>(e * sizeof(DwHelpEntryResources));
            // The representation type depends on the entry's default. Xt picks the string
            // converter by that type name, so two entries may read the same kind of resource
            // through different converters.
            add(n + "HelpDialogType", "HelpDialogType", d.dialogType ? "HelpDialogQuick" : "HelpDialogBrowser", 1,
                base + offsetof(DwHelpEntryResources, dialog_type), XtRImmediate, imm(d.dialogType));
            add(n + "NewDialog", "NewDialog", XtRBoolean, sizeof(Boolean), base + offsetof(DwHelpEntryResources, new_dialog),
                XtRImmediate, imm(d.newDialog));
            add(n + "DestroyOnClose", "DestroyOnClose", XtRBoolean, sizeof(Boolean),
                base + offsetof(DwHelpEntryResources, destroy_on_close), XtRImmediate, imm(0));
            // The default is null because the text comes from the message catalogue; initialize()
            // puts it in.
            add(n + "LabelString", XmCXmString, XmRXmString, sizeof(XmString),
                base + offsetof(DwHelpEntryResources, label), XtRImmediate, nullptr);
            add(n + "Topic", "Topic", XtRString, sizeof(String), base + offsetof(DwHelpEntryResources, topic),
                XtRImmediate, const_cast<char *>(d.topic));
            add(n + "Managed", "Managed", XtRBoolean, sizeof(Boolean), base + offsetof(DwHelpEntryResources, managed),
                XtRImmediate, imm(d.managed));
            add(n + "HelpType", "HelpType", d.helpType == DW_HELP_FILE ? "HelpTypeFile" : "HelpTypeTopic", 1,
                base + offsetof(DwHelpEntryResources, help_type), XtRImmediate, imm(d.helpType));
        }
        // Makes "spare1Widget" and "spare1Callback" up to "spare4", each pair stored in the next
        // slot of its array.
        for (int i = 0; i < 4; ++i) {
            const std::string n = "spare" + std::to_string(i + 1);
            add(n + "Widget", "Widget", XtRWidget, sizeof(Widget), OFFSET(spare_widgets[0]) + i * sizeof(Widget),
                XtRImmediate, nullptr);
            add(n + "Callback", XtCCallback, XtRCallback, sizeof(XtCallbackList),
                OFFSET(spare_callbacks[0]) + i * sizeof(XtCallbackList), XtRImmediate, nullptr);
        }
        auto label = [&](const char *name, Cardinal offset) {
            add(name, XmCXmString, XmRXmString, sizeof(XmString), offset, XtRImmediate, nullptr);
        };
        auto flag = [&](const char *name, Cardinal offset, int dflt) {
            add(name, "Managed", XtRBoolean, sizeof(Boolean), offset, XtRImmediate, imm(dflt));
        };
        auto string = [&](const char *name, Cardinal offset, const char *dflt) {
            add(name, XtCString, XtRString, sizeof(String), offset, XtRImmediate, const_cast<char *>(dflt));
        };
        auto integer = [&](const char *name, Cardinal offset, int dflt) {
            add(name, "DialogSize", XtRInt, sizeof(int), offset, XtRImmediate, imm(dflt));
        };
        label("onItemLabelString", OFFSET(on_item_label));
        flag("onItemManaged", OFFSET(on_item_managed), 1);
        label("sendCommentsLabelString", OFFSET(send_comments_label));
        flag("sendCommentsManaged", OFFSET(send_comments_managed), 1);
        label("aboutToolnameLabelString", OFFSET(about_label));
        flag("aboutToolnameManaged", OFFSET(about_managed), 1);
        string("helpTitle", OFFSET(help_title), nullptr);
        string("helpVolume", OFFSET(help_volume), "ixe-help");
        string("onItems", OFFSET(on_items), "");
        integer("smallDialogNumRows", OFFSET(small_rows), 10);
        integer("smallDialogNumColumns", OFFSET(small_columns), 50);
        integer("mediumDialogNumRows", OFFSET(medium_rows), 20);
        integer("mediumDialogNumColumns", OFFSET(medium_columns), 80);
        integer("largeDialogNumRows", OFFSET(large_rows), 30);
        integer("largeDialogNumColumns", OFFSET(large_columns), 100);
        // Counted in items from 1: by default one separator follows the 7th item, "spare1", and
        // the other the 11th, "Online Documentation".
        integer("separator1Position", OFFSET(separator1), 7);
        integer("separator2Position", OFFSET(separator2), 11);
        add("appLinkCallback", XtCCallback, XtRCallback, sizeof(XtCallbackList), OFFSET(app_link_callback),
            XtRImmediate, nullptr);
        add("commentTopic", "CommentTopic", "CommentTopicType", 1, OFFSET(comment_topic), XtRImmediate, imm(0));
        for (int i = 0; i < DW_CT_COUNT; ++i)
            label(comment_text_names[i], OFFSET(comment_texts[0]) + i * sizeof(XmString));
        add("commentMarginWidth", XmCMarginWidth, XmRHorizontalDimension, sizeof(Dimension),
            OFFSET(comment_margin_width), XtRImmediate, imm(10));
        add("commentMarginHeight", XmCMarginHeight, XmRVerticalDimension, sizeof(Dimension),
            OFFSET(comment_margin_height), XtRImmediate, imm(10));
        string("emailAddress", OFFSET(email_address), nullptr);
        string("appName", OFFSET(app_name), nullptr);
        string("appVersion", OFFSET(app_version), nullptr);
        string("commentBoxTitle", OFFSET(comment_box_title), nullptr);
        string("splashTitle", OFFSET(splash_title), nullptr);
        string("splashVersionLabel", OFFSET(splash_version), nullptr);
        string("splashCopyrightLabel", OFFSET(splash_copyright), nullptr);
        string("splashOverviewTopic", OFFSET(splash_overview_topic), "Overview");
        string("aboutToolnameVideoExecString", OFFSET(video_command), "goDemo FBoverview.avx");
        string("splashProdVersionExecString", OFFSET(versions_command), "version -h");
        flag("useSplashProdVersionButton", OFFSET(use_versions_button), 1);
        flag("useSplashOverviewButton", OFFSET(use_overview_button), 1);
        flag("useSplashVideoButton", OFFSET(use_video_button), 0);
    }
};
#undef OFFSET
// Must stay above the class record, which reads the list's address and length while it is
// initialised; objects of one source file are constructed in order. The list must not grow
// afterwards.
ResourceTable resource_table;

// One flag for the process, not for each button; set_values() reads it to tell whether there is a
// help service to update.
bool help_set_up = false;

// Null stays null. Other results are heap copies that destroy() or set_values() releases with
// free.
char *trimmed_copy(const char *s) { return s ? NewStrNoWhite(s) : nullptr; }
std::string text(const char *s) { return s ? s : ""; }

DwHelpDialogSizes sizes_of(const DwHelpCascadeButtonPart &p)
{
    return {p.small_rows, p.small_columns, p.medium_rows, p.medium_columns, p.large_rows, p.large_columns};
}

void warning(int number) { XmeWarning(nullptr, const_cast<char *>(DwCatText(dw_set_helpmenu, number))); }

// Position 0 is accepted and means no separator, as items count from 1. Position 14 is the last
// and puts it before the 15th item.
bool separator_ok(int position) { return position >= 0 && position <= 14; }

void open_request(Widget on, DwHelpMenuRequest &r, int dialogType)
{
    HelpSvcRequest request = r.request();
    HelpSvcGeneralHelpDialog(on, &request, dialogType);
}

// A request kept for a widget's help callback; the kind rides in the callback.
struct KeptRequest {
    DwHelpMenuRequest owned;
    // Made from OWNED, and kept in the same heap object so that both last equally long.
    HelpSvcRequest request;
    int kind;
};

void kept_help(Widget w, XtPointer client, XtPointer)
{
    auto *k = static_cast<KeptRequest *>(client);
    HelpSvcGeneralHelpDialog(w, &k->request, k->kind);
}

// Copies the request field by field, because callers such as attach_context_help() pass one that
// lives on their stack. Each call adds another help callback, so a caller must not register the
// same item twice.
void register_help(Widget widget, HelpSvcRequest *request, int kind)
{
    auto *k = new KeptRequest;
    k->owned.title = text(request->title);
    k->owned.volume = text(request->volume);
    k->owned.topic = text(request->topic);
    k->owned.helpType = request->helpType;
    k->owned.rows = request->rows;
    k->owned.columns = request->columns;
    k->owned.reuseFree = request->reuseFree;
    k->owned.destroyOnClose = request->destroyOnClose;
    k->owned.hiddenButtons = request->hiddenButtons;
    k->request = k->owned.request();
    k->kind = kind;
    XtAddCallback(widget, XmNhelpCallback, kept_help, k);
    // The copy belongs to the target widget and goes with it.
    XtAddCallback(widget, XmNdestroyCallback, [](Widget, XtPointer c, XtPointer) { delete static_cast<KeptRequest *>(c); },
                  k);
}

void parse_on_items(Widget w)
{
    DwHelpCascadeButtonPart &p = part(w);
    // The help volume is handed to the parser too, so it must be up to date before this call.
    // After a warning the items that were returned are still taken, and they replace the whole
    // earlier list.
    DwOnItemsParse parsed = DwParseOnItems(p.on_items, text(p.help_volume));
    if (parsed.warning)
        warning(parsed.warning);
    *p.on_item_list = std::move(parsed.items);
}

// Can run any number of times: it runs once after start-up and again before each on-item help, so
// widgets created in between are found then.
void attach_context_help(Widget w)
{
    DwHelpCascadeButtonPart &p = part(w);
    for (DwOnItem &item : *p.on_item_list) {
        if (item.attached)
            continue;
        // The leading "*" lets the name match at any depth below the shell: "ok" is looked up as
        // "*ok".
        Widget target = XtNameToWidget(p.shell, ("*" + item.name).c_str());
        if (!target) {
            // A missing widget is normal while its dialog has not been built, so it is reported
            // only when this environment variable is set and not empty. The item stays unattached
            // and is tried again next time.
            const char *wanted = std::getenv("ONITEMWARNING");
            if (wanted && *wanted)
                XtWarning((std::string(DwCatText(dw_set_helpmenu, ONITEM_NOT_FOUND)) + "*" + item.name).c_str());
            continue;
        }
        DwHelpMenuRequest r = DwOnItemRequest(item, text(p.help_title), sizes_of(p));
        HelpSvcRequest request = r.request();
        if (item.dialogType == DW_DIALOG_BROWSER)
            RegisterOnItemBrowserHelp(target, &request);
        else
            RegisterOnItemQuickHelp(target, &request);
        // Keeps the next run from adding a second help callback to the same widget.
        item.attached = true;
    }
}

// The help service calls this with the button given to HelpSvcsSetAppLinkFunction, so part() is
// valid here. The application's callbacks get the link text as call data.
void app_link(Widget widget, char *link_text)
{
    XtCallCallbackList(widget, part(widget).app_link_callback, link_text);
}

// Runs when the menu is made and again when the help title or volume changes. A failure only
// warns, and the menu stays usable; the flag records that the set-up has run, whatever its result.
void set_up_help(Widget w)
{
    DwHelpCascadeButtonPart &p = part(w);
    const int r = InitHelpSvcs(p.shell, DwGetRunDirectory(w), p.help_title, p.help_volume, 0);
    switch (r) {
    case 0: break;
    case HELP_INIT_NO_DATABASE: warning(INIT_NO_DATABASE); break;
    case HELP_INIT_NO_PRINT_PROGRAM: warning(INIT_NO_PRINT_PROGRAM); break;
    case HELP_INIT_NOT_A_WIDGET: warning(INIT_NOT_A_SHELL); break;
    default: warning(INIT_FAILED);
    }
    HelpSvcsSetAppLinkFunction(w, app_link);
    help_set_up = true;
}

// The comment box's resources as the Help menu holds them.
std::vector<Arg> comment_box_args(const DwHelpCascadeButtonPart &p)
{
    // Room for the texts plus six more: topic, two margins, mail address, name and version. The
    // list is cut to the number really set before it is returned.
    std::vector<Arg> args(DW_CT_COUNT + 6);
    Cardinal n = 0;
    XtSetArg(args[n], str("commentTopic"), p.comment_topic), ++n;
    for (int i = 0; i < DW_CT_COUNT; ++i)
        XtSetArg(args[n], const_cast<char *>(comment_text_names[i]), p.comment_texts[i]), ++n;
    XtSetArg(args[n], XmNmarginWidth, p.comment_margin_width), ++n;
    XtSetArg(args[n], XmNmarginHeight, p.comment_margin_height), ++n;
    XtSetArg(args[n], str("emailAddress"), p.email_address), ++n;
    // A null name or version is left out, so the comment box keeps its own value for it.
    if (p.app_name)
        XtSetArg(args[n], str("appName"), p.app_name), ++n;
    if (p.app_version)
        XtSetArg(args[n], str("appVersion"), p.app_version), ++n;
    args.resize(n);
    return args;
}

// Whether a resource that the comment box takes changed from O to P.
bool comment_resources_changed(const DwHelpCascadeButtonPart &o, const DwHelpCascadeButtonPart &p)
{
    // Compares pointers, not contents, so it must run before set_values() replaces and frees any
    // of these strings.
    for (int i = 0; i < DW_CT_COUNT; ++i)
        if (p.comment_texts[i] != o.comment_texts[i])
            return true;
    return p.comment_topic != o.comment_topic || p.comment_margin_width != o.comment_margin_width ||
           p.comment_margin_height != o.comment_margin_height || p.email_address != o.email_address ||
           p.app_name != o.app_name || p.app_version != o.app_version || p.comment_box_title != o.comment_box_title;
}

// The box is created at its first use and then kept, so opening it again only manages and raises
// the existing one.
void open_comment_box(Widget w)
{
    DwHelpCascadeButtonPart &p = part(w);
    if (p.comment_box) {
        if (!XtIsManaged(p.comment_box))
            XtManageChild(p.comment_box);
        // A shell that is not realized has no window to raise.
        if (XtIsRealized(p.comment_shell))
            XRaiseWindow(XtDisplay(p.comment_shell), XtWindow(p.comment_shell));
        return;
    }
    // With XmUNMAP, closing the window from its frame only hides it, so comment_shell and
    // comment_box stay valid for the next opening.
    p.comment_shell = XtVaCreatePopupShell("shell", xmDialogShellWidgetClass, p.shell, XmNtitle,
                                           p.comment_box_title, XmNdeleteResponse, XmUNMAP, nullptr);
    std::vector<Arg> args = comment_box_args(p);
    p.comment_box = XtCreateWidget("commentbox", dwCommentBoxWidgetClass, p.comment_shell, args.data(),
                                   static_cast<Cardinal>(args.size()));
    // Managing the child of a dialog shell is what pops the shell up.
    XtManageChild(p.comment_box);
}

// CLIENT is the index into the items table, and the Help button comes from the item's user data,
// because the item's parent is the menu and not the button.
void item_activated(Widget item, XtPointer client, XtPointer call)
{
    Widget w = nullptr;
    XtVaGetValues(item, XmNuserData, &w, nullptr);
    DwHelpCascadeButtonPart &p = part(w);
    const int index = static_cast<int>(reinterpret_cast<std::intptr_t>(client));
    const int entry = items[index].entry;
    if (entry == ITEM_IS_ON_ITEM) {
        // Done first, so that widgets created since the last run have their help callback before
        // the user asks about one of them.
        attach_context_help(w);
        HelpOnItem(item, nullptr, nullptr);
        return;
    }
    if (entry == ITEM_IS_SEND_COMMENTS) {
        open_comment_box(w);
        return;
    }
    if (entry == ITEM_IS_ABOUT) {
        DwPopupSplashSheet(w);
        return;
    }
    const DwHelpEntryResources &e = p.entries[entry];
    // Holds because the spares are the last entries; a new ordinary entry must go before them.
    const bool spare = entry >= DW_ENTRY_SPARE1;
    // Only the spares have a callback list of their own, so an ordinary entry set to
    // application-defined help does nothing.
    if (e.help_type == DW_HELP_APPDEFINED && !spare)
        return;
    DwHelpEntry settings{e.dialog_type, e.new_dialog != 0, e.destroy_on_close != 0, text(e.topic), e.help_type};
    DwHelpAction action = DwHelpEntryAction(settings, text(p.help_volume), entry == DW_ENTRY_USING_HELP, spare,
                                            sizes_of(p));
    if (action.callback) {
        // The spare lists are numbered from 0: "spare3" calls spare_callbacks[2].
        XtCallCallbackList(w, p.spare_callbacks[entry - DW_ENTRY_SPARE1], call);
        return;
    }
    open_request(item, action.request, e.dialog_type);
}

// The returned string still belongs to the widget record; callers must not free it.
XmString label_of(const DwHelpCascadeButtonPart &p, int index)
{
    switch (items[index].entry) {
    case ITEM_IS_ON_ITEM: return p.on_item_label;
    case ITEM_IS_SEND_COMMENTS: return p.send_comments_label;
    case ITEM_IS_ABOUT: return p.about_label;
    default: return p.entries[items[index].entry].label;
    }
}

// Follows the same cases as label_of(); a new special item needs a case in both, or its negative
// number would index the entries array.
Boolean managed_of(const DwHelpCascadeButtonPart &p, int index)
{
    switch (items[index].entry) {
    case ITEM_IS_ON_ITEM: return p.on_item_managed;
    case ITEM_IS_SEND_COMMENTS: return p.send_comments_managed;
    case ITEM_IS_ABOUT: return p.about_managed;
    default: return p.entries[items[index].entry].managed;
    }
}

// Needs p.pulldown to be set. Menu order follows creation order, which is why each separator is
// created right after the item it belongs to.
void create_items(Widget w)
{
    DwHelpCascadeButtonPart &p = part(w);
    for (int i = 0; i < DW_ITEM_COUNT; ++i) {
        p.items[i] = XtVaCreateWidget(items[i].name, xmPushButtonWidgetClass, p.pulldown, XmNuserData, w,
                                      XmNlabelString, label_of(p, i), nullptr);
        XtAddCallback(p.items[i], XmNactivateCallback, item_activated, reinterpret_cast<XtPointer>(std::intptr_t{i}));
        const int position = i + 1;
        // The two separators are tested separately, so equal positions put both after the same
        // item. With the default 7, the first is made when i is 6.
        for (int s = 0; s < 2; ++s) {
            const int wanted = s == 0 ? p.separator1 : p.separator2;
            if (wanted == position && separator_ok(wanted))
                p.separators[s] = XtVaCreateManagedWidget("sep", xmSeparatorGadgetClass, p.pulldown, nullptr);
        }
    }
    // Unmanaged items exist too, so set_values() can show them later without rebuilding the menu.
    for (int i = 0; i < DW_ITEM_COUNT; ++i)
        if (managed_of(p, i))
            XtManageChild(p.items[i]);
}

void destroy_items(Widget w)
{
    DwHelpCascadeButtonPart &p = part(w);
    for (Widget &item : p.items) {
        if (item)
            XtDestroyWidget(item);
        // Null pointers tell set_values() that there is no item to update, and let create_items()
        // fill the slots again.
        item = nullptr;
    }
    for (Widget &sep : p.separators) {
        if (sep)
            XtDestroyWidget(sep);
        sep = nullptr;
    }
}

// Timer callback for a button without a submenu. It runs from the event loop, after the button's
// creation has finished.
void make_menu(XtPointer client, XtIntervalId *)
{
    Widget w = static_cast<Widget>(client);
    DwHelpCascadeButtonPart &p = part(w);
    // The timer has fired and its id is no longer valid; 0 keeps destroy() from removing it.
    p.menu_timer = 0;
    p.pulldown = XmCreatePulldownMenu(XtParent(w), str("pulldown"), nullptr, 0);
    XtVaSetValues(w, XmNsubMenuId, p.pulldown, nullptr);
    create_items(w);
    set_up_help(w);
}

// The handler in force before the first Help button silenced warnings; null while nothing is
// silenced.
XtErrorHandler saved_warning_handler = nullptr;
void silent(String) {}

void put_back_warnings(Widget w)
{
    if (saved_warning_handler)
        XtAppSetWarningHandler(XtWidgetToApplicationContext(w), saved_warning_handler);
    // Cleared so that a second call does nothing and the next button can save the handler in force
    // by then.
    saved_warning_handler = nullptr;
}

// The order matters: the handler goes back first, so that warnings about the on-item list are
// seen, and the list is parsed before it is attached.
void restore_warnings(XtPointer client, XtIntervalId *)
{
    Widget w = static_cast<Widget>(client);
    part(w).restore_timer = 0;
    put_back_warnings(w);
    parse_on_items(w);
    attach_context_help(w);
}

// Xt runs this once, before the first button's resources are fetched, so the converters for the
// table's own types exist when they are needed.
void class_initialize()
{
    libDwWidgetsInit();
    RegisterCommentTopicType();
    DwRegisterHelpConverters();
}

// Xt has filled the record with pointers the widget does not own. Each string and label is
// replaced by a copy here, because destroy() frees them all.
void initialize(Widget, Widget w, ArgList, Cardinal *)
{
    DwHelpCascadeButtonPart &p = part(w);
    Widget parent = XtParent(w);
    unsigned char type = 0;
    // Only a RowColumn has this resource. With another parent, TYPE stays 0 and the test below
    // warns; creation goes on either way.
    if (XmIsRowColumn(parent))
        XtVaGetValues(parent, XmNrowColumnType, &type, nullptr);
    if (!XmIsRowColumn(parent) || type != XmMENU_BAR)
        warning(WRONG_PARENT);
    for (int e = 0; e < DW_ENTRY_COUNT; ++e) {
        DwHelpEntryResources &r = p.entries[e];
        r.topic = trimmed_copy(r.topic);
        r.label = r.label ? XmStringCopy(r.label)
                          : xm(DwCatText(entry_defaults[e].labelSet, entry_defaults[e].labelNumber));
    }
    auto label = [](XmString &s, int number) { s = s ? XmStringCopy(s) : xm(DwCatText(dw_set_helpmenu, number)); };
    label(p.on_item_label, ITEM_ON_ITEM);
    label(p.send_comments_label, ITEM_SEND_COMMENTS);
    label(p.about_label, ITEM_ABOUT);
    for (int i = 0; i < DW_CT_COUNT; ++i)
        p.comment_texts[i] = p.comment_texts[i] ? XmStringCopy(p.comment_texts[i])
                                                : xm(DwCatText(comment_text_defaults[i][0], comment_text_defaults[i][1]));
    // A title must not be empty: null, or text that is blank after trimming, is replaced by the
    // catalogue's. Freeing T is harmless when it is null.
    auto title = [](String &s, int set, int number) {
        char *t = trimmed_copy(s);
        s = t && *t ? t : (std::free(t), NewStrNoWhite(DwCatText(set, number)));
    };
    title(p.help_title, dw_set_commentbox, TOPIC_FORGEBAY);
    title(p.comment_box_title, dw_set_commentbox, TOPIC_FORGEBAY);
    title(p.splash_title, dw_set_helpmenu, SPLASH_TITLE);
    // These may stay null, unlike the titles above.
    for (String *s : {&p.help_volume, &p.on_items, &p.email_address, &p.app_name, &p.app_version, &p.splash_version,
                      &p.splash_copyright, &p.splash_overview_topic, &p.video_command, &p.versions_command})
        *s = trimmed_copy(*s);
    p.shell = GetParentDialog(w);
    p.pulldown = nullptr;
    p.restore_timer = p.menu_timer = 0;
    for (Widget &item : p.items)
        item = nullptr;
    p.separators[0] = p.separators[1] = nullptr;
    p.comment_shell = p.comment_box = p.splash = nullptr;
    // Starts empty, so code that walks the list works before the timer has parsed it; destroy()
    // deletes it.
    p.on_item_list = new std::vector<DwOnItem>;
    for (int s : {p.separator1, p.separator2})
        if (!separator_ok(s))
            warning(SEPARATOR_POSITION);

    XtAppContext app = XtWidgetToApplicationContext(w);
    XtErrorHandler previous = XtAppSetWarningHandler(app, silent);
    // For the second button PREVIOUS is silent() itself; saving it would lose the real handler and
    // leave warnings off.
    if (!saved_warning_handler)  // a second Help menu made meanwhile keeps the first one's
        saved_warning_handler = previous;
    // Warnings stay off for about 100 ms, until the event loop runs the callback.
    p.restore_timer = XtAppAddTimeOut(app, 100, restore_warnings, w);
    Widget submenu = nullptr;
    XtVaGetValues(w, XmNsubMenuId, &submenu, nullptr);
    // A submenu from the application gets the items at once. Otherwise a timer of 0 ms makes the
    // menu on the next pass of the event loop.
    if (submenu) {
        p.pulldown = submenu;
        create_items(w);
    } else {
        p.menu_timer = XtAppAddTimeOut(app, 0, make_menu, w);
    }
    // Tells the menu bar which button is Help; Motif places that one at the far end of the bar.
    if (XmIsRowColumn(parent))
        XtVaSetValues(parent, XmNmenuHelpWidget, w, nullptr);
    if (XmStringEmpty(reinterpret_cast<DwHelpCascadeButtonWidget>(w)->label._label)) {
        XmString help = xm(DwCatText(dw_set_buttons, BTN_HELP));
        XtVaSetValues(w, XmNlabelString, help, nullptr);
        // The label keeps its own copy, so this one can go.
        XmStringFree(help);
    }
}

void destroy(Widget w)
{
    DwHelpCascadeButtonPart &p = part(w);
    // A button destroyed before its start-up timers ran: they must not reach it.
    if (p.restore_timer) {
        // The callback will not come any more, so its work on the warning handler is done here;
        // otherwise warnings would stay off.
        XtRemoveTimeOut(p.restore_timer);
        put_back_warnings(w);
    }
    if (p.menu_timer)
        XtRemoveTimeOut(p.menu_timer);
    // From here on it releases what initialize() or set_values() copied. A string resource added
    // to one of those needs its counterpart here.
    for (DwHelpEntryResources &r : p.entries) {
        std::free(r.topic);
        XmStringFree(r.label);
    }
    for (XmString s : {p.on_item_label, p.send_comments_label, p.about_label})
        XmStringFree(s);
    for (XmString s : p.comment_texts)
        XmStringFree(s);
    for (String s : {p.help_title, p.comment_box_title, p.splash_title, p.help_volume, p.on_items, p.email_address,
                     p.app_name, p.app_version, p.splash_version, p.splash_copyright, p.splash_overview_topic,
                     p.video_command, p.versions_command})
        std::free(s);
    delete p.on_item_list;
}

// OLD is a copy of the record from before the change, so a differing pointer means the application
// set that resource. For each one the new value is copied and the old copy freed, which keeps the
// widget the owner of all its strings.
Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    DwHelpCascadeButtonPart &o = part(old);
    DwHelpCascadeButtonPart &p = part(w);
    // Both tests must come before the copying below, which frees the old strings and changes the
    // pointers.
    const bool comment_changed = comment_resources_changed(o, p);
    const bool help_context_changed = p.help_title != o.help_title || p.help_volume != o.help_volume;
    // Entry topics and labels set after creation are copied too.
    for (int e = 0; e < DW_ENTRY_COUNT; ++e) {
        DwHelpEntryResources &r = p.entries[e];
        const DwHelpEntryResources &was = o.entries[e];
        if (r.topic != was.topic) {
            r.topic = trimmed_copy(r.topic);
            std::free(was.topic);
        }
        if (r.label != was.label) {
            // A label set to null goes back to the catalogue's default text.
            r.label = r.label ? XmStringCopy(r.label)
                              : xm(DwCatText(entry_defaults[e].labelSet, entry_defaults[e].labelNumber));
            XmStringFree(was.label);
        }
    }
    for (XmString DwHelpCascadeButtonPart::*m : {&DwHelpCascadeButtonPart::on_item_label,
                                               &DwHelpCascadeButtonPart::send_comments_label,
                                               &DwHelpCascadeButtonPart::about_label}) {
        if (p.*m != o.*m) {
            // Here null means keep: the old label is copied before it is freed.
            p.*m = p.*m ? XmStringCopy(p.*m) : XmStringCopy(o.*m);
            XmStringFree(o.*m);
        }
    }
    for (int i = 0; i < DW_ITEM_COUNT; ++i) {
        if (!p.items[i])
            continue;
        // Pointers are compared again: an unchanged label kept its pointer, so only items with a
        // new one are updated.
        if (label_of(p, i) != label_of(o, i))
            XtVaSetValues(p.items[i], XmNlabelString, label_of(p, i), nullptr);
        if (managed_of(p, i) != managed_of(o, i))
            managed_of(p, i) ? XtManageChild(p.items[i]) : XtUnmanageChild(p.items[i]);
    }
    // Texts set after creation are copied as those given at creation are; the old copies go.
    for (int i = 0; i < DW_CT_COUNT; ++i) {
        if (p.comment_texts[i] != o.comment_texts[i]) {
            p.comment_texts[i] = p.comment_texts[i] ? XmStringCopy(p.comment_texts[i])
                                                    : xm(DwCatText(comment_text_defaults[i][0], comment_text_defaults[i][1]));
            XmStringFree(o.comment_texts[i]);
        }
    }
    // Every string the widget frees at its end is its own copy.
    for (String DwHelpCascadeButtonPart::*m :
         {&DwHelpCascadeButtonPart::help_title, &DwHelpCascadeButtonPart::comment_box_title,
          &DwHelpCascadeButtonPart::splash_title, &DwHelpCascadeButtonPart::help_volume,
          &DwHelpCascadeButtonPart::email_address, &DwHelpCascadeButtonPart::app_name,
          &DwHelpCascadeButtonPart::app_version, &DwHelpCascadeButtonPart::splash_version,
          &DwHelpCascadeButtonPart::splash_copyright, &DwHelpCascadeButtonPart::splash_overview_topic,
          &DwHelpCascadeButtonPart::video_command, &DwHelpCascadeButtonPart::versions_command}) {
        if (p.*m != o.*m) {
            p.*m = trimmed_copy(p.*m);
            std::free(o.*m);
        }
    }
    // Handled apart from the loop above, because a new list must also be parsed. It comes after
    // the loop so that the parser gets the copied help volume.
    if (p.on_items != o.on_items) {
        p.on_items = trimmed_copy(p.on_items);
        std::free(o.on_items);
        parse_on_items(w);
    }
    if (p.separator1 != o.separator1 || p.separator2 != o.separator2) {
        for (int s : {p.separator1, p.separator2})
            if (!separator_ok(s))
                warning(SEPARATOR_CHANGED);
        // A separator's place is fixed by creation order, so moving one means building all the
        // items again. Before the menu exists there is nothing to rebuild; create_items() will
        // read the new positions.
        if (help_set_up && p.pulldown) {
            destroy_items(w);
            create_items(w);
        }
    }
    // Without a box nothing is lost: open_comment_box() reads the current resources when it
    // creates one. The title belongs to the shell, so it is set separately.
    if (comment_changed && p.comment_box) {
        std::vector<Arg> args = comment_box_args(p);
        XtSetValues(p.comment_box, args.data(), static_cast<Cardinal>(args.size()));
        XtVaSetValues(p.comment_shell, XmNtitle, p.comment_box_title, nullptr);
    }
    if (help_context_changed && help_set_up)
        set_up_help(w);
    // This class asks for no redraw of its own; the superclasses answer for their resources.
    return False;
}
}

// Filled by position, in the field order of Xt's and Motif's class parts, so a value must not be
// moved or left out. The class extends XmCascadeButton and adds the resource list and the
// initialize, destroy and set_values methods; drawing, resizing and translations are inherited.
DwHelpCascadeButtonClassRec dwHelpCascadeButtonClassRec = {
    {
        reinterpret_cast<WidgetClass>(&xmCascadeButtonClassRec),
        str("DwHelpCascadeButton"),
        sizeof(DwHelpCascadeButtonRec),
        class_initialize,
        nullptr,
        False,
        initialize,
        nullptr,
        XtInheritRealize,
        nullptr,
        0,
        resource_table.list.data(),
        static_cast<Cardinal>(resource_table.list.size()),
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
        nullptr,
        XtInheritAcceptFocus,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        XtInheritQueryGeometry,
        XtInheritDisplayAccelerator,
        nullptr,
    },
    {XmInheritBorderHighlight, XmInheritBorderUnhighlight, XtInheritTranslations, XmInheritArmAndActivate, nullptr, 0,
     nullptr},
    {XmInheritSetOverrideCallback, XmInheritMenuProc, XtInheritTranslations, nullptr},
    {nullptr},
    {nullptr},
};

// The public handle that applications pass to XtCreateWidget.
WidgetClass dwHelpCascadeButtonWidgetClass = reinterpret_cast<WidgetClass>(&dwHelpCascadeButtonClassRec);

// The two functions differ only in the kind kept with the request, which decides the dialog opened
// later.
void RegisterOnItemBrowserHelp(Widget widget, HelpSvcRequest *request) { register_help(widget, request, HELP_KIND_BROWSER); }
void RegisterOnItemQuickHelp(Widget widget, HelpSvcRequest *request) { register_help(widget, request, HELP_KIND_QUICK); }

void DwPopupSplashSheet(Widget w)
{
    // Other widgets are turned away here, since part() would read foreign memory as a Help
    // button's record.
    if (!XtIsSubclass(w, dwHelpCascadeButtonWidgetClass))
        return;
    DwHelpCascadeButtonPart &p = part(w);
    if (p.splash) {
        // The sheet's parent is its shell, and that is the window to raise.
        XRaiseWindow(XtDisplay(p.splash), XtWindow(XtParent(p.splash)));
        return;
    }
    p.splash = DwCreateSplashSheet(p.shell, p.use_versions_button, p.use_overview_button, p.use_video_button,
                                   p.splash_version, p.splash_copyright, p.splash_title, p.video_command,
                                   p.splash_overview_topic, p.versions_command);
    // When no sheet was made, p.splash stays null and the next call tries again.
    if (p.splash)
        XtAddCallback(p.splash, XmNdestroyCallback, [](Widget, XtPointer c, XtPointer) {
            // Forgets the sheet once it is destroyed, so the next call creates a new one instead
            // of raising a dead window.
            part(static_cast<Widget>(c)).splash = nullptr;
        }, w);
}
