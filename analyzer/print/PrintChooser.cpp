// The print dialog's file chooser: opened by "...", it puts the chosen name into "file_text".
#include <Xm/MwmUtil.h>
#include <Xm/TextF.h>
#include <cstdlib>
#include <memory>
#include <string>

#include "DwCat.h"
#include "DwPath.h"
#include "File.h"
#include "PrintP.h"

namespace {
DwPrintPart &part(Widget w) { return reinterpret_cast<DwPrintWidget>(w)->print; }
const char *text(int number) { return DwCatText(dw_set_print, number); }

// Owns an XtMalloc'ed string.
struct XtText {
    // Null until split() fills it through &s; XtFree accepts null, so a split that fails halfway
    // still cleans up. Copying is deleted because two owners would free one string.
    char *s = nullptr;
    XtText() = default;
    XtText(const XtText &) = delete;
    XtText &operator=(const XtText &) = delete;
    ~XtText() { XtFree(s); }
};

// The chooser's directory and base name of an absolute PATH; false when it cannot be split.
bool split(const char *path, XtText &dir, XtText &base) { return GetDirectoryAndBasename(path, &dir.s, &base.s); }

std::string current_directory(Widget chooser)
{
    char *dir = nullptr;
    XtVaGetValues(chooser, "currentDirectory", &dir, nullptr);
    return dir ? dir : "";
}

void set_directory(Widget chooser, const char *dir) { XtVaSetValues(chooser, "currentDirectory", dir, nullptr); }

void set_name_field(Widget chooser, const char *name)
{
    XmTextFieldSetString(DwFileGetChild(chooser, DW_FILE_TEXT), const_cast<char *>(name));
}

void show_chooser(Widget chooser, const char *name)
{
    DwFileReset(chooser);
    // Set after the reset, so that the reset cannot undo the name.
    set_name_field(chooser, name);
    XtVaSetValues(DwFileGetChild(chooser, DW_FILE_GRID), "numSelectedCells", 0, nullptr);
    XtManageChild(chooser);
}

void chosen_file(Widget w, Widget chooser, const std::string &name)
{
    XmTextFieldSetString(part(w).file_text, const_cast<char *>(name.c_str()));
    XtUnmanageChild(chooser);
}

// Ends in one of three ways: a message with the chooser left open, a move to another directory, or
// a full path handed to chosen_file(), which closes the chooser.
void chooser_ok(Widget chooser, XtPointer client, XtPointer call)
{
    Widget w = static_cast<Widget>(client);
    const char *name = static_cast<DwFileCallbackStruct *>(call)->value;
    if (!name || !*name)
        return DwFileUpdateMessageLabel(chooser, text(PRINT_NO_FILENAME));
    if (!AbsolutePath(name, nullptr)) {
        // The root directory is dropped before joining, so "/" and "a.ps" give "/a.ps", not
        // "//a.ps"; "/tmp" gives "/tmp/a.ps".
        const std::string dir = current_directory(chooser);
        return chosen_file(w, chooser, (dir == "/" ? "" : dir) + "/" + name);
    }
    XtText dir, base;
    if (!split(name, dir, base))
        return DwFileUpdateMessageLabel(chooser, text(PRINT_NO_DIRECTORY));
    set_directory(chooser, dir.s);
    // An absolute name without a base part only changes the directory; the chooser stays open with
    // an empty name field.
    if (!base.s)
        return set_name_field(chooser, "");
    chosen_file(w, chooser, name);
}

void chooser_cancel(Widget chooser, XtPointer, XtPointer) { XtUnmanageChild(chooser); }

// Created on first use and then kept in the part, so later openings reuse it. The title resource
// is therefore read only at creation.
Widget chooser_of(Widget w)
{
    DwPrintPart &p = part(w);
    if (!p.chooser) {
        p.chooser = DwFileCreateFileDialog(w, "chooser", nullptr, 0);
        XtVaSetValues(XtParent(p.chooser), XmNtitle, p.chooser_title, XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL,
                      nullptr);
        XtAddCallback(p.chooser, XmNokCallback, chooser_ok, w);
        XtAddCallback(p.chooser, XmNcancelCallback, chooser_cancel, nullptr);
        // Clears the stored pointer when the chooser is destroyed, so that the next chooser_of()
        // builds a new one instead of returning a dead widget.
        XtAddCallback(p.chooser, XmNdestroyCallback, [](Widget, XtPointer w, XtPointer) {
            part(static_cast<Widget>(w)).chooser = nullptr;
        }, w);
    }
    return p.chooser;
}
}

void DwPrintChooserAction(Widget button, XtPointer, XtPointer)
{
    Widget w = DwPrintOf(button);
    DwPrintClearMessage(w);
    Widget chooser = chooser_of(w);
    char *typed = XmTextFieldGetString(part(w).file_text);
    // Two allocators are at work: the trimmed copy goes to free(), the text field's string to
    // XtFree().
    std::unique_ptr<char, decltype(&std::free)> trimmed(NewStrNoWhite(typed), &std::free);
    const std::string name = trimmed ? trimmed.get() : "";
    if (name != typed)
        XmTextFieldSetString(part(w).file_text, const_cast<char *>(name.c_str()));
    XtFree(typed);
    // With an empty or relative name the chooser keeps its current directory and shows the name as
    // typed.
    if (name.empty() || !AbsolutePath(name.c_str(), nullptr))
        return show_chooser(chooser, name.c_str());
    if (IsaValidDirectory(name.c_str())) {
        set_directory(chooser, name.c_str());
        return show_chooser(chooser, "");
    }
    // "/tmp/a.ps" opens the chooser on "/tmp" with "a.ps" in the name field.
    XtText dir, base;
    if (!split(name.c_str(), dir, base))
        return DwPrintSetMessage(w, text(PRINT_NO_DIRECTORY));
    set_directory(chooser, dir.s);
    show_chooser(chooser, base.s ? base.s : "");
}
