/*
 * Builds a Motif print dialog as an Xt widget class and runs its print and close actions. The user
 * picks a printer or a file, and the client's print callback is handed a file name to write and
 * reports success through the record's written flag. Printer output goes through a temporary file
 * and the spooler, while file output is written by the client straight to the chosen name.
 * Callbacks start from a child widget and climb to the dialog, whose instance record holds the
 * shared state: destination, paper size, orientation and child widgets. Initialization must create
 * the children before laying out the option rows or setting the destination, because both steps
 * use those widgets.
 */
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/XmP.h>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Caption.h"
#include "DwCat.h"
#include "DwPath.h"
#include "PrintP.h"

namespace {
// The cast is unchecked, so w must be a print dialog and not one of its children; callbacks get
// there through DwPrintOf first.
DwPrintPart &part(Widget w) { return reinterpret_cast<DwPrintWidget>(w)->print; }
DwDialogPart &dialog(Widget w) { return reinterpret_cast<DwPrintWidget>(w)->dialog; }
// Xt and Motif take non-const strings even where they only read them. The cast adds no copy, so
// the result must not be written to when it comes from a literal.
String str(const char *s) { return const_cast<String>(s); }
const char *text(int number) { return DwCatText(dw_set_print, number); }

const char default_three_dots_font[] = "-b&h-lucida-bold-r-normal-sans-20-0-100-100-p-0-iso8859-1";
// The option menus' buttons in their order, with the value each stands for.
struct Choice {
    const char *name;
    int text;
    // Starts at 1, since option_menu stores the button at value - 1 and convert_byte takes 0 as a
    // failed parse.
    int value;
};
const Choice paper_choices[] = {{"us_letter", PRINT_US_LETTER, DW_PAPER_LETTER},
                                {"us_legal", PRINT_US_LEGAL, DW_PAPER_LEGAL},
                                {"a4", PRINT_A4, DW_PAPER_A4}};
const Choice orientation_choices[] = {{"portrait", PRINT_PORTRAIT, DW_PORTRAIT},
                                      {"landscape", PRINT_LANDSCAPE, DW_LANDSCAPE}};

// Offsets are taken from the start of the whole instance record, as Xt requires, and not from the
// print part.
#define OFFSET(field) XtOffsetOf(DwPrintRec, print.field)
#define CALLBACK(name, field) \
    {str(name), str(XtCCallback), str(XtRCallback), sizeof(XtCallbackList), OFFSET(field), XmRImmediate, nullptr}
// The default travels inside the pointer itself, which is what XmRImmediate expects for a small
// value.
#define FLAG(name, cls, field, dflt) \
    {str(name), str(cls), str(XmRBoolean), sizeof(Boolean), OFFSET(field), XmRImmediate, reinterpret_cast<XtPointer>(dflt)}
// Xt compiles this table in place when the class is initialized, so it can't be const. The two
// use...Control flags share one class name, so a single resource line by class can switch both
// rows, while a line by name switches one. The font default is the only one given as XmRString, so
// it passes through the font list converter; the others are immediate values.
XtResource resources[] = {
    {str("helpDialogType"), str("HelpDialogType"), str("HelpDialogQuick"), sizeof(unsigned char),
     XtOffsetOf(DwPrintRec, dialog.help_dialog_type), XmRImmediate, reinterpret_cast<XtPointer>(2)},
    {str("helpVolume"), str(XmRString), str(XmRString), sizeof(String), XtOffsetOf(DwPrintRec, dialog.help_volume),
     XmRImmediate, const_cast<char *>("ixe-help")},
    {str("helpTopic"), str("Topic"), str(XmRString), sizeof(String), XtOffsetOf(DwPrintRec, dialog.help_topic),
     XmRImmediate, const_cast<char *>("PrintDialog")},
    {str("desiredPaperOrientation"), str("DesiredPaperOrientation"), str("PaperOrientation"), sizeof(unsigned char),
     OFFSET(orientation), XmRImmediate, reinterpret_cast<XtPointer>(DW_PORTRAIT)},
    {str("desiredPaperSize"), str("DesiredPaperSize"), str("PaperSize"), sizeof(unsigned char), OFFSET(paper_size),
     XmRImmediate, reinterpret_cast<XtPointer>(DW_PAPER_LETTER)},
    FLAG("destroyOnClose", "DestroyOnClose", destroy_on_close, False),
    {str("chooserTitle"), str("ChooserTitle"), str(XmRString), sizeof(String), OFFSET(chooser_title), XmRImmediate,
     nullptr},
    {str("threeDotsFont"), str("ThreeDotsFont"), str(XmRFontList), sizeof(XmFontList), OFFSET(three_dots_font),
     XmRString, const_cast<char *>(default_three_dots_font)},
    {str("boldFontList"), str(XmCFontList), str(XmRFontList), sizeof(XmFontList), OFFSET(bold_font_list),
     XmRImmediate, nullptr},
    CALLBACK("printCallback", print_callback),
    CALLBACK("paperSizeChangedCallback", paper_size_changed_callback),
    CALLBACK("orientationChangedCallback", orientation_changed_callback),
    FLAG("noResizeControls", XmCNoResize, no_resize_controls, True),
    FLAG("usePaperSizeControl", "UseCustomControls", use_paper_size_control, True),
    FLAG("useOrientationControl", "UseCustomControls", use_orientation_control, True),
};
#undef FLAG
#undef CALLBACK
#undef OFFSET

// String to a one-byte value by PARSE; TYPE names the target in the warning.
Boolean convert_byte(Display *display, XrmValue *from, XrmValue *to, int (*parse)(const char *), const char *type)
{
    // A parser result of 0 means the string was not recognized, which is why no valid setting may
    // have the value 0.
    const int value = parse(static_cast<const char *>(static_cast<void *>(from->addr)));
    if (value == 0 || (to->addr && to->size < sizeof(unsigned char))) {
        XtDisplayStringConversionWarning(display, static_cast<char *>(static_cast<void *>(from->addr)), str(type));
        return False;
    }
    // Static because Xt may pass no destination buffer, and the address handed back must outlive
    // this call. The next conversion overwrites it, so the caller has to copy the byte.
    static unsigned char result;
    result = static_cast<unsigned char>(value);
    if (to->addr)
        *static_cast<unsigned char *>(static_cast<void *>(to->addr)) = result;
    else
        to->addr = static_cast<XPointer>(static_cast<void *>(&result));
    to->size = sizeof(unsigned char);
    return True;
}

Boolean convert_orientation(Display *d, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    return convert_byte(d, from, to, DwPrintOrientationOf, "PaperOrientation");
}

Boolean convert_paper_size(Display *d, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    return convert_byte(d, from, to, DwPrintPaperSizeOf, "PaperSize");
}

// Xt runs this once, before the first dialog is created, so the converters exist by the time
// resource strings for orientation and paper size need them.
void class_initialize()
{
    // XtCacheAll lets Xt reuse the result for a repeated string without calling the converter
    // again.
    XtSetTypeConverter(XmRString, "PaperOrientation", convert_orientation, nullptr, 0, XtCacheAll, nullptr);
    XtSetTypeConverter(XmRString, "PaperSize", convert_paper_size, nullptr, 0, XtCacheAll, nullptr);
}
}

