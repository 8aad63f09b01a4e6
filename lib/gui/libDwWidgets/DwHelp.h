// Help services: one help context per top-level shell, help requests shown in the desktop
// help library's dialogs (loaded on first use, cached per shell), the "no help" dialog when
// that library is absent, and the busy hourglass cursor.
#pragma once
#include <X11/Intrinsic.h>
#include <list>
#include <memory>
#include <string>

// Help types of a request (the help library's).
enum { HELP_TYPE_TOPIC = 0, HELP_TYPE_MAN_PAGE = 2, HELP_TYPE_FILE = 3 };
// Dialog kinds: 0 browser, 1 to 4 quick.
enum { HELP_KIND_BROWSER = 0, HELP_KIND_QUICK = 1 };
// Buttons of a quick dialog hidden by HelpSvcRequest::hiddenButtons.
enum { HELP_HIDE_PRINT = 0x01, HELP_HIDE_BACK = 0x04, HELP_HIDE_HELP = 0x08, HELP_HIDE_CLOSE = 0x10 };
// Results of InitHelpSvcs.
enum { HELP_INIT_NOT_A_WIDGET = -4, HELP_INIT_NO_PRINT_PROGRAM = -6, HELP_INIT_NO_DATABASE = -7 };

// One help request; zero-filled by callers.
struct HelpSvcRequest {
    char *title;        // null or empty: "<window title>: Help"
    char *volume;       // null or empty: the window's default volume
    char *topic;        // location id, man page or file, by helpType
    int helpType;
    int rows;           // rows and columns only when both are non-zero
    int columns;
    int reuseFree;      // 1: reuse only a cached dialog that is not showing
    int destroyOnClose; // 1: destroyed when closed, else hidden and kept
    int hiddenButtons;  // quick dialogs: HELP_HIDE_*
};

struct HelpSvcCachedDialog {
    Widget dialog = nullptr;
    int kind = 0;
    bool showing = false;
    std::string volume;
    std::string title;
    int helpType = 0;
    int columns = 0;
    int rows = 0;
};
using HelpSvcCachedList = std::list<std::unique_ptr<HelpSvcCachedDialog>>;

// The help context of one top-level shell.
struct HelpSvcInfo {
    Widget shell = nullptr;
    std::string title;
    std::string volume;
    std::string helpFileDir;  // the run directory followed by "/"
    HelpSvcCachedList cached;
    std::string runDir;
};

// The four entry points of the desktop help library; HelpSvcUseLibrary stands a table in for
// the loaded library (null: load it again).
struct HelpSvcLibrary {
    Widget (*createHelpDialog)(Widget parent, String name, ArgList args, Cardinal count);
    Widget (*createHelpQuickDialog)(Widget parent, String name, ArgList args, Cardinal count);
    Widget (*helpQuickDialogGetChild)(Widget dialog, unsigned char child);
    int (*helpReturnSelectedWidgetId)(Widget parent, Cursor cursor, Widget *picked);
};
void HelpSvcUseLibrary(const HelpSvcLibrary *library);

// Children of a quick dialog (helpQuickDialogGetChild).
enum { HELP_QUICK_CLOSE = 1, HELP_QUICK_PRINT = 2, HELP_QUICK_HELP = 3, HELP_QUICK_BACK = 6 };

// Call data of a dialog's "hyperLinkCallback".
struct HelpSvcHyperLink {
    int reason;
    XEvent *event;
    char *locationId;
    char *helpVolume;
    char *link_text;
    int hyperType;  // 1 topic, 4 man page, 5 application-defined, 8 text file
    int windowHint;
};
using HelpSvcAppLinkFunction = void (*)(Widget widget, char *link_text);

int InitHelpSvcs(Widget widget, const char *run_dir, const char *title, const char *volume, int ignored);
int InitGlasshall(Widget widget, const char *run_dir);
HelpSvcInfo *HelpSvcGetHelpInfo(Widget widget);
Widget GetParentDialog(Widget widget);
void ExitHelpSvcs(Widget shell);
void HelpSvcCleanUpCachedWindows(HelpSvcCachedList &list);
char *HelpSvcSetHelpTitle(const char *a, const char *b, const char *c);
void HelpSvcsSetAppLinkFunction(Widget widget, HelpSvcAppLinkFunction function);

// How a request resolves against its window: the resource that carries the topic, its value,
// the volume and the title; status 0, else the catalogue number of the warning (set 4).
struct HelpSvcResolved {
    int status = 0;
    String topicResource = nullptr;
    std::string topic;
    std::string volume;
    std::string title;
};
HelpSvcResolved HelpSvcResolveRequest(const HelpSvcRequest &request, const HelpSvcInfo &info);
// The cache entry an equal request reuses (REUSE_FREE: only one that is not showing), or null.
HelpSvcCachedDialog *HelpSvcFindCachedDialog(HelpSvcCachedList &list, const HelpSvcResolved &resolved,
                                             const HelpSvcRequest &request, int kind);

Widget HelpSvcGeneralHelpDialog(Widget widget, HelpSvcRequest *request, int kind);
Widget GeneralHelpOnTopic(Widget widget, HelpSvcRequest *request);
Widget GeneralQuickHelpOnTopic(Widget widget, HelpSvcRequest *request);
Widget HelpOnTopic(Widget widget, const char *topic, int ignored);
Widget HelpOnHelp(Widget widget);
Widget HelpOnMan(Widget widget, const char *name, int ignored);
Widget HelpOnText(Widget widget, const char *file, int ignored);
Widget HelpOnVersion(Widget widget, const char *topic);
Widget HelpOnContext(Widget widget, const char *topic);
int SetContextDialogType(int kind);
void HelpOnItem(Widget widget, XtPointer ignored, XtPointer ignored2);

int TurnOnHourGlass(Widget widget);
int TurnOffHourGlass(Widget widget);

// Help types of the widgets' resources (0 topic, 1 man page, 2 file, 3 application-defined)
// as help types of a request.
int ReturnHelpType(int type);
// String converters to a dialog type (0 browser, 1 quick, 2 small, 3 medium, 4 large quick)
// and to a widget help type; DwRegisterHelpConverters registers them for the representation
// types "HelpDialogBrowser" ... "HelpDialogLargeQuick" and "HelpTypeTopic" ... "HelpTypeFile".
Boolean _CvtStringToHelpDialogType(Display *display, XrmValue *args, Cardinal *count, XrmValue *from, XrmValue *to,
                                   XtPointer *data);
Boolean _CvtStringToHelpType(Display *display, XrmValue *args, Cardinal *count, XrmValue *from, XrmValue *to,
                             XtPointer *data);
void DwRegisterHelpConverters();
