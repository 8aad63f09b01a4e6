/*
 * Turns help requests into dialogs of a help library that is opened at run time. The convenience
 * calls fill a HelpSvcRequest and end in HelpSvcGeneralHelpDialog, which finds the context of the
 * widget's top-level shell, loads the library, resolves topic, volume and title, and then reuses a
 * cached dialog or creates one. Contexts live in one process-wide list, and each owns the records
 * of its cached dialogs. The close callback of a dialog updates that cache, and its hyperlink
 * callback starts new requests.
 */
#include "DwHelp.h"

#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/XmP.h>
#include <X11/cursorfont.h>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <dlfcn.h>

#include "DwCat.h"

namespace {
// Tried in this order. The bare name comes first, so the dynamic loader's own search path wins
// over the fixed locations.
const char *const library_names[] = {
    "libDtHelp.so.1",
    "/usr/dt/lib/libDtHelp.so.1",
    "/opt/KTRXdt/lib/libDtHelp.so.1",
    "/opt/KTRXqdev/dt/lib/libDtHelp.so.1",
};
const char *const library_below_run_dir = "/../../dt/lib/libDtHelp.so.1";

// Resources of the help dialogs.
String const res_help_type = const_cast<String>("helpType");
String const res_location_id = const_cast<String>("locationId");
String const res_man_page = const_cast<String>("manPage");
String const res_help_file = const_cast<String>("helpFile");
String const res_help_volume = const_cast<String>("helpVolume");
String const res_rows = const_cast<String>("rows");
String const res_columns = const_cast<String>("columns");
String const res_title = const_cast<String>("title");
String const res_hyperlink_callback = const_cast<String>("hyperLinkCallback");
String const res_close_callback = const_cast<String>("closeCallback");

enum { HYPER_TOPIC = 1, HYPER_MAN_PAGE = 4, HYPER_APP_DEFINED = 5, HYPER_TEXT_FILE = 8 };

HelpSvcLibrary loaded_library;
bool library_loaded = false;
const HelpSvcLibrary *library_override = nullptr;

// A std::list keeps its elements in place when others are added or erased. Close_data and callers
// hold HelpSvcInfo pointers, so a container that moves its elements would leave them dangling.
std::list<HelpSvcInfo> &contexts()
{
    static std::list<HelpSvcInfo> list;
    return list;
}

HelpSvcAppLinkFunction app_link_function = nullptr;
Widget app_link_widget = nullptr;
// Uses the numbering of SetContextDialogType, 1 for browser and 2 for quick, which differs from
// the HELP_KIND values 0 and 1.
int context_dialog_kind = 2;

// A table set by HelpSvcUseLibrary wins even after the real library is loaded; setting null brings
// the loaded one back into use.
const HelpSvcLibrary *library() { return library_override ? library_override : library_loaded ? &loaded_library : nullptr; }

// The message box sits in a dialog shell of its own, so destroying the parent removes both.
void no_help_closed(Widget w, XtPointer, XtPointer) { XtDestroyWidget(XtParent(w)); }

void show_no_help(Widget widget)
{
    XmString message = XmStringCreateLocalized(const_cast<char *>(DwCatText(dw_set_helpmenu, NO_HELP_MESSAGE)));
    XmString title = XmStringCreateLocalized(const_cast<char *>(DwCatText(dw_set_helpmenu, NO_HELP_TITLE)));
    XmString close = XmStringCreateLocalized(const_cast<char *>(DwCatText(dw_set_buttons, BTN_CLOSE)));
    // The five slots are all used; another resource needs a larger array.
    Arg args[5];
    Cardinal n = 0;
    XtSetArg(args[n], XmNmessageString, message); ++n;
    XtSetArg(args[n], XmNdialogTitle, title); ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL); ++n;
    XtSetArg(args[n], XmNokLabelString, close); ++n;
    XtSetArg(args[n], XmNdeleteResponse, XmDESTROY); ++n;
    Widget dialog = XmCreateInformationDialog(widget, const_cast<char *>("no help"), args, n);
    // The dialog keeps its own copies of compound strings, so these can go as soon as it exists.
    XmStringFree(message);
    XmStringFree(title);
    XmStringFree(close);
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
    // Closed dialogs do not pile up: the next request makes a new one.
    XtAddCallback(dialog, XmNokCallback, no_help_closed, nullptr);
    XtManageChild(dialog);
}

