/*
 * Builds a dialog with a drawn picture, a version text, a notice and up to four buttons, and runs
 * what those buttons ask for. DwCreateSplashSheet fills one Sheet and passes its pointer as client
 * data to the callbacks of the drawing area and the buttons. From then on the drawing area owns
 * it: the expose callback paints from it, the input callback flips its hidden flag, and the
 * destroy callback frees it with its pixmaps, GC and fonts. The listing of installed products is
 * kept apart, in one file-wide widget pointer, so a second request raises the open box.
 */
#include "Splash.h"

#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <X11/xpm.h>
#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DwCat.h"
#include "DwHelp.h"
#include "DwPath.h"
#include "SplashLayout.h"
#include "SplashPictures.h"

namespace {
String str(const char *s) { return const_cast<String>(s); }
XmString xm(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// In bytes: a notice of 80 is still drawn on the picture, one of 81 goes into the scrolled text
// below it.
constexpr std::size_t short_notice_max = 80;

// State of one sheet, shared by its callbacks. The X resources in it have no destructors, so
// destroyed() has to release each one added here.
struct Sheet {
    Pixmap picture = 0, alternate = 0;
    int width = 0, height = 0;
    GC gc = nullptr;
    std::string notice;  // empty when the notice is in the text field
    std::string version;
    Pixel noticeColour = 0, versionColour = 0;
    int versionHeight = 0, versionWidth = 0;
    XFontStruct *versionFont = nullptr, *noticeFont = nullptr;
    // Chooses the view that expose paints. The buttons are unmanaged while it is true, so input
    // changes both together.
    bool hidden = false;
    std::vector<Widget> buttons;  // Close first
    std::string videoCommand, overviewTopic, versionsCommand;
    Widget shell = nullptr;
};

// Null when no listing is open. The dialog is a popup child of the versions button, so destroying
// the sheet destroys it too, and versions_closed then resets this pointer.
Widget product_versions = nullptr;

// Closing from the window manager then destroys the shell instead of only unmapping it, so the
// destroy callbacks run and free what they hold.
void destroy_when_closed(Widget shell)
{
    XtVaSetValues(shell, XmNdeleteResponse, XmDESTROY, nullptr);
}

// The font NAME, else the first of FALLBACKS the server has.
XFontStruct *font(Display *d, const char *name, std::initializer_list<const char *> fallbacks)
{
    // XLoadQueryFont gives null for a name the server lacks, so the loop stops loading after the
    // first success. Null comes back when all fail, and callers test for it.
    XFontStruct *f = XLoadQueryFont(d, name);
    for (const char *other : fallbacks)
        if (!f)
            f = XLoadQueryFont(d, other);
    return f;
}

void expose(Widget w, XtPointer client, XtPointer call)
{
    Sheet &s = *static_cast<Sheet *>(client);
    auto *cb = static_cast<XmDrawingAreaCallbackStruct *>(call);
    Display *d = XtDisplay(w);
    Window win = XtWindow(w);
    if (cb && cb->event && cb->event->type == Expose) {
        XRectangle r{static_cast<short>(cb->event->xexpose.x), static_cast<short>(cb->event->xexpose.y),
                     static_cast<unsigned short>(cb->event->xexpose.width),
                     static_cast<unsigned short>(cb->event->xexpose.height)};
        XSetClipRectangles(d, s.gc, 0, 0, &r, 1, Unsorted);
    }
    const bool last = !cb || !cb->event || cb->event->type != Expose || cb->event->xexpose.count == 0;
    if (!s.hidden) {
        XCopyArea(d, s.picture, win, s.gc, 0, 0, s.width, s.height, 0, 0);
        XSetForeground(d, s.gc, s.versionColour);
        if (s.versionFont)
            XSetFont(d, s.gc, s.versionFont->fid);
        // The text ends 33 pixels from the right edge: at width 440, a version 100 pixels wide
        // starts at 307. The y value is the baseline, so a font 24 pixels high puts it at 107.
        XDrawString(d, win, s.gc, s.width - s.versionWidth - 33, s.versionHeight + 83, s.version.c_str(),
                    static_cast<int>(s.version.size()));
        if (!s.notice.empty()) {
            XSetForeground(d, s.gc, s.noticeColour);
            if (s.noticeFont)
                XSetFont(d, s.gc, s.noticeFont->fid);
            XDrawString(d, win, s.gc, 18, s.height - 18, s.notice.c_str(), static_cast<int>(s.notice.size()));
        }
    } else {
        XCopyArea(d, s.alternate, win, s.gc, 0, 0, s.width, s.height, 0, 0);
        if (last) {
            XSetForeground(d, s.gc, s.noticeColour);
            if (s.noticeFont)
                XSetFont(d, s.gc, s.noticeFont->fid);
            char(*lines)[40] = DwSplashHiddenLines();
            for (int i = 0; i < DW_SPLASH_HIDDEN_LINES; ++i) {
                const int column = i / 27;
                const int x = column == 0 ? 12 : column == 1 ? 152 : 302;
                const int y = 86 + (i % 27) * 12;
                XDrawString(d, win, s.gc, x, y, lines[i], static_cast<int>(std::strlen(lines[i])));
            }
        }
    }
    // The GC is kept between calls, so the clip has to go, or a later call without an Expose event
    // would draw only inside the old rectangle.
    XSetClipMask(d, s.gc, None);
}

// Zero width and height mean the rest of the window, and True asks for Expose events, so the
// painting itself happens later in expose(). An unrealized widget has no window to clear.
void redraw(Widget w)
{
    if (XtIsRealized(w))
        XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, True);
}

void input(Widget w, XtPointer client, XtPointer call)
{
    Sheet &s = *static_cast<Sheet *>(client);
    XEvent *e = static_cast<XmDrawingAreaCallbackStruct *>(call)->event;
    // The click that opens the hidden view is followed by its own release, which would close the
    // view again at once if it were not dropped here.
    if (!e || e->type == ButtonRelease)
        return;
    if (s.hidden) {
        s.hidden = false;
        XtManageChildren(s.buttons.data(), static_cast<Cardinal>(s.buttons.size()));
        redraw(w);
        return;
    }
    // Button 2 with the Lock modifier on, inside a square of 7 by 7 pixels, both ends of each
    // range included. The type is tested first because the xbutton member has meaning only for
    // button events.
    if (e->type == ButtonPress && e->xbutton.button == Button2 && (e->xbutton.state & LockMask) &&
        e->xbutton.x >= 107 && e->xbutton.x <= 113 && e->xbutton.y >= 330 && e->xbutton.y <= 336) {
        s.hidden = true;
        XtUnmanageChildren(s.buttons.data(), static_cast<Cardinal>(s.buttons.size()));
        redraw(w);
    }
}

// The unique_ptr takes the Sheet back and deletes it on return, after the X resources have been
// released through it. This runs however the sheet was closed, as it hangs on the area's
// destruction.
void destroyed(Widget, XtPointer client, XtPointer)
{
    std::unique_ptr<Sheet> s(static_cast<Sheet *>(client));
    Display *d = XtDisplay(s->shell);
    XFreePixmap(d, s->picture);
    XFreePixmap(d, s->alternate);
    XFreeGC(d, s->gc);
    for (XFontStruct *f : {s->versionFont, s->noticeFont})
        if (f)
            XFreeFont(d, f);
}

void versions_closed(Widget, XtPointer, XtPointer) { product_versions = nullptr; }
void destroy_parent(Widget w, XtPointer, XtPointer) { XtDestroyWidget(XtParent(w)); }

// Returns the box unmanaged, so the caller can still add children or resources before it pops up.
// OK does not merely hide it: with XmNautoUnmanage off, destroy_parent destroys the dialog shell
// around it.
Widget information(Widget parent, const char *name, const char *title, const char *message)
{
    XmString t = xm(title), m = XmStringCreateLtoR(const_cast<char *>(message), XmFONTLIST_DEFAULT_TAG);
    Arg args[3];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNmessageString, m);
    XtSetArg(args[2], XmNautoUnmanage, False);
    Widget box = XmCreateInformationDialog(parent, str(name), args, 3);
    XmStringFree(t);
    XmStringFree(m);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    destroy_when_closed(XtParent(box));
    XtAddCallback(box, XmNokCallback, destroy_parent, nullptr);
    return box;
}

