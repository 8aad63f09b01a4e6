// Resource converters of the help dialog kinds and help types.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DwHelp.h"
#include "DwPath.h"

namespace {
struct Word {
    const char *names[4];
    unsigned char value;
};

const Word dialog_types[] = {
    {{"BROWSER_HELP", "browser_help", "BH", "bh"}, 0},
    {{"QUICK_HELP", "quick_help", "QH", "qh"}, 1},
    {{"QUICK_SMALL_HELP", "quick_small_help", "QS", "qs"}, 2},
    {{"QUICK_MEDIUM_HELP", "quick_medium_help", "QM", "qm"}, 3},
    {{"QUICK_LARGE_HELP", "quick_large_help", "QL", "ql"}, 4},
};
const Word help_types[] = {
    {{"HELP_TYPE_TOPIC", "help_type_topic", "TT", "tt"}, 0},
    {{"HELP_TYPE_MAN_PAGE", "help_type_man_page", "TM", "tm"}, 1},
    {{"HELP_TYPE_FILE", "help_type_file", "TF", "tf"}, 2},
    {{"HELP_TYPE_APPDEFINED", "help_type_appdefined", "TA", "ta"}, 3},
};

template <std::size_t N>
Boolean convert(Display *display, XrmValue *from, XrmValue *to, const Word (&words)[N], const char *unknown,
                const char *no_room)
{
    char *text = NewStrNoWhite(static_cast<const char *>(from->addr));
    const std::string t = text ? text : "";
    std::free(text);
    for (const Word &w : words) {
        for (const char *name : w.names) {
            if (t != name)
                continue;
            static unsigned char result;
            if (!to->addr) {
                result = w.value;
                to->addr = reinterpret_cast<XPointer>(&result);
            } else if (to->size < sizeof(unsigned char)) {
                XtDisplayStringConversionWarning(display, static_cast<char *>(from->addr), const_cast<char *>(no_room));
                return False;
            } else {
                *reinterpret_cast<unsigned char *>(to->addr) = w.value;
            }
            to->size = sizeof(unsigned char);
            return True;
        }
    }
    XtDisplayStringConversionWarning(display, static_cast<char *>(from->addr), const_cast<char *>(unknown));
    return False;
}
}

int ReturnHelpType(int type)
{
    switch (type) {
    case 1: return HELP_TYPE_MAN_PAGE;
    case 2:
    case 3: return HELP_TYPE_FILE;
    default: return HELP_TYPE_TOPIC;
    }
}

Boolean _CvtStringToHelpDialogType(Display *display, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    return convert(display, from, to, dialog_types, "DialogType", "DialogType");
}

Boolean _CvtStringToHelpType(Display *display, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    return convert(display, from, to, help_types, "1 HelpType", "2 HelpType");
}

void DwRegisterHelpConverters()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *type : {"HelpDialogBrowser", "HelpDialogQuick", "HelpDialogSmallQuick", "HelpDialogMediumQuick",
                             "HelpDialogLargeQuick"})
        XtSetTypeConverter(XtRString, type, _CvtStringToHelpDialogType, nullptr, 0, XtCacheNone, nullptr);
    for (const char *type : {"HelpTypeTopic", "HelpTypeAppDef", "HelpTypeMan", "HelpTypeFile"})
        XtSetTypeConverter(XtRString, type, _CvtStringToHelpType, nullptr, 0, XtCacheNone, nullptr);
}
