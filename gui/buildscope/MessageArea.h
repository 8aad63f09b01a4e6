// A footer label: normal messages, alert messages with the bell, and help texts that do not
// replace the last message.
#pragma once
#include <Xm/Xm.h>
#include <cstdarg>
#include <string>

class MessageArea {
public:
    explicit MessageArea(Widget label);

    void postMessage(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void postMessage(XmString text);
    void vpostMessage(const char *format, va_list args);
    void postAlertMessage(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void postAlertMessage(XmString text);
    void vpostAlertMessage(const char *format, va_list args);
    void postHelpMessage(const char *text);
    void clearHelpMessage();

    Widget label;

private:
    void show(const char *text);
    std::string last_;
};
