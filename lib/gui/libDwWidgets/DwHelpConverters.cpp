// Resource converters of the help dialog kinds and help types.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <optional>

#include "DwHelp.h"
#include "HelpMenuModel.h"

namespace {
// Shared tail of both converters, following the Xt converter protocol. An empty value means the
// word was not recognised. The texts unknown and no_room serve as the type name in the warning,
// which tells the two failures apart for help types.
Boolean convert(Display *display, XrmValue *from, XrmValue *to, std::optional<unsigned char> value,
                const char *unknown, const char *no_room)
{
    if (!value) {
        XtDisplayStringConversionWarning(display, static_cast<char *>(from->addr), const_cast<char *>(unknown));
        return False;
    }
    // Used when the caller supplies no buffer. Both converters share it, so the value must be
    // copied before the next conversion.
    static unsigned char result;
    if (!to->addr) {
        result = *value;
        to->addr = reinterpret_cast<XPointer>(&result);
    } else if (to->size < sizeof(unsigned char)) {
        XtDisplayStringConversionWarning(display, static_cast<char *>(from->addr), const_cast<char *>(no_room));
        return False;
    } else {
        *reinterpret_cast<unsigned char *>(to->addr) = *value;
    }
    to->size = sizeof(unsigned char);
    return True;
}
}

// Widget type 1 becomes 2, and both 2 and 3 become 3. Anything else, including 0 and unknown
// values, counts as a topic.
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
    return convert(display, from, to, DwHelpDialogTypeWord(static_cast<const char *>(from->addr)), "DialogType", "DialogType");
}

Boolean _CvtStringToHelpType(Display *display, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    return convert(display, from, to, DwHelpTypeWord(static_cast<const char *>(from->addr)), "1 HelpType", "2 HelpType");
}

void DwRegisterHelpConverters()
{
    // XtSetTypeConverter covers existing and future application contexts, so one pass per process
    // is enough.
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