void DwPrintSetMessage(Widget w, const char *message)
{
    XmString s = XmStringCreateLocalized(str(message));
    // The dialog is given a compound string created here, and this function still owns that string
    // and frees it after the call.
    XtVaSetValues(w, "msgLabelString", s, nullptr);
    XmStringFree(s);
}

void DwPrintClearMessage(Widget w)
{
    // The message is blanked only while the dialog has no work area; otherwise it is left as it
    // stands.
    if (!dialog(w).work_area)
        DwPrintSetMessage(w, "");
}

// Climbs from a child to the enclosing print dialog. A dialog passed in comes straight back, and
// null results when no ancestor is one.
Widget DwPrintOf(Widget child)
{
    while (child && !XtIsSubclass(child, dwPrintWidgetClass))
        child = XtParent(child);
    return child;
}

namespace {
std::string field(Widget text_field)
{
    // Motif returns an allocated copy of the text that the caller must release with XtFree, so it
    // is moved into a std::string first.
    char *value = XmTextFieldGetString(text_field);
    std::string copy = value;
    XtFree(value);
    return copy;
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The spooler run on the client's file: true when printed.
bool spool(Widget w, const DwPrintCallbackStruct &record)
{
    if (!exists(record.file_name)) {
        DwPrintSetMessage(w, text(PRINT_FILE_MISSING));
        return false;
    }
    // An empty printer field falls back to the default printer at print time, even if the user
    // cleared the name filled in at creation.
    std::string printer = field(part(w).printer_text);
    if (printer.empty())
        printer = DwPrintDefaultPrinter();
    std::string errors;
    // The command's error text decides as well as its status: any text is shown to the user and
    // counts as failure even when the run itself succeeded. The general failure message appears
    // only when there is no text.
    const bool ok = DwPrintRunSpooler(DwPrintSpoolCommand(printer, record.copies, record.file_name), &errors);
    if (!errors.empty())
        DwPrintSetMessage(w, errors.c_str());
    else if (!ok)
        DwPrintSetMessage(w, text(PRINT_FAILED));
    return ok && errors.empty();
}

void close_dialog(Widget w)
{
    // Cleared first so that a dialog which is only unmanaged does not show an old message when it
    // is managed again.
    DwPrintClearMessage(w);
    // Without a dialog shell as parent the widget is embedded in some other container, and closing
    // it is left to that container's owner.
    if (!XmIsDialogShell(XtParent(w)))
        return;
    // Destroying the shell takes the dialog with it. Xt defers the actual destruction until the
    // current event has been dispatched, so the button callback that led here can still return
    // normally.
    if (part(w).destroy_on_close)
        XtDestroyWidget(XtParent(w));
    else
        XtUnmanageChild(w);
}

// A name the user may write: not a directory, and creatable when it does not exist yet.
bool writable_target(const std::string &name)
{
    if (IsaValidDirectory(name.c_str()))
        return false;
    if (exists(name))
        return true;
    // The only sure test is to create the file. O_EXCL makes the call fail if the name has
    // appeared since the check above, so the unlink below follows only a creation made here. The
    // mode can be 0 because the file is removed at once.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

// Activation callback of the print button. The dialog closes only on success; on each failure it
// stays open, so the user can correct the entry and try again.
void print_action(Widget button, XtPointer, XtPointer)
{
    Widget w = DwPrintOf(button);
    // Zeroed so that written starts out false: a client that does nothing, or has no callback
    // registered, counts as not having printed.
    DwPrintCallbackStruct record{};
    record.copies = 1;
    if (part(w).destination == DW_PRINT_TO_PRINTER) {
        const std::string file = DwPrintTempFile("dwprint");
        if (file.empty())
            return DwPrintSetMessage(w, text(PRINT_FAILED));
        std::snprintf(record.file_name, sizeof record.file_name, "%s", file.c_str());
        XtCallCallbackList(w, part(w).print_callback, &record);
        // The spooler runs only if the client reported its file as written. The result is kept in
        // a variable so the temporary file can be removed on success and failure alike, and before
        // the dialog closes.
        const bool printed = record.written && spool(w, record);
        ::unlink(file.c_str());
        if (printed)
            close_dialog(w);
        return;
    }
    const std::string name = field(part(w).file_text);
    if (name.empty())
        return DwPrintSetMessage(w, text(PRINT_NO_FILENAME));
    // The name must leave room for its terminator: with a buffer of n bytes, a name of n - 1
    // characters is the longest accepted. This check is what lets the memcpy below copy size() + 1
    // bytes.
    if (name.size() >= sizeof record.file_name || !writable_target(name))
        return DwPrintSetMessage(w, text(PRINT_NO_PERMISSION));
    std::memcpy(record.file_name, name.c_str(), name.size() + 1);
    // The client writes the user's file directly, so there is no spooling and nothing to remove
    // afterwards.
    XtCallCallbackList(w, part(w).print_callback, &record);
    if (record.written)
        close_dialog(w);
}

void close_action(Widget button, XtPointer, XtPointer) { close_dialog(DwPrintOf(button)); }

// Brings the stored destination, both toggles and the sensitivity of the entry fields into step.
// The toggles are not in a radio box, so their exclusive behaviour comes from here.
void set_destination(Widget w, int destination)
{
    DwPrintPart &p = part(w);
    p.destination = destination;
    const bool to_file = destination == DW_PRINT_TO_FILE;
    // The last argument False suppresses the value-changed callback, which would otherwise call
    // back into this function through destination_chosen.
    XmToggleButtonSetState(p.printer_toggle, !to_file, False);
    XmToggleButtonSetState(p.file_toggle, to_file, False);
    XtSetSensitive(p.printer_text, !to_file);
    XtSetSensitive(p.file_text, to_file);
    XtSetSensitive(p.dots, to_file);
}

// Ignores whether the toggle went on or off. Clicking the one already set would turn it off, and
// set_destination turns it back on.
void destination_chosen(Widget toggle, XtPointer destination, XtPointer)
{
    Widget w = DwPrintOf(toggle);
    DwPrintClearMessage(w);
    // The destination was packed into the client data pointer by toggle, so it is unpacked as an
    // integer and never dereferenced.
    set_destination(w, static_cast<int>(reinterpret_cast<std::intptr_t>(destination)));
}

// Makes the option menus display the stored values. Setting the menu history does not activate a
// button, so the client's changed callbacks stay silent.
void show_choices(Widget w)
{
    DwPrintPart &p = part(w);
    // The range check guards the array index. Paper size 2, for example, selects paper_buttons[1],
    // while 0 would index before the array and is skipped.
    if (p.paper_size >= 1 && p.paper_size <= 3)
        XtVaSetValues(p.paper_option, XmNmenuHistory, p.paper_buttons[p.paper_size - 1], nullptr);
    if (p.orientation >= 1 && p.orientation <= 2)
        XtVaSetValues(p.orientation_option, XmNmenuHistory, p.orientation_buttons[p.orientation - 1], nullptr);
}

void paper_chosen(Widget button, XtPointer size, XtPointer)
{
    Widget w = DwPrintOf(button);
    DwPrintClearMessage(w);
    // Stored before the callbacks run, so a client that queries the dialog from its callback
    // already sees the new size.
    part(w).paper_size = static_cast<unsigned char>(reinterpret_cast<std::intptr_t>(size));
    // The call data is the size itself cast to a pointer, not the address of a structure, so
    // clients must convert it back to an integer.
    XtCallCallbackList(w, part(w).paper_size_changed_callback, reinterpret_cast<XtPointer>(std::intptr_t{part(w).paper_size}));
}

void orientation_chosen(Widget button, XtPointer orientation, XtPointer)
{
    Widget w = DwPrintOf(button);
    DwPrintClearMessage(w);
    part(w).orientation = static_cast<unsigned char>(reinterpret_cast<std::intptr_t>(orientation));
    // Same convention as for the paper size: the call data carries the orientation value itself.
    XtCallCallbackList(w, part(w).orientation_changed_callback,
                       reinterpret_cast<XtPointer>(std::intptr_t{part(w).orientation}));
}

// Places one label and its menu below the caption. With a null left_of_label the pair starts at
// the form's left edge; otherwise it follows that widget on the same line.
void attach_row(Widget label, Widget menu, Widget left_of_label, Widget caption)
{
    if (left_of_label)
        XtVaSetValues(label, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left_of_label, nullptr);
    else
        XtVaSetValues(label, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, caption, XmNbottomAttachment, XmATTACH_FORM,
                  nullptr);
    XtVaSetValues(menu, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, caption, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, label, nullptr);
}

void manage_pair(Widget label, Widget menu, bool on)
{
    // Handling both in one call lets the parent form lay itself out once for the pair.
    Widget pair[] = {label, menu};
    if (on)
        XtManageChildren(pair, 2);
    else
        XtUnmanageChildren(pair, 2);
}

// Also runs when set_values switches a control on or off, so it must set the attachments afresh
// and not rely on earlier ones.
void layout_rows(Widget w)
{
    DwPrintPart &p = part(w);
    if (p.use_paper_size_control)
        attach_row(p.paper_label, p.paper_option, nullptr, p.caption);
    // With the paper control hidden the orientation label attaches to the form, not to the
    // unmanaged paper menu.
    if (p.use_orientation_control)
        attach_row(p.orientation_label, p.orientation_option, p.use_paper_size_control ? p.paper_option : nullptr,
                   p.caption);
    // Managed only after the attachments are in place, so the form does not lay the rows out from
    // stale positions.
    manage_pair(p.paper_label, p.paper_option, p.use_paper_size_control);
    manage_pair(p.orientation_label, p.orientation_option, p.use_orientation_control);
    show_choices(w);
}

Widget bold_label(Widget parent, const char *name, int number, XmFontList font, bool managed)
{
    XmString s = XmStringCreateLocalized(str(text(number)));
    Widget l = XtVaCreateWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNfontList, font, nullptr);
    // The label widget keeps its own copy of the compound string, so this one can go.
    XmStringFree(s);
    if (managed)
        XtManageChild(l);
    return l;
}

Widget toggle(Widget parent, const char *name, int number, int destination)
{
    XmString s = XmStringCreateLocalized(str(text(number)));
    Widget t = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s, XmNindicatorType,
                                       XmONE_OF_MANY, nullptr);
    XmStringFree(s);
    // The destination is packed into the client data pointer, which avoids storage that would have
    // to live as long as the toggle.
    XtAddCallback(t, XmNvalueChangedCallback, destination_chosen, reinterpret_cast<XtPointer>(std::intptr_t{destination}));
    return t;
}

// Any edit removes the last message, since it may describe the old text. XmTextFieldSetString
// triggers this too, so it also runs when initialize fills in the printer name.
void text_changed(Widget field, XtPointer, XtPointer) { DwPrintClearMessage(DwPrintOf(field)); }

void text_activated(Widget field, XtPointer, XtPointer call)
{
    Widget w = DwPrintOf(field);
    XEvent *event = call ? static_cast<XmAnyCallbackStruct *>(call)->event : nullptr;
    // Return in a text field acts as a press of the print button, through the button's own action,
    // so print_action remains the single path for printing.
    XtCallActionProc(dialog(w).buttons[DW_BUTTON_OK], str("ArmAndActivate"), event, nullptr, 0);
}

Widget text_field(Widget parent, const char *name)
{
    Widget t = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, 30, nullptr);
    XtAddCallback(t, XmNvalueChangedCallback, text_changed, nullptr);
    XtAddCallback(t, XmNactivateCallback, text_activated, nullptr);
    return t;
}