// Loads the help library unless it is loaded; false (after the "no help" dialog when no
// library file is found) when it is not usable.
bool load_library(Widget widget, const HelpSvcInfo &info)
{
    if (library())
        return true;
    void *handle = nullptr;
    for (const char *name : library_names)
        if ((handle = ::dlopen(name, RTLD_LAZY)) != nullptr)
            break;
    // The path relative to the run directory is the last resort, and is tried only when
    // InitHelpSvcs supplied a run directory.
    if (!handle && !info.runDir.empty())
        handle = ::dlopen((info.runDir + library_below_run_dir).c_str(), RTLD_LAZY);
    if (!handle) {
        show_no_help(widget);
        return false;
    }
    HelpSvcLibrary l{};
    l.createHelpDialog = reinterpret_cast<decltype(l.createHelpDialog)>(::dlsym(handle, "DtCreateHelpDialog"));
    l.createHelpQuickDialog =
        reinterpret_cast<decltype(l.createHelpQuickDialog)>(::dlsym(handle, "DtCreateHelpQuickDialog"));
    l.helpQuickDialogGetChild =
        reinterpret_cast<decltype(l.helpQuickDialogGetChild)>(::dlsym(handle, "DtHelpQuickDialogGetChild"));
    l.helpReturnSelectedWidgetId =
        reinterpret_cast<decltype(l.helpReturnSelectedWidgetId)>(::dlsym(handle, "DtHelpReturnSelectedWidgetId"));
    // All four entry points are required. The table is published only after this check, so
    // library() does not hand out a loaded table with null functions.
    if (!l.createHelpDialog || !l.createHelpQuickDialog || !l.helpQuickDialogGetChild || !l.helpReturnSelectedWidgetId)
        return false;
    loaded_library = l;
    library_loaded = true;
    return true;
}

HelpSvcInfo *find_context(Widget shell)
{
    for (HelpSvcInfo &info : contexts())
        if (info.shell == shell)
            return &info;
    return nullptr;
}

bool non_empty(const char *s) { return s && *s; }

// Client data of one dialog's close callback. It is allocated when the dialog is created and freed
// by the dialog's destroy callback; info and entry are borrowed from the context list and the
// cache.
struct Close_data {
    HelpSvcInfo *info;
    HelpSvcCachedDialog *entry;
    bool destroy;
};

void close_callback(Widget w, XtPointer client, XtPointer)
{
    auto *data = static_cast<Close_data *>(client);
    XtUnmanageChild(w);
    // A kept dialog is merely hidden. Clearing showing makes it available again to requests with
    // reuseFree set.
    if (!data->destroy) {
        data->entry->showing = false;
        return;
    }
    XtDestroyWidget(w);
    // Xt puts off the actual destruction until the running callback has returned, so data is still
    // valid while the cache entry is removed.
    auto &list = data->info->cached;
    list.remove_if([&](const std::unique_ptr<HelpSvcCachedDialog> &e) { return e.get() == data->entry; });
}

void free_close_data(Widget, XtPointer client, XtPointer) { delete static_cast<Close_data *>(client); }

void hyperlink_callback(Widget w, XtPointer, XtPointer call)
{
    auto *link = static_cast<HelpSvcHyperLink *>(call);
    switch (link->hyperType) {
    case HYPER_TOPIC: {
        HelpSvcRequest r{};
        r.volume = link->helpVolume;
        r.topic = link->locationId;
        r.helpType = HELP_TYPE_TOPIC;
        // The dialog holding the link is itself showing, so reuseFree makes the linked topic open
        // in another dialog and leaves the current one as it is.
        r.reuseFree = 1;
        HelpSvcGeneralHelpDialog(w, &r, HELP_KIND_BROWSER);
        break;
    }
    case HYPER_MAN_PAGE:
        HelpOnMan(w, link->link_text, 0);
        break;
    case HYPER_APP_DEFINED:
        // The application gets the widget it registered, not the help dialog the link was in.
        if (app_link_function)
            app_link_function(app_link_widget, link->link_text);
        break;
    case HYPER_TEXT_FILE:
        HelpOnText(w, link->link_text, 0);
        break;
    default:
        break;
    }
}

// Leaves volume null and reuseFree 0: the window's default volume applies, and a matching dialog
// is reused even while it is showing. The strings need to live only for the call, because
// resolving copies them.
Widget quick_request(Widget widget, const char *title, const char *topic, int type, int rows, int columns,
                     int hidden)
{
    HelpSvcRequest r{};
    r.title = const_cast<char *>(title);
    r.topic = const_cast<char *>(topic);
    r.helpType = type;
    r.rows = rows;
    r.columns = columns;
    r.hiddenButtons = hidden;
    return HelpSvcGeneralHelpDialog(widget, &r, HELP_KIND_QUICK);
}
}

void HelpSvcUseLibrary(const HelpSvcLibrary *library) { library_override = library; }

