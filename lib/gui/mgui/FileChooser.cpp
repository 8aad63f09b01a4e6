/*
 * Builds the chooser dialog from Motif widgets and runs add, load and cancel on the icon matrix
 * drawn inside it. The constructor creates the dialog unmapped, attaches the matrix to its drawing
 * area and scroll bars, and registers static callbacks that receive the chooser as client data.
 * Typed names are resolved against shownDirectory, which moves only when load() gets 1 from
 * loadDirectory(); the Load button and double clicks on directories both go through load(). Chosen
 * full names leave through addCallback, and messages go to the footer. Subclasses steer this
 * through virtual hooks for double clicks, typed names, access and what belongs in the matrix.
 */
#include "FileChooser.h"

#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <cstring>
#include <unistd.h>

#include "ScrolledLabel.h"
#include "mgui_paths.h"
#include "mgui_resources.h"
#include "mgui_text.h"
#include "mgui_util.h"
#include "wsk_list.h"

namespace {
// The caller releases the result with XmStringFree().
XmString compound(const char *text)
{
    return XmStringCreateLocalized(const_cast<char *>(text));
}

void set_label(Widget w, const char *text)
{
    XmString s = compound(text);
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    // The label keeps its own copy of the string, so this one can go at once.
    XmStringFree(s);
}

// NAME is the widget's resource name and LABEL picks the visible text. The button comes back
// unmanaged; create() manages it with the rest.
Widget button(Widget box, const char *name, mgui_name label)
{
    Widget b = XmCreatePushButton(box, const_cast<char *>(name), nullptr, 0);
    set_label(b, mgui_text(label));
    return b;
}

// The expanded root of a workspace, or null when PATH does not stat.
std::unique_ptr<FMFile> workspace_root(const char *path)
{
    if (!path)
        return nullptr;
    auto root = std::make_unique<FMFile>(FMExpandFilename(path));
    if (root->doStat() != 0)
        return nullptr;
    return root;
}

// A failed cleaning gives OK false and an empty string, so callers test OK rather than the text.
std::string clean_path(const std::string &path, bool &ok)
{
    char out[WSK_PATH_MAX];
    ok = wsk_labspath(path.c_str(), out, sizeof out) != nullptr;
    return ok ? out : "";
}

// stat() follows symbolic links, so a link to a directory counts; a path that does not stat is
// simply false.
bool is_directory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name as a path: "~" names fully qualified, "/" names as they are, others under DIR.
std::string candidate(const std::string &name, const std::string &dir, bool &ok)
{
    // Only the joined form can turn OK false. With DIR "/ws", the name "src" sends "/ws/src"
    // through clean_path(), while "/src" comes back untouched.
    ok = true;
    if (name[0] == '~') {
        char out[WSK_PATH_MAX];
        return wsk_fully_qualify(name.c_str(), out);
    }
    if (name[0] == '/')
        return name;
    return clean_path(dir + "/" + name, ok);
}
}