void show_versions(Widget w, XtPointer client, XtPointer)
{
    Sheet &s = *static_cast<Sheet *>(client);
    if (product_versions) {
        XRaiseWindow(XtDisplay(product_versions), XtWindow(XtParent(product_versions)));
        XFlush(XtDisplay(product_versions));
        return;
    }
    if (s.versionsCommand.empty())
        return;
    // The listing's errors (a command not found) are shown with it.
    const std::string command = "exec 2>&1; " + s.versionsCommand;
    // The exec at the front joins standard error to the pipe for all that follows, since popen by
    // itself catches only standard output. The sheet does not respond until the command's output
    // ends.
    FILE *p = ::popen(command.c_str(), "r");
    if (!p)
        return;
    std::string output;
    std::size_t longest = 0;
    char buf[1024];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
        output.append(buf, n);
        longest = std::max(longest, n);
    }
    ::pclose(p);
    product_versions = information(w, "product_versions", DwCatText(dw_set_splash, SPLASH_PRODUCT_VERSIONS),
                                   DwCatText(dw_set_splash, SPLASH_PRODUCTS_INSTALLED));
    XmString close = xm(DwCatText(dw_set_buttons, BTN_CLOSE));
    XtVaSetValues(product_versions, XmNokLabelString, close, nullptr);
    XmStringFree(close);
    // Without this reset, the next request after closing the box would try to raise a window that
    // no longer exists.
    XtAddCallback(product_versions, XmNdestroyCallback, versions_closed, nullptr);
    Arg args[5];
    XtSetArg(args[0], XmNeditable, False);
    XtSetArg(args[1], XmNeditMode, XmMULTI_LINE_EDIT);
    XtSetArg(args[2], XmNrows, 24);
    XtSetArg(args[3], XmNcolumns, static_cast<short>(std::max<std::size_t>(longest, 1)));
    XtSetArg(args[4], XmNvalue, output.c_str());
    XtManageChild(XmCreateScrolledText(product_versions, str("product_version_text"), args, 5));
    XtManageChild(product_versions);
}