// Climbs to the nearest top-level shell, or to the root of the widget tree when there is none.
// Transient dialog shells are not of that class, so a widget inside a dialog leads on to the shell
// above it and shares that shell's help context.
Widget GetParentDialog(Widget widget)
{
    Widget w = widget;
    while (w && !XtIsTopLevelShell(w) && XtParent(w))
        w = XtParent(w);
    return w;
}

// A second call for the same shell replaces title and volume in the existing context and keeps its
// cached dialogs. The context is in place even when the returned code reports a problem from
// InitGlasshall.
int InitHelpSvcs(Widget widget, const char *run_dir, const char *title, const char *volume, int)
{
    if (!widget || !XtIsObject(widget))
        return HELP_INIT_NOT_A_WIDGET;
    Widget shell = GetParentDialog(widget);
    HelpSvcInfo *info = find_context(shell);
    if (!info) {
        contexts().emplace_back();
        info = &contexts().back();
        info->shell = shell;
    }
    info->title = title ? title : "";
    info->volume = volume ? volume : "";
    // An empty run directory leaves an earlier one in force. The slash is added here so that
    // HelpSvcResolveRequest can append a file name directly.
    if (non_empty(run_dir)) {
        info->runDir = run_dir;
        info->helpFileDir = info->runDir + "/";
    }
    return InitGlasshall(shell, run_dir);
}

// Returns null only for a null widget. A shell without a context gets one with placeholder texts,
// which a later InitHelpSvcs on that shell overwrites.
HelpSvcInfo *HelpSvcGetHelpInfo(Widget widget)
{
    if (!widget)
        return nullptr;
    Widget shell = GetParentDialog(widget);
    if (HelpSvcInfo *info = find_context(shell))
        return info;
    InitHelpSvcs(shell, "", "UNITIALIZED HELP", "NO_HELPVOLUME_FOUND", 0);
    return find_context(shell);
}

// Widgets go first, while the entries that name them still exist; clearing the list then frees the
// entries.
void HelpSvcCleanUpCachedWindows(HelpSvcCachedList &list)
{
    for (auto &entry : list)
        if (entry->dialog)
            XtDestroyWidget(entry->dialog);
    list.clear();
}

// Compares with the stored shell directly, so the caller must pass the top-level shell itself, not
// a widget inside it. An unknown shell is ignored.
void ExitHelpSvcs(Widget shell)
{
    auto &list = contexts();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->shell == shell) {
            HelpSvcCleanUpCachedWindows(it->cached);
            list.erase(it);
            return;
        }
    }
}

// Null parts count as empty. The result is allocated by Xt, and the caller releases it with
// XtFree.
char *HelpSvcSetHelpTitle(const char *a, const char *b, const char *c)
{
    std::string s = std::string(a ? a : "") + (b ? b : "") + (c ? c : "");
    return XtNewString(s.c_str());
}

void HelpSvcsSetAppLinkFunction(Widget widget, HelpSvcAppLinkFunction function)
{
    app_link_widget = widget;
    app_link_function = function;
}

// Touches no widgets. On an error only status is meaningful, and topicResource stays null, so
// callers must test status first.
HelpSvcResolved HelpSvcResolveRequest(const HelpSvcRequest &r, const HelpSvcInfo &info)
{
    HelpSvcResolved out;
    const std::string topic = r.topic ? r.topic : "";
    switch (r.helpType) {
    case HELP_TYPE_TOPIC:
        // Only topic requests are refused for an empty topic; man page and file requests pass it
        // on.
        if (topic.empty()) {
            out.status = EMPTY_TOPIC;
            return out;
        }
        out.topicResource = res_location_id;
        out.topic = topic;
        break;
    case HELP_TYPE_MAN_PAGE:
        out.topicResource = res_man_page;
        out.topic = topic;
        break;
    case HELP_TYPE_FILE:
        out.topicResource = res_help_file;
        // Relative names are taken from the run directory: with helpFileDir "/app/run/",
        // "notes.txt" becomes "/app/run/notes.txt", while "/tmp/notes.txt" stays as it is.
        out.topic = topic.empty() || topic[0] == '/' || info.helpFileDir.empty() ? topic : info.helpFileDir + topic;
        break;
    default:
        out.status = INVALID_HELP_TYPE;
        return out;
    }
    out.volume = non_empty(r.volume) ? r.volume : info.volume;
    out.title = non_empty(r.title) ? std::string(r.title)
                                   : info.title + ": " + DwCatText(dw_set_buttons, BTN_HELP);
    return out;
}