// An option menu NAME (its label hidden) with pulldown "pd" and one button per choice;
// BUTTONS by value - 1.
template <size_t N>
Widget option_menu(Widget parent, const char *name, const Choice (&choices)[N], Widget *buttons, XtCallbackProc chosen)
{
    // The pulldown must exist before the option menu, which receives it through XmNsubMenuId at
    // creation.
    Widget pd = XmCreatePulldownMenu(parent, str("pd"), nullptr, 0);
    for (const Choice &c : choices) {
        XmString s = XmStringCreateLocalized(str(text(c.text)));
        Widget b = XtVaCreateManagedWidget(c.name, xmPushButtonWidgetClass, pd, XmNlabelString, s, nullptr);
        XmStringFree(s);
        XtAddCallback(b, XmNactivateCallback, chosen, reinterpret_cast<XtPointer>(std::intptr_t{c.value}));
        // The caller's array needs as many slots as the highest choice value. Indexing by value
        // and not by loop position lets show_choices find a button whatever the table's order.
        buttons[c.value - 1] = b;
    }
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, pd);
    Widget menu = XmCreateOptionMenu(parent, str(name), args, 1);
    // The option menu's built-in label is hidden because create_children puts a separate bold
    // label beside it.
    XtUnmanageChild(XmOptionLabelGadget(menu));
    return menu;
}

