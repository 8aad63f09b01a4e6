/*
 * Shows text in a Motif label and remembers the last formatted message in last_. Help texts
 * overwrite the label without touching last_, so clearHelpMessage() can bring that message back;
 * alerts also ring the bell.
 */
#include "MessageArea.h"

#include <cstdio>

#include "DwDialog.h"

namespace {
constexpr std::size_t message_size = 1024;  // a longer message is cut to fit
}

MessageArea::MessageArea(Widget labelWidget) : label(labelWidget)
{
    XtVaSetValues(label, XmNrecomputeSize, False, nullptr);
    show("");
}

void MessageArea::show(const char *text)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    postMessage(s);
    XmStringFree(s);
}

// An XmString goes straight to the label and is not kept in last_. The label copies it, so callers
// free their own.
void MessageArea::postMessage(XmString text) { XtVaSetValues(label, XmNlabelString, text, nullptr); }

void MessageArea::vpostMessage(const char *format, va_list args)
{
    char buffer[message_size];
    // vsnprintf ends a cut text with a null, so at most 1023 bytes are shown and kept.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    last_ = buffer;
    show(buffer);
}

void MessageArea::postMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vpostMessage(format, args);
    va_end(args);
}

void MessageArea::vpostAlertMessage(const char *format, va_list args)
{
    vpostMessage(format, args);
    DwBell(label);
}

void MessageArea::postAlertMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vpostAlertMessage(format, args);
    va_end(args);
}

void MessageArea::postAlertMessage(XmString text)
{
    postMessage(text);
    DwBell(label);
}

void MessageArea::postHelpMessage(const char *text) { show(text ? text : ""); }

void MessageArea::clearHelpMessage() { show(last_.c_str()); }