void show_video(Widget w, XtPointer client, XtPointer)
{
    Sheet &s = *static_cast<Sheet *>(client);
    if (!s.videoCommand.empty()) {
        const int status = std::system(s.videoCommand.c_str());  // the sheet waits for the video
        (void)status;
        return;
    }
    Widget box = information(w, "NYI", "You need to tell the help widget what to run",
                             "You need to set the DwHelpCascadeButton resource: DwNaboutToolnameVideoExecString");
    XtVaSetValues(box, XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL, nullptr);
    XtManageChild(box);
}

void show_overview(Widget w, XtPointer client, XtPointer)
{
    HelpOnTopic(w, static_cast<Sheet *>(client)->overviewTopic.c_str(), 0);
}

void close_sheet(Widget, XtPointer client, XtPointer) { XtDestroyWidget(static_cast<Sheet *>(client)->shell); }

Widget button(Widget parent, const char *name, const char *label, XtCallbackProc proc, Sheet *s)
{
    XmString l = xm(label);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, l, nullptr);
    XmStringFree(l);
    XtAddCallback(b, XmNactivateCallback, proc, s);
    return b;
}

// Makes a pixmap for the screen's root window from XPM data. FIFTH may be null; it is written only
// when at least five allocated colours are reported, so the caller gives it a default first.
bool make_pixmap(Widget shell, char **data, Pixmap *pixmap, Pixel *fifth)
{
    Display *d = XtDisplay(shell);
    XpmAttributes a{};
    a.valuemask = XpmReturnAllocPixels;
    Pixmap mask = 0;
    Window root = RootWindowOfScreen(XtScreen(shell));
    if (XpmCreatePixmapFromData(d, root, data, pixmap, &mask, &a) != XpmSuccess)
        return false;
    if (mask)
        XFreePixmap(d, mask);
    if (fifth && a.nalloc_pixels >= 5)
        *fifth = a.alloc_pixels[4];
    XpmFreeAttributes(&a);
    return true;
}
}