// Returns a copy, so that destroy can free the font list the same way whether it came from a
// resource or from this default.
XmFontList default_label_fonts(Widget w) { return XmFontListCopy(XmeGetDefaultRenderTable(w, XmLABEL_FONTLIST)); }

void set_up_buttons(Widget w)
{
    DwDialogPart &d = dialog(w);
    XmString print = XmStringCreateLocalized(str(DwCatText(dw_set_buttons, BTN_PRINT)));
    XtVaSetValues(d.buttons[DW_BUTTON_OK], XmNlabelString, print, nullptr);
    XmStringFree(d.button_labels[DW_BUTTON_OK]);
    // The dialog part takes over the new string, which is why it is not freed here. The previous
    // label is released just above, before its pointer is overwritten.
    d.button_labels[DW_BUTTON_OK] = print;
    // The managed flag is changed together with the widget itself, so the dialog's record agrees
    // with what is shown.
    for (int i : {DW_BUTTON_APPLY, DW_BUTTON_SPARE1, DW_BUTTON_SPARE2})
        d.button_managed[i] = False, XtUnmanageChild(d.buttons[i]);
    for (int i : {DW_BUTTON_OK, DW_BUTTON_CANCEL, DW_BUTTON_HELP})
        d.button_managed[i] = True, XtManageChild(d.buttons[i]);
    // Callbacks already on the button are dropped before ours is added, leaving print_action as
    // the one response to it. The cancel button below is treated the same way.
    XtRemoveAllCallbacks(d.buttons[DW_BUTTON_OK], XmNactivateCallback);
    XtAddCallback(d.buttons[DW_BUTTON_OK], XmNactivateCallback, print_action, nullptr);
    XtRemoveAllCallbacks(d.buttons[DW_BUTTON_CANCEL], XmNactivateCallback);
    XtAddCallback(d.buttons[DW_BUTTON_CANCEL], XmNactivateCallback, close_action, nullptr);
}