// The topic is not compared, because a reused dialog is simply given the new one. Kind must be
// equal, so kinds 1 and 2 get separate entries although both are quick dialogs.
HelpSvcCachedDialog *HelpSvcFindCachedDialog(HelpSvcCachedList &list, const HelpSvcResolved &resolved,
                                             const HelpSvcRequest &r, int kind)
{
    for (auto &e : list) {
        if (r.reuseFree && e->showing)
            continue;
        if (e->volume == resolved.volume && e->title == resolved.title && e->helpType == r.helpType &&
            e->kind == kind && e->columns == r.columns && e->rows == r.rows)
            return e.get();
    }
    return nullptr;
}

Widget HelpSvcGeneralHelpDialog(Widget widget, HelpSvcRequest *r, int kind)
{
    libDwWidgetsInit();
    HelpSvcInfo *info = HelpSvcGetHelpInfo(widget);
    // The order matters: load_library is handed *info, so the null test has to come before it.
    if (!info || !r || !load_library(widget, *info))
        return nullptr;
    const HelpSvcResolved res = HelpSvcResolveRequest(*r, *info);
    if (res.status) {
        XmeWarning(widget, const_cast<char *>(DwCatText(dw_set_helpsvc, res.status)));
        return nullptr;
    }
    const HelpSvcLibrary &lib = *library();
    // Turned on only after the checks that return early. From here on each way out has to turn the
    // hourglass off again.
    TurnOnHourGlass(widget);
    HelpSvcCachedDialog *entry = HelpSvcFindCachedDialog(info->cached, res, *r, kind);
    // The entry is filled with exactly the fields HelpSvcFindCachedDialog compares, so an equal
    // request finds it later. Its dialog is still null, which selects the creation branch below.
    if (!entry) {
        auto e = std::make_unique<HelpSvcCachedDialog>();
        e->kind = kind;
        e->volume = res.volume;
        e->title = res.title;
        e->helpType = r->helpType;
        e->columns = r->columns;
        e->rows = r->rows;
        entry = e.get();
        info->cached.push_back(std::move(e));
    }
    entry->showing = true;

    Arg args[8];
    // At most six of the eight slots are used: type, topic, rows, columns, volume and, on
    // creation, title.
    Cardinal n = 0;
    XtSetArg(args[n], res_help_type, r->helpType); ++n;
    XtSetArg(args[n], res.topicResource, res.topic.c_str()); ++n;
    if (r->rows && r->columns) {
        XtSetArg(args[n], res_rows, r->rows); ++n;
        XtSetArg(args[n], res_columns, r->columns); ++n;
    }
    XtSetArg(args[n], res_help_volume, res.volume.c_str()); ++n;
    // Managing an already managed dialog has no effect, so a reused one is brought to the front by
    // raising its shell. The title is set on that shell as well.
    if (entry->dialog) {
        XtSetValues(entry->dialog, args, n);
        Widget shell = XtParent(entry->dialog);
        XtVaSetValues(shell, XmNtitle, res.title.c_str(), nullptr);
        if (XtIsRealized(shell))
            XMapRaised(XtDisplay(shell), XtWindow(shell));
    } else {
        XtSetArg(args[n], res_title, res.title.c_str()); ++n;
        const bool browser = kind == HELP_KIND_BROWSER;
        entry->dialog = browser ? lib.createHelpDialog(info->shell, const_cast<char *>("helpWidget"), args, n)
                                : lib.createHelpQuickDialog(info->shell, const_cast<char *>("helptextWidget"), args, n);
        // Without this removal the cache would keep an entry that is marked as showing but has no
        // dialog.
        if (!entry->dialog) {
            info->cached.remove_if([&](const std::unique_ptr<HelpSvcCachedDialog> &e) { return e.get() == entry; });
            TurnOffHourGlass(widget);
            return nullptr;
        }
        XtAddCallback(entry->dialog, res_hyperlink_callback, hyperlink_callback, nullptr);
        // Whether closing destroys the dialog is settled here, at creation; a later request that
        // reuses the dialog does not change it.
        auto *close = new Close_data{info, entry, r->destroyOnClose == 1};
        XtAddCallback(entry->dialog, res_close_callback, close_callback, close);
        XtAddCallback(entry->dialog, XmNdestroyCallback, free_close_data, close);
    }
    // hiddenButtons is not part of the cache match, so a reused dialog may still have the buttons
    // of an earlier request. That is why buttons are managed again as well as unmanaged.
    if (kind != HELP_KIND_BROWSER) {
        const std::pair<unsigned char, int> buttons[] = {
            {HELP_QUICK_CLOSE, HELP_HIDE_CLOSE}, {HELP_QUICK_PRINT, HELP_HIDE_PRINT},
            {HELP_QUICK_BACK, HELP_HIDE_BACK}, {HELP_QUICK_HELP, HELP_HIDE_HELP}};
        for (const auto &[child, bit] : buttons) {
            if (Widget b = lib.helpQuickDialogGetChild(entry->dialog, child)) {
                if (r->hiddenButtons & bit)
                    XtUnmanageChild(b);
                else
                    XtManageChild(b);
            }
        }
    }
    XtManageChild(entry->dialog);
    TurnOffHourGlass(widget);
    return entry->dialog;
}