Widget DwCreateSplashSheet(Widget parent, Boolean use_product_versions, Boolean use_overview, Boolean use_video,
                           const char *version_label, const char *notice_label, const char *title,
                           const char *video_command, const char *overview_topic, const char *versions_command)
{
    libDwWidgetsInit();
    Widget shell = XtVaCreatePopupShell("splash_dialog", xmDialogShellWidgetClass, parent, XmNallowShellResize, True,
                                        XmNtitle, title ? title : "", nullptr);
    destroy_when_closed(shell);
    auto s = std::make_unique<Sheet>();
    s->shell = shell;
    s->width = DW_SPLASH_WIDTH;
    s->height = DW_SPLASH_HEIGHT;
    s->versionColour = BlackPixelOfScreen(XtScreen(shell));
    if (!make_pixmap(shell, DwSplashPicture(), &s->picture, &s->versionColour) ||
        !make_pixmap(shell, DwSplashAlternatePicture(), &s->alternate, nullptr)) {
        XtWarning(DwCatText(dw_set_splash, SPLASH_PICTURE_FAILED));
        // No callback holds the Sheet yet, so destroying the shell does not touch it and the
        // unique_ptr deletes it on return.
        XtDestroyWidget(shell);
        return nullptr;
    }
    Display *d = XtDisplay(shell);
    // A GC serves only drawables of the root and depth it was made for. The picture is used to
    // make it because the area has no window yet.
    s->gc = XCreateGC(d, s->picture, 0, nullptr);
    s->noticeColour = BlackPixelOfScreen(XtScreen(shell));
    s->videoCommand = video_command ? video_command : "";
    s->overviewTopic = overview_topic ? overview_topic : "";
    s->versionsCommand = versions_command ? versions_command : "";

    // Left unmanaged until the content is complete, because managing the child of a dialog shell
    // pops the shell up.
    Widget form = XtVaCreateWidget("bb", xmFormWidgetClass, shell, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                   XmNdefaultPosition, False, nullptr);
    Widget area = XtVaCreateManagedWidget("splash", xmDrawingAreaWidgetClass, form, XmNwidth, s->width, XmNheight,
                                          s->height, XmNbackground, WhitePixelOfScreen(XtScreen(shell)),
                                          XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy, XmRESIZE_NONE,
                                          XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_FORM, nullptr);
    const std::string notice = notice_label && *notice_label ? notice_label : DwCatText(dw_set_splash, SPLASH_NOTICE);
    if (notice.size() > short_notice_max) {
        Arg args[10];
        Cardinal n = 0;
        XtSetArg(args[n], XmNeditable, False), ++n;
        XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
        XtSetArg(args[n], XmNwordWrap, True), ++n;
        XtSetArg(args[n], XmNrows, 5), ++n;
        XtSetArg(args[n], XmNvalue, notice.c_str()), ++n;
        Widget text = XmCreateScrolledText(form, str("CopyrightText"), args, n);
        // The attachments go on the text's parent, the scrolled window, because that is the form's
        // direct child; set on the text they would have no effect.
        XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, area, XmNtopOffset, 11,
                      XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 11, XmNrightAttachment, XmATTACH_FORM,
                      XmNrightOffset, 11, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 11, nullptr);
        XtManageChild(text);
    } else {
        s->notice = notice;
    }
    s->version = version_label && *version_label ? version_label : DwCatText(dw_set_splash, SPLASH_VERSION);
    s->versionFont = font(d, "-*-lucida sans-bold-r-*-*-20-*-*-*-*-*-*-*", {"-*-helvetica-bold-r-*-*-20-*-*-*-*-*-*-*", "fixed"});
    s->noticeFont = font(d, "-*-lucida sans-medium-r-*-*-10-*-*-*-*-*-*-*", {"6x10", "fixed"});
    if (s->versionFont) {
        s->versionHeight = s->versionFont->ascent + s->versionFont->descent;
        s->versionWidth = XTextWidth(s->versionFont, s->version.c_str(), static_cast<int>(s->version.size()));
    }

    // Ownership passes to the area, whose destroyed() callback deletes the Sheet.
    Sheet *sheet = s.release();
    XtAddCallback(area, XmNexposeCallback, expose, sheet);
    XtAddCallback(area, XmNinputCallback, input, sheet);
    XtAddCallback(area, XmNdestroyCallback, destroyed, sheet);

    // Close has to be pushed first, as the first place handed out is the lowest. The tests that
    // follow give the order upwards.
    sheet->buttons.push_back(button(area, "close", DwCatText(dw_set_buttons, BTN_CLOSE), close_sheet, sheet));
    if (use_overview)
        sheet->buttons.push_back(
            button(area, "overview", DwCatText(dw_set_helpmenu, ITEM_OVERVIEW), show_overview, sheet));
    if (use_video)
        sheet->buttons.push_back(button(area, "video", DwCatText(dw_set_splash, SPLASH_VIDEO), show_video, sheet));
    if (use_product_versions)
        sheet->buttons.push_back(
            button(area, "prod_version", DwCatText(dw_set_splash, SPLASH_PRODUCT_VERSIONS), show_versions, sheet));
    int widest = 0, tallest = 0;
    // Preferred sizes of all buttons are gathered before any is placed, since the column is spaced
    // by the largest width and height.
    for (Widget b : sheet->buttons) {
        XtWidgetGeometry g{};
        XtQueryGeometry(b, nullptr, &g);
        widest = std::max<int>(widest, g.width);
        tallest = std::max<int>(tallest, g.height);
    }
    const auto places = DwSplashButtonPlaces(sheet->width, sheet->height, widest, tallest,
                                             static_cast<int>(sheet->buttons.size()), DwSplashOffset(),
                                             DwSplashSpacing());
    for (std::size_t i = 0; i < places.size(); ++i)
        XtVaSetValues(sheet->buttons[i], XmNx, places[i].x, XmNy, places[i].y, nullptr);
    XtManageChild(form);
    if (XtIsRealized(parent))
        DwCenterDialog(form);  // once the form has its size
    return form;
}