// Creation order matters: an attachment names a sibling that must already exist, so the printer
// row comes before the file row and the file field before the dots button.
void create_children(Widget w)
{
    DwPrintPart &p = part(w);
    p.form = XtVaCreateManagedWidget("form", xmFormWidgetClass, w, XmNchildType, DW_INTERNAL_WORK_AREA, XmNmarginWidth,
                                     0, XmNmarginHeight, 0, XmNborderWidth, 0, nullptr);
    p.caption = DwCreateCaption(p.form, "caption", nullptr, 0);
    XtVaSetValues(p.caption, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(p.caption);
    p.label = bold_label(p.caption, "label", PRINT_TO, p.bold_font_list, true);
    XtVaSetValues(p.label, DwNcaptionAlignment, 0, nullptr);
    p.frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, p.caption, DwNstretchHorizontal, False, nullptr);
    p.inner_form = XtVaCreateManagedWidget("form", xmFormWidgetClass, p.frame, nullptr);
    p.printer_toggle = toggle(p.inner_form, "printer_tgl", PRINT_PRINTER, DW_PRINT_TO_PRINTER);
    XtVaSetValues(p.printer_toggle, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    p.printer_text = text_field(p.inner_form, "printer_text");
    XtVaSetValues(p.printer_text, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, p.printer_toggle,
                  XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, p.printer_toggle, nullptr);
    p.file_toggle = toggle(p.inner_form, "file_tgl", PRINT_FILE, DW_PRINT_TO_FILE);
    XtVaSetValues(p.file_toggle, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, p.printer_text, XmNleftAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    p.file_text = text_field(p.inner_form, "file_text");
    // Aligning with the printer field's left edge, and not with the file toggle, keeps both fields
    // in one column even though the toggle labels differ in width.
    XtVaSetValues(p.file_text, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, p.printer_text, XmNleftAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, p.printer_text, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XmString dots = XmStringCreateLocalized(str("..."));
    p.dots = XtVaCreateManagedWidget("...", xmPushButtonWidgetClass, p.inner_form, XmNlabelString, dots, XmNfontList,
                                     p.three_dots_font, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, p.file_text,
                                     XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, p.file_text,
                                     XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, p.file_text,
                                     XmNrightAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(dots);
    XtAddCallback(p.dots, XmNactivateCallback, DwPrintChooserAction, nullptr);

    // The paper and orientation labels start unmanaged, and layout_rows decides which pairs
    // appear.
    p.paper_label = bold_label(p.form, "paper_size_label", PRINT_PAPER_SIZE, p.bold_font_list, false);
    p.paper_option = option_menu(p.form, "paper_size_option", paper_choices, p.paper_buttons, paper_chosen);
    p.orientation_label = bold_label(p.form, "orientation_label", PRINT_ORIENTATION, p.bold_font_list, false);
    p.orientation_option = option_menu(p.form, "orientation_option", orientation_choices, p.orientation_buttons,
                                       orientation_chosen);
}

// Makes the window manager's close command match close_dialog: destroy the shell or merely unmap
// it, according to destroy_on_close. It has to be called again when that flag changes.
void set_delete_response(Widget w)
{
    if (XmIsDialogShell(XtParent(w)))
        XtVaSetValues(XtParent(w), XmNdeleteResponse, part(w).destroy_on_close ? XmDESTROY : XmUNMAP, nullptr);
}

void initialize(Widget, Widget w, ArgList, Cardinal *)
{
    DwPrintPart &p = part(w);
    p.destination = DW_PRINT_TO_PRINTER;
    p.chooser = nullptr;
    // The resource pointer may belong to the caller, so the widget keeps its own copy, which
    // destroy and set_values can free. A null title is replaced by the catalogue text.
    p.chooser_title = XtNewString(p.chooser_title ? p.chooser_title : text(PRINT_CHOOSER_TITLE));
    // Both font lists must be settled before create_children, which passes them to the labels and
    // the dots button.
    p.bold_font_list = p.bold_font_list ? XmFontListCopy(p.bold_font_list) : default_label_fonts(w);
    p.three_dots_font = p.three_dots_font ? XmFontListCopy(p.three_dots_font) : default_label_fonts(w);
    set_up_buttons(w);
    create_children(w);
    layout_rows(w);
    set_destination(w, DW_PRINT_TO_PRINTER);
    XmTextFieldSetString(p.printer_text, str(DwPrintDefaultPrinter().c_str()));
    XtVaSetValues(w, XmNnoResize, p.no_resize_controls, nullptr);
    set_delete_response(w);
}

void realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attributes)
{
    // Xt does not chain realize as it does initialize and destroy, so the base dialog's method has
    // to be called explicitly to create the window.
    dwDialogWidgetClass->core_class.realize(w, mask, attributes);
    // The preferred size becomes the shell's minimum, which keeps the user from shrinking the
    // window below what the contents need.
    if (XtIsShell(XtParent(w)))
        XtVaSetValues(XtParent(w), XmNminWidth, dialog(w).preferred_width, XmNminHeight, dialog(w).preferred_height,
                      nullptr);
}

// Frees only what initialize or set_values allocated. The child widgets are destroyed by Xt.
void destroy(Widget w)
{
    DwPrintPart &p = part(w);
    XtFree(p.chooser_title);
    XmFontListFree(p.bold_font_list);
    XmFontListFree(p.three_dots_font);
}

Boolean set_values(Widget old, Widget, Widget w, ArgList, Cardinal *)
{
    DwPrintPart &p = part(w);
    const DwPrintPart &o = part(old);
    // Pointers are compared, not text, so a different pointer to equal text still makes a new
    // copy. The new title is copied before the old one is freed.
    if (p.chooser_title != o.chooser_title) {
        p.chooser_title = XtNewString(p.chooser_title ? p.chooser_title : text(PRINT_CHOOSER_TITLE));
        XtFree(o.chooser_title);
        // The chooser is optional here; if it exists, its shell's title is updated at once.
        if (p.chooser)
            XtVaSetValues(XtParent(p.chooser), XmNtitle, p.chooser_title, nullptr);
    }
    if (p.destroy_on_close != o.destroy_on_close)
        set_delete_response(w);
    // Font lists are fixed at creation: later changes are discarded, which also keeps the pointers
    // on the copies that destroy will free.
    p.bold_font_list = o.bold_font_list;
    p.three_dots_font = o.three_dots_font;
    // An out-of-range value is rolled back before the comparison below. If the size was 2 and 7 is
    // requested, it returns to 2 and the menus are not touched.
    if (p.paper_size < 1 || p.paper_size > 3)
        p.paper_size = o.paper_size;
    if (p.orientation < 1 || p.orientation > 2)
        p.orientation = o.orientation;
    // layout_rows ends by calling show_choices, so the second branch is needed only when the
    // visible controls stay the same.
    if (p.use_paper_size_control != o.use_paper_size_control || p.use_orientation_control != o.use_orientation_control)
        layout_rows(w);
    else if (p.paper_size != o.paper_size || p.orientation != o.orientation)
        show_choices(w);
    // No redraw is requested, because the visible changes are made through child widgets that
    // repaint themselves.
    return False;
}
}

// The entries are positional, so their order must match the class structures of the core,
// composite, constraint and manager levels and those added by the dialog. The XtInherit and
// XmInherit values take the base dialog's method when the class is initialized.
DwPrintClassRec dwPrintClassRec = {
    {
        reinterpret_cast<WidgetClass>(&dwDialogClassRec),
        str("DwPrint"),
        sizeof(DwPrintRec),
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
        nullptr,
        XtInheritAcceptFocus,
        XtVersion,
        nullptr,
        XtInheritTranslations,
        XtInheritQueryGeometry,
        nullptr,
        nullptr,
    },
    {XtInheritGeometryManager, XtInheritChangeManaged, XtInheritInsertChild, XtInheritDeleteChild, nullptr},
    {nullptr, 0, sizeof(DwDialogConstraintRec), nullptr, nullptr, nullptr, nullptr},
    {XtInheritTranslations, nullptr, 0, nullptr, 0, XmInheritParentProcess, nullptr},
    {False, XmInheritGeoMatrixCreate, XmInheritFocusMovedProc, nullptr},
    {nullptr},
    {nullptr},
};

WidgetClass dwPrintWidgetClass = reinterpret_cast<WidgetClass>(&dwPrintClassRec);

// Creates the shell and the dialog inside it and returns the dialog, not the shell. Nothing is
// shown until the caller manages the result.
Widget DwCreatePrintDialog(Widget parent, const char *name, ArgList args, Cardinal count)
{
    // Copied because one more argument is added for the shell. The caller's arguments go to both
    // widgets, so shell resources such as a title can be passed in the same list.
    std::vector<Arg> list(args, args + count);
    Arg resize;
    XtSetArg(resize, XmNallowShellResize, True);
    list.push_back(resize);
    Widget shell = XtCreatePopupShell((std::string(name) + "_popup").c_str(), xmDialogShellWidgetClass, parent,
                                      list.data(), static_cast<Cardinal>(list.size()));
    Widget w = XtCreateWidget(name, dwPrintWidgetClass, shell, args, count);
    // Ties the shell's life to the dialog's: a client that destroys only the returned widget does
    // not leave an empty shell behind. If the shell is already being destroyed, Xt ignores the
    // second request.
    XtAddCallback(w, XmNdestroyCallback, [](Widget, XtPointer s, XtPointer) { XtDestroyWidget(static_cast<Widget>(s)); },
                  shell);
    return w;
}
