// The Notification Entry dialog: one entry's mail address, events and files, edited by the
// notification entry-editing object (Wsk_gui_md_notif_item) and handed to the notification
// sheet by OK and Apply.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>
#include <vector>

class Wsk_gui_md_notif_item;
class WSSfileChooser;

class props_not_shell_c {
public:
    explicit props_not_shell_c(Widget parent);
    ~props_not_shell_c();
    void close();
    void print_footer(const char *text);

    Widget props_not_shell = nullptr, props_not_form = nullptr, props_not_footer = nullptr, props_not_ws = nullptr;
    Widget props_not_mailto = nullptr, props_not_all = nullptr, props_not_specify = nullptr;
    Widget props_not_list = nullptr;
    // The event toggles by slot (the order of the operations).
    Widget events[9] = {};
    std::vector<Widget> specify_widgets;
    // The Add Notification Files chooser, made on first use.
    std::unique_ptr<WSSfileChooser> chooser;
    // The object that edits through the dialog (null while the window has no controller).
    Wsk_gui_md_notif_item *item = nullptr;
    bool open = false;

private:
    void create(Widget parent);
};