void FChooser_c::create(Widget parent, const char *name)
{
    // XmUNMAP makes the window manager's close only hide the shell; the widgets survive and the
    // chooser can be shown again.
    dialogShell = XtVaCreatePopupShell(name ? name : "FChooser", xmDialogShellWidgetClass, parent, XmNwidth, 470,
                                       XmNheight, 450, XmNallowShellResize, True, XmNdeleteResponse, XmUNMAP,
                                       XmNtitle, mgui_text(FC_TITLE), nullptr);
    widget = dialogShell;
    load_chooser_fonts(parent);
    fcDlg = XtVaCreateWidget("fcDlg", xmFormWidgetClass, dialogShell, XmNautoUnmanage, False, nullptr);
    // The footer is made before the message box because the box's bottom attachment has to name an
    // existing widget.
    footer = XtVaCreateWidget("fcFooter", xmLabelWidgetClass, fcDlg, XmNalignment, XmALIGNMENT_BEGINNING,
                              XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                              XmNrightAttachment, XmATTACH_FORM, nullptr);
    set_label(footer, "   ");
    Widget box = XtVaCreateWidget("fcDlg2", xmMessageBoxWidgetClass, fcDlg, XmNdialogType, XmDIALOG_TEMPLATE,
                                  XmNautoUnmanage, False, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                  XmATTACH_WIDGET, XmNbottomWidget, footer, nullptr);
    addButton = button(box, "fcAddBtn", FC_ADD_TO_LIST);
    loadButton = button(box, "fcLoadBtn", FC_LOAD_DIRECTORY);
    cancelButton = button(box, "fcCancelBtn", FC_CANCEL);
    helpButton = button(box, "fcHelpBtn", FC_HELP);

    fcForm1 = XtVaCreateWidget("fcForm1", xmFormWidgetClass, box, XmNwidth, 450, XmNheight, 300, XmNresizePolicy,
                               XmRESIZE_NONE, nullptr);
    Widget frame = XtVaCreateWidget("frame1", xmFrameWidgetClass, fcForm1, XmNtopAttachment, XmATTACH_FORM,
                                    XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    fcForm = XtVaCreateWidget("fcForm", xmFormWidgetClass, frame, nullptr);
    dirLabel = XtVaCreateWidget("fcCurDirLabel", xmLabelWidgetClass, fcForm, XmNalignment, XmALIGNMENT_END,
                                XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                XmNbottomAttachment, XmATTACH_FORM, nullptr);
    set_label(dirLabel, mgui_text(FC_DIRECTORY));
    pathLabel = XtVaCreateWidget("fcCurDirPathLabel", dwScrolledLabelWidgetClass, fcForm, XmNleftAttachment,
                                 XmATTACH_WIDGET, XmNleftWidget, dirLabel, XmNrightAttachment, XmATTACH_FORM,
                                 XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    set_label(pathLabel, "<dir>");

    // The Name row is anchored to the bottom and made before the scrolled window, which then fills
    // the space between the directory frame and this row.
    nameLabel = XtVaCreateWidget("dirNameLabel", xmLabelWidgetClass, fcForm1, XmNalignment, XmALIGNMENT_BEGINNING,
                                 XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    set_label(nameLabel, mgui_text(FC_NAME));
    nameText = XtVaCreateWidget("dirNameText", xmTextFieldWidgetClass, fcForm1, XmNleftAttachment, XmATTACH_WIDGET,
                                XmNleftWidget, nameLabel, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                XmATTACH_FORM, nullptr);
    scrolledWindow = XtVaCreateWidget("fcScrollWin", xmScrolledWindowWidgetClass, fcForm1, XmNscrollingPolicy,
                                      XmAUTOMATIC, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, frame,
                                      XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, nameText,
                                      XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // Under the XmAUTOMATIC policy the scrolled window makes its own scroll bars; they are fetched
    // here so that the matrix can be attached to them.
    XtVaGetValues(scrolledWindow, XmNhorizontalScrollBar, &hscroll, XmNverticalScrollBar, &vscroll, nullptr);
    drawArea = XtVaCreateWidget("fcDrawArea", xmDrawingAreaWidgetClass, scrolledWindow, XmNwidth, 450, XmNheight,
                                335, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    XtVaSetValues(scrolledWindow, XmNworkWindow, drawArea, nullptr);

    // Children come before their parents, so each parent settles its layout with its contents
    // already managed. fcDlg is left out and recorded as childWidget instead.
    for (Widget w : {drawArea, scrolledWindow, nameText, nameLabel, pathLabel, dirLabel, fcForm, frame, fcForm1,
                     addButton, loadButton, cancelButton, helpButton, box, footer})
        XtManageChild(w);
    childWidget = fcDlg;
}

void FChooser_c::setWidgetLabelString(Widget w, const char *text) { set_label(w, text); }

char *FChooser_c::getWidgetLabelString(Widget w)
{
    return XtNewString(gui_label_text(w).c_str());
}

void FChooser_c::setTitle(const char *text)
{
    XmString s = compound(text);
    XtVaSetValues(fcDlg, XmNdialogTitle, s, nullptr);
    XmStringFree(s);
}

char *FChooser_c::getTitle()
{
    XmString s = nullptr;
    // Motif hands back a copy of a compound string resource, hence the XmStringFree() below.
    XtVaGetValues(fcDlg, XmNdialogTitle, &s, nullptr);
    std::string text = gui_xmstring_text(s);
    XmStringFree(s);
    return XtNewString(text.c_str());
}

void FChooser_c::setDirNameText(const char *text) { XmTextFieldSetString(nameText, const_cast<char *>(text)); }

// With DIR "/ws", the field " a.c" loses its blank and "/ws/a.c" is cleaned into the result. The
// name is empty for both none and invalid, so look at KIND first.
Chooser_name chooser_typed_name(const std::string &field, const std::string &dir)
{
    if (field.empty() || field == " ")
        return {Chooser_name::none, ""};
    std::string name = field[0] == ' ' ? field.substr(1) : field;
    bool ok = true;
    std::string path = candidate(name, dir, ok);
    return ok ? Chooser_name{Chooser_name::path, path} : Chooser_name{Chooser_name::invalid, ""};
}

// Tests permissions only, for the real user; the callers establish beforehand that PATH is a
// directory. The message lives in a static string and is overwritten by the next failing call, so
// use or copy it at once.
const char *accessible_dir(const char *path)
{
    if (::access(path, R_OK | X_OK) == 0)
        return nullptr;
    static std::string message;
    char base[WSK_PATH_MAX];
    extract_basename(path, base);
    struct stat st;
    message = mgui_format(::stat(path, &st) == 0 ? FC_NO_ACCESS : FC_NOT_EXIST, base);
    return message.c_str();
}

template <class M> ChooserOf<M>::ChooserOf(Widget parent)
{
    dialog.create(parent, nullptr);
    // Keeps the dialog off the screen during the xd_show() below, while the matrix is still being
    // attached; show() sets the resource back to True.
    XtVaSetValues(dialog.dialogShell, XmNmappedWhenManaged, False, nullptr);
    dialog.xd_show();
    this->attach(dialog.drawArea, dialog.hscroll, dialog.vscroll);
    this->readImages(parent);
    // The callbacks cast their client data back to ChooserOf<M> *, so exactly that pointer type
    // must be registered here. Return in the Name field runs the same action as the Add button.
    XtAddCallback(dialog.addButton, XmNactivateCallback, addCb, this);
    XtAddCallback(dialog.nameText, XmNactivateCallback, addCb, this);
    XtAddCallback(dialog.loadButton, XmNactivateCallback, loadCb, this);
    XtAddCallback(dialog.cancelButton, XmNactivateCallback, cancelCb, this);
    dialog.setWidgetLabelString(dialog.addButton, mgui_text(FC_ADD_FILES));
    dialog.setWidgetLabelString(dialog.loadButton, mgui_text(FC_LOAD_DIRECTORY));
    dialog.setWidgetLabelString(dialog.cancelButton, mgui_text(FC_CANCEL));
    dialog.setWidgetLabelString(dialog.helpButton, mgui_text(FC_HELP));
    dialog.setWidgetLabelString(dialog.dirLabel, mgui_text(FC_DIRECTORY));
    dialog.setWidgetLabelString(dialog.nameLabel, mgui_text(FC_NAME));
    dialog.setWidgetLabelString(dialog.pathLabel, " ");
    dialog.setWidgetLabelString(dialog.footer, " ");
    XtAddEventHandler(dialog.scrolledWindow, StructureNotifyMask, False, structureCb, this);
}

template <class M> ChooserOf<M>::~ChooserOf()
{
    // The objects go before the widgets they are drawn on.
    this->destroyObjects();
    delete this->canvas;
    this->canvas = nullptr;
    // Xt finds a handler by its function and client data, so these must match the registration in
    // the constructor. Once removed, no resize event can reach the dying object.
    if (dialog.dialogShell)
        XtRemoveEventHandler(dialog.scrolledWindow, StructureNotifyMask, False, structureCb, this);
    dialog.xd_destroy();
}

template <class M> void ChooserOf<M>::setDimensions(int width, int height)
{
    XtVaSetValues(dialog.dialogShell, XmNwidth, width, XmNheight, height, nullptr);
}

// A plain switch, not a counter: one busy(0) restores the cursor however often busy(1) was called.
// Each return path of load() therefore has to call it.
template <class M> void ChooserOf<M>::busy(int on)
{
    if (on == 1)
        Wsk_mgui_util::set_busy_cursor(dialog.dialogShell, dialog.dialogShell);
    else
        Wsk_mgui_util::set_normal_cursor(dialog.dialogShell);
}

template <class M> void ChooserOf<M>::show()
{
    XtVaSetValues(dialog.dialogShell, XmNmappedWhenManaged, True, nullptr);
    dialog.xd_show();
    // The shell may already be realized from the constructor's xd_show(), so it is mapped
    // explicitly.
    if (XtIsRealized(dialog.dialogShell))
        XtMapWidget(dialog.dialogShell);
}

template <class M> void ChooserOf<M>::setFooter(const std::string &text)
{
    dialog.setWidgetLabelString(dialog.footer, text.c_str());
}

template <class M> std::string ChooserOf<M>::nameLabelText()
{
    char *text = dialog.getWidgetLabelString(dialog.nameLabel);
    std::string out(text);
    XtFree(text);
    return out;
}

// Keeps the label and shownDirectory in step; relative names are resolved against the string,
// never against the label.
template <class M> void ChooserOf<M>::setPathLabel(const std::string &dir)
{
    shownDirectory = dir;
    dialog.setWidgetLabelString(dialog.pathLabel, dir.c_str());
}

template <class M> Chooser_name ChooserOf<M>::typedName()
{
    char *field = XmTextFieldGetString(dialog.nameText);
    Chooser_name name = chooser_typed_name(field ? field : "", shownDirectory);
    XtFree(field);
    return name;
}

// Null DIR reloads the shown directory. The checks run before anything is touched, so a name that
// is empty, not a directory or not accessible returns 0 with the matrix, path label and Name field
// as they were.
template <class M> int ChooserOf<M>::load(const char *dir)
{
    busy(1);
    const std::string wanted = dir ? dir : shownDirectory;
    setFooter(mgui_text(dir ? FC_LOADING : FC_RELOADING));
    if (wanted.empty()) {
        setFooter(mgui_text(FC_NO_DIRECTORY));
        busy(0);
        return 0;
    }
    bool ok = true;
    const std::string path = candidate(wanted, shownDirectory, ok);
    if (!ok || !is_directory(path)) {
        setFooter(mgui_format(FC_NEED_DIRECTORY, nameLabelText().c_str()));
        busy(0);
        return 0;
    }
    if (const char *message = loadAccessMessage(path)) {
        setFooter(message);
        busy(0);
        return 0;
    }
    dialog.setDirNameText("");
    // Stays empty on success, so the last setFooter() wipes the loading text. That call also
    // replaces whatever was put in the footer during the load.
    std::string message;
    const int loaded = this->loadDirectory(path.c_str());
    if (loaded == 1)
        setPathLabel(this->root->fullName);
    else if (const char *refused = refusedLoadMessage())
        message = refused;
    show();
    setFooter(message);
    busy(0);
    return loaded;
}

// The returned pointer is into OUT and lasts only as long as OUT is unchanged. Invalid and absent
// names both give null; a caller that must tell them apart uses typedName().
template <class M> const char *ChooserOf<M>::getFiletextFullname(std::string &out)
{
    Chooser_name name = typedName();
    if (name.kind != Chooser_name::path)
        return nullptr;
    out = name.name;
    return out.c_str();
}

// The typed name comes first, then the selected icons that carry a file record. An empty result is
// reported as null, never as an empty list; otherwise the caller receives a newly allocated list.
template <class M> Wsk_strlist *ChooserOf<M>::getSelectedList()
{
    auto *list = new Wsk_strlist;
    std::string typed;
    if (getFiletextFullname(typed))
        list->add_copy(typed.c_str());
    for (GwListNode *n = this->getSelectedElements(); n; n = n->next)
        if (FMFile *f = M::fileOf(static_cast<GwRectobj *>(n->data)))
            list->add_copy(f->fullName.c_str());
    if (list->empty()) {
        list->delete_wrapper();
        return nullptr;
    }
    return list;
}

template <class M> void ChooserOf<M>::addButtonAction()
{
    setFooter("   ");
    Chooser_name name = typedName();
    // Must precede getSelectedList(), which treats an invalid name like an empty field and would
    // go on with the selected icons alone.
    if (name.kind == Chooser_name::invalid) {
        setFooter(mgui_format(FC_NEED_DIRECTORY, nameLabelText().c_str()));
        return;
    }
    if (name.kind == Chooser_name::path && !typedNameAcceptable(name.name)) {
        setFooter(mgui_format(FC_NEED_SCCS_FILE, nameLabelText().c_str()));
        return;
    }
    Wsk_strlist *list = getSelectedList();
    if (!list) {
        setFooter(mgui_format(FC_SELECT_FILES, nameLabelText().c_str()));
        return;
    }
    if (!addCallback) {
        // With nobody to take the list, the owning pointer releases it on return. With a callback,
        // the raw pointer is handed over and not used here again.
        Wsk_strlist_ptr owned(list);
        setFooter(mgui_text(FC_ADD_SELECTED));
        return;
    }
    // Nonzero means the owner accepted the names. On zero the selection and the typed name stay
    // for another try.
    if (addCallback(list)) {
        this->clearSelection();
        dialog.setDirNameText("");
    }
}

// Needs exactly one source: a typed name with nothing selected, or one selected icon with no
// usable name. A typed name plus one icon, or two icons, ends in FC_SELECT_SINGLE. A selected
// plain file is turned down later by the directory test in load().
template <class M> void ChooserOf<M>::loadButtonAction()
{
    setFooter("   ");
    const int selected = this->getNumSelected();
    std::string typed;
    const bool has_name = getFiletextFullname(typed) != nullptr;
    if (has_name && selected == 0) {
        load(typed.c_str());
    } else if (!has_name && selected == 1) {
        FMFile *f = M::fileOf(static_cast<GwRectobj *>(this->getSelectedElements()->getFirst()->data));
        const std::string dir = f->fullName;
        load(dir.c_str());
    } else if (!has_name && selected == 0) {
        setFooter(mgui_format(FC_SELECT_DIRECTORY, nameLabelText().c_str()));
    } else {
        setFooter(mgui_text(FC_SELECT_SINGLE));
    }
}

template <class M> void ChooserOf<M>::cancelButtonAction()
{
    if (cancelCallback)
        cancelCallback();
    // Hides the dialog without destroying it.
    XtUnmanageChild(dialog.fcDlg);
}

template <class M> void ChooserOf<M>::addCb(Widget, XtPointer self, XtPointer)
{
    static_cast<ChooserOf *>(self)->addButtonAction();
}

template <class M> void ChooserOf<M>::loadCb(Widget, XtPointer self, XtPointer)
{
    static_cast<ChooserOf *>(self)->loadButtonAction();
}

template <class M> void ChooserOf<M>::cancelCb(Widget, XtPointer self, XtPointer)
{
    static_cast<ChooserOf *>(self)->cancelButtonAction();
}

// StructureNotifyMask also delivers map and unmap events, which are dropped here. A configure
// event with an unchanged size is ignored too, and the initial -1 sizes let the first one through.
template <class M> void ChooserOf<M>::structureCb(Widget, XtPointer self, XEvent *event, Boolean *)
{
    auto *c = static_cast<ChooserOf *>(self);
    if (event->type != ConfigureNotify || !c->canvas)
        return;
    const XConfigureEvent &e = event->xconfigure;
    if (e.width == c->lastWidth && e.height == c->lastHeight)
        return;
    c->lastWidth = e.width;
    c->lastHeight = e.height;
    c->freezeDisplay();
    // The canvas gets what remains to the right of and below its origin: a 450 by 300 window with
    // the canvas at 4, 4 gives 446 by 296. The freeze and thaw bracket the resize to hold back
    // drawing meanwhile.
    c->resize(e.width - c->canvas->getX(), e.height - c->canvas->getY());
    c->thawDisplay();
}

// The member bodies are in this source file, so a chooser over another matrix class needs its own
// instantiation here or it will not link.
template class ChooserOf<FileMatrix>;
template class ChooserOf<SFileMatrix>;

// A directory is opened. A file acts as the Add button, which takes the typed name and the whole
// selection, not just this icon.
void GfileChooser::doubleClick(GwRectobj *icon)
{
    FMFile *f = fileOf(icon);
    if (!f)
        return;
    if (f->isDirectory()) {
        // Copied because the icon owns its record and loading clears the matrix, so f may be gone
        // while the name is still needed.
        const std::string dir = f->fullName;
        load(dir.c_str());
    } else {
        addButtonAction();
    }
}

void SfileChooser::doubleClick(GwRectobj *icon)
{
    FMFile *f = fileOf(icon);
    if (!f)
        return;
    if (!f->isDirectory()) {
        // Checked before load(), so an inaccessible directory leaves its message without starting
        // a load at all.
        addButtonAction();
    } else if (const char *message = accessible_dir(f->fullName.c_str())) {
        setFooter(message);
        busy(0);
    } else {
        const std::string dir = f->fullName;
        load(dir.c_str());
    }
}

// Accepts a name that exists, or one whose s-file does. If "/ws/a.c" is absent, it is split into
// "/ws" and "a.c" and "/ws/SCCS/s.a.c" is tried.
bool SfileChooser::typedNameAcceptable(const std::string &name)
{
    struct stat st;
    if (::stat(name.c_str(), &st) == 0)
        return true;
    char dir[WSK_PATH_MAX] = ".", base[WSK_PATH_MAX] = "";
    get_name_parts(name.c_str(), dir, base);
    return ::stat((std::string(dir) + "/SCCS/s." + base).c_str(), &st) == 0;
}

// Used for every loadDirectory() result other than 1. It replaces footer text set during the load,
// such as that from WSSfileChooser::dirBelongsInMatrix().
const char *SfileChooser::refusedLoadMessage() { return mgui_text(FC_OUTSIDE_WORKSPACE); }

bool dir_in_workspace(const std::string &root, const std::string &dir)
{
    // The general test below would look for a slash right after the root, which "/usr" does not
    // have at index 1, so "/" is handled apart.
    if (root == "/")
        return !dir.empty() && dir[0] == '/';
    // The character after the prefix must be a slash: for root "/ws", "/ws/src" passes and "/ws2"
    // fails on '2'. ROOT must not end in a slash, or "/ws/" would be tested against the 's' of
    // "/ws/src".
    return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 && dir[root.size()] == '/');
}

// wsRoot owns the returned record. A later successful call destroys it, so do not keep the pointer
// across a change of workspace.
FMFile *Workspace_root::setWsDirectory(const char *path)
{
    auto root = workspace_root(path);
    if (!root)
        return nullptr;
    wsRoot = std::move(root);
    return wsRoot.get();
}

bool WSSfileChooser::fileUnderPath(const char *prefix, const char *path)
{
    return std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

// Without a workspace root every directory is refused, so setWsDirectory() has to succeed before
// anything can be admitted.
int WSSfileChooser::dirBelongsInMatrix(const char *dir)
{
    if (wsRoot && dir_in_workspace(wsRoot->fullName, dir))
        return 1;
    setFooter(mgui_text(FC_NAVIGATION_DENIED));
    return 0;
}

int WSSfileChooser::fileBelongsInMatrix(const FMFile *f)
{
    if (SfileChooser::fileBelongsInMatrix(f) != 1)
        return 0;
    // Applies to the top directory of the workspace only: hiding ".." there removes the icon that
    // leads out, while subdirectories keep theirs for going back up.
    if (wsRoot && f->dirName == wsRoot->fullName && (f->baseName == ".." || f->baseName == "Keystow_wsdata"))
        return 0;
    return 1;
}

int WSFLPChooser::fileBelongsInMatrix(const FMFile *f)
{
    if (GfileChooser::fileBelongsInMatrix(f) != 1)
        return 0;
    // Keeps entries on which the real user has execute permission; for directories that means
    // search permission. wsRoot plays no part in this test.
    return ::access(f->fullName.c_str(), X_OK) == 0 ? 1 : 0;
}