Widget GeneralHelpOnTopic(Widget widget, HelpSvcRequest *r) { return HelpSvcGeneralHelpDialog(widget, r, HELP_KIND_BROWSER); }

Widget GeneralQuickHelpOnTopic(Widget widget, HelpSvcRequest *r) { return HelpSvcGeneralHelpDialog(widget, r, HELP_KIND_QUICK); }

// Rows and columns stay 0, so no size is passed to the dialog.
Widget HelpOnTopic(Widget widget, const char *topic, int)
{
    HelpSvcRequest r{};
    r.topic = const_cast<char *>(topic);
    r.helpType = HELP_TYPE_TOPIC;
    return GeneralHelpOnTopic(widget, &r);
}

Widget HelpOnHelp(Widget widget)
{
    HelpSvcRequest r{};
    r.title = const_cast<char *>("Help On Help");
    r.topic = const_cast<char *>("_HOMETOPIC");
    r.volume = const_cast<char *>("Help4Help");
    r.helpType = HELP_TYPE_TOPIC;
    return GeneralHelpOnTopic(widget, &r);
}

// The name doubles as the title, and titles are part of the cache match, so two different pages
// get two dialogs while the same page reuses its own.
Widget HelpOnMan(Widget widget, const char *name, int)
{
    return quick_request(widget, name, name, HELP_TYPE_MAN_PAGE, 20, 80, HELP_HIDE_HELP);
}

// The null title becomes the window's default one, so a second file is shown in the dialog of the
// first.
Widget HelpOnText(Widget widget, const char *file, int)
{
    return quick_request(widget, nullptr, file, HELP_TYPE_FILE, 20, 80, HELP_HIDE_HELP);
}

// For a window titled "Editor" the dialog is "About Editor". The mask is 0x08 | 0x04 | 0x01 =
// 0x0D, which leaves the Close bit 0x10 clear, so that button stays.
Widget HelpOnVersion(Widget widget, const char *topic)
{
    HelpSvcInfo *info = HelpSvcGetHelpInfo(widget);
    if (!info)
        return nullptr;
    const std::string title = "About " + info->title;
    return quick_request(widget, title.c_str(), topic, HELP_TYPE_TOPIC, 10, 50,
                         HELP_HIDE_HELP | HELP_HIDE_BACK | HELP_HIDE_PRINT);
}

Widget HelpOnContext(Widget widget, const char *topic)
{
    HelpSvcRequest r{};
    r.topic = const_cast<char *>(topic);
    r.helpType = HELP_TYPE_TOPIC;
    r.rows = 20;
    r.columns = 80;
    r.hiddenButtons = HELP_HIDE_HELP;
    return HelpSvcGeneralHelpDialog(widget, &r, context_dialog_kind == 2 ? HELP_KIND_QUICK : HELP_KIND_BROWSER);
}

int SetContextDialogType(int kind)
{
    if (kind != 1 && kind != 2)
        return -1;
    context_dialog_kind = kind;
    return 0;
}

// Lets the user pick a widget, then runs the help callbacks of the nearest widget that has some,
// starting with the picked one and climbing through its parents. If none has any, nothing happens.
void HelpOnItem(Widget widget, XtPointer, XtPointer)
{
    libDwWidgetsInit();
    HelpSvcInfo *info = HelpSvcGetHelpInfo(widget);
    if (!info || !load_library(widget, *info))
        return;
    static Cursor cursor = XCreateFontCursor(XtDisplay(widget), XC_question_arrow);
    Widget picked = nullptr;
    if (library()->helpReturnSelectedWidgetId(info->shell, cursor, &picked) != 0)
        return;
    for (Widget w = picked; w; w = XtParent(w)) {
        if (XtHasCallbacks(w, XmNhelpCallback) == XtCallbackHasSome) {
            // There is no X event to pass on, so callbacks receive a zero-filled one instead of a
            // null pointer.
            XEvent event{};
            XmAnyCallbackStruct cbs{XmCR_HELP, &event};
            XtCallCallbacks(w, XmNhelpCallback, &cbs);
            return;
        }
    }
}
