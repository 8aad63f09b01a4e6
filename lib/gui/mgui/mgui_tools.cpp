/*
 * Fills a menu bar's Tools menu from the tool box in the locale directory. insert_tools_menu loads
 * and sorts the tools, turns each usable one into a shell line and gives it a button. The button
 * carries a WskGCommand: activating it calls invoke, which starts the line in a child without
 * waiting, and destroying the button deletes the command.
 */
#include "mgui_tools.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TgiToolbox.h"
#include "libutil_cat.h"
#include "mgui_children.h"
#include "mgui_text.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {

void run_tool(Widget, XtPointer client_data, XtPointer)
{
    static_cast<WskGCommand *>(client_data)->invoke();
}

// The button owns its command, so the command's life ends with the widget.
void forget_tool(Widget, XtPointer client_data, XtPointer)
{
    delete static_cast<WskGCommand *>(client_data);
}

Widget add_cascade(Widget menu_bar)
{
    XmString label = XmStringCreateLocalized(const_cast<char *>(mgui_text(TOOLS_MENU_LABEL)));
    Widget cascade = XtVaCreateWidget("tools_menu_cascade", xmCascadeButtonWidgetClass, menu_bar, XmNlabelString,
                                      label, nullptr);
    XmStringFree(label);
    KeySym mnemonic = XStringToKeysym("W");
    if (mnemonic != NoSymbol)
        XtVaSetValues(cascade, XmNmnemonic, mnemonic, nullptr);
    Widget menu = XmCreatePulldownMenu(menu_bar, const_cast<char *>("tools_menu"), nullptr, 0);
    // The pulldown is a child of the menu bar, and this link is what makes the cascade post it.
    XtVaSetValues(cascade, XmNsubMenuId, menu, nullptr);
    XtManageChild(cascade);
    return menu;
}

void add_button(Widget menu, int number, const TGI_Tool &tool, const std::string &line)
{
    XmString label = XmStringCreateLocalized(const_cast<char *>(tool.label.c_str()));
    Widget button = XtVaCreateManagedWidget(("tool_" + std::to_string(number)).c_str(), xmPushButtonWidgetClass,
                                            menu, XmNlabelString, label, nullptr);
    XmStringFree(label);
    auto *command = new WskGCommand(XtWidgetToApplicationContext(menu), line.c_str());
    XtAddCallback(button, XmNactivateCallback, run_tool, command);
    XtAddCallback(button, XmNdestroyCallback, forget_tool, command);
}
}

pid_t WskGCommand::invoke()
{
    // Fetched before the fork, so the child has just to apply it.
    const mode_t mask = wsk_child_umask();
    pid_t pid = gui_start_unwaited(app_, [this, mask] {
        ::umask(mask);
        execl("/bin/sh", "/bin/sh", "-c", command(), static_cast<char *>(nullptr));
        // Reached when exec has failed, since a successful exec does not return.
        error(libutil_text(UTIL_START_EXEC_FAILED));
        // _exit skips the exit handlers and stdio flushing inherited from the GUI, which would
        // otherwise run in the child too.
        _exit(127);
    });
    if (pid < 0)
        error(libutil_text(UTIL_START_VFORK_FAILED));
    return pid;
}

// With run_dir "/opt/ws" and command "edit -n x", blank is 4, the path "/opt/ws/../bin/edit" is
// cleaned to "/opt/bin/edit", and " -n x" is appended after the quoted path.
std::string gui_tool_command_line(const std::string &run_dir, const std::string &command)
{
    const std::size_t blank = command.find_first_of(" \t");
    const std::string path = run_dir + "/../bin/" + command.substr(0, blank);
    // Rejects a path that would not fit the WSK_PATH_MAX buffer below.
    if (path.size() >= std::size_t(WSK_PATH_MAX))
        return "";
    char clean[WSK_PATH_MAX];
    if (wsk_path_remove_dots(path.c_str(), clean))
        return "";
    return shell_escape(clean) + (blank == std::string::npos ? "" : command.substr(blank));
}

int insert_tools_menu(const char *run_dir, Widget menu_bar)
{
    if (!run_dir)
        return 0;
    char locale_dir[WSK_PATH_MAX];
    const std::string directory = std::string(wsk_get_locale_dir(locale_dir)) + "/Tgi_config";
    TGI_Toolbox toolbox;
    // Loading comes before any widget is made, so a failure leaves the menu bar untouched.
    if (toolbox.loadToolBox(directory.c_str()) != TGI_OK)
        return 0;
    Widget menu = add_cascade(menu_bar);
    // Holds borrowed pointers; toolbox keeps the tools and lives until the function returns.
    std::vector<const TGI_Tool *> tools;
    for (const auto &tool : toolbox.tools())
        tools.push_back(tool.get());
    // strcoll orders the labels by the rules of the current locale.
    std::sort(tools.begin(), tools.end(), [](const TGI_Tool *a, const TGI_Tool *b) {
        return std::strcoll(a->label.c_str(), b->label.c_str()) < 0;
    });
    int number = 0;
    for (const TGI_Tool *tool : tools) {
        // Counts skipped tools as well, so the widget names tool_1, tool_2 and so on follow the
        // sorted position and can have gaps.
        ++number;
        std::string line = tool->error ? "" : gui_tool_command_line(run_dir, tool->command);
        if (!line.empty())
            add_button(menu, number, *tool, line);
    }
    return 1;
}
