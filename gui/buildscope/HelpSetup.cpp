/*
 * Fills in the resources of help widgets: labels, topics, which entries are shown, and the help
 * for individual widgets. One function serves a form and takes its task and release notes texts
 * from the caller; the other serves a window and first initializes the help services for its
 * shell. Both build the on-item help as one string, and each ties a spare menu entry to a callback
 * of its own.
 */
#include "HelpSetup.h"

#include <Xm/Xm.h>
#include <libintl.h>
#include <string>

#include "DwHelp.h"
#include "WebUpdateWindow.h"
#include "mgui_children.h"
#include "rundir.h"

const char buildscopeVersion[] = "Forgebay 5.0 12/16/98 buildscope";

namespace {
const char *const comment_address = "forgebay-comments";
constexpr int app_defined_help = 3;  // the entry calls back

// Makes one space-separated entry for each item: widget "quit" with topic "leave" in volume "help"
// gives "quit(BROWSER_HELP,HELP_TYPE_TOPIC,leave,help)". No items give an empty string.
std::string onItems(const HelpItem *items, std::size_t count, const char *volume)
{
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += std::string(list.empty() ? "" : " ") + items[i].widget + "(BROWSER_HELP,HELP_TYPE_TOPIC," +
                items[i].topic + "," + volume + ")";
    return list;
}
}  // namespace

void configureFormHelp(Widget help, const FormHelp &form)
{
    // Each call creates a new XmString that this function must free once the widget has been given
    // it.
    auto label = [](const char *text) { return XmStringCreateLocalized(gettext(text)); };
    XmString overview = label("Help Contents"), tasks = label(form.tasksLabel), manuals = label("Forgebay Manuals"),
             updates = label("Web Updates...");
    // The fourth spare entry becomes the web updates entry: it needs its label, the managed flag
    // and the call-back help type here, and the callback added at the end. The list must end in a
    // null pointer, as XtVaSetValues has no other way to find its end.
    XtVaSetValues(help, "helpTitle", gettext("Forgebay"), "helpVolume", "ixe-help", "overviewLabelString", overview,
                  "splashOverviewTopic", "overViewMain", "overviewTopic", "_hometopic", "tasksLabelString", tasks,
                  "tasksTopic", form.tasksTopic, "releaseNotesTopic", "forgebay.release_notes:_hometopic",
                  "onlineDocLabelString", manuals, "spare4LabelString", updates, "spare4Managed", True,
                  "spare4HelpType", app_defined_help, "commentTopic", 2, nullptr);
    // These are full resource names, because an entry may need its NewDialog flag, its Managed
    // flag or both turned off.
    for (const char *off : {"overviewNewDialog", "overviewManaged", "tasksNewDialog", "referenceNewDialog",
                            "referenceManaged", "tutorialNewDialog", "tutorialManaged", "keyboardShortcutsNewDialog",
                            "keyboardShortcutsManaged", "spare1NewDialog", "spare2NewDialog", "spare3NewDialog",
                            "releaseNotesNewDialog", "onlineDocNewDialog", "spare4NewDialog", "usingHelpManaged",
                            "aboutToolnameManaged"})
        XtVaSetValues(help, off, False, nullptr);
    XtVaSetValues(help, "releaseNotesHelpDialogType", 0, "releaseNotesHelpType", 0, nullptr);
    // Without a label from the caller, the resource is left as it was.
    if (form.releaseNotesLabel) {
        XmString notes = label(form.releaseNotesLabel);
        XtVaSetValues(help, "releaseNotesLabelString", notes, nullptr);
        XmStringFree(notes);
    }
    for (XmString s : {overview, tasks, manuals, updates})
        XmStringFree(s);
    // The temporary string lasts until the end of this statement, so its pointer is valid
    // throughout the call.
    XtVaSetValues(help, "onItems", onItems(form.items, form.count, "ixe-help").c_str(), nullptr);
    XtAddCallback(help, "spare4Callback", web_update_dialog, nullptr);
}

void configureWindowHelp(Widget shell, Widget help, const HelpItem *items, std::size_t count)
{
    // Done before any resource is set, with the shell rather than the help widget.
    InitHelpSvcs(shell, getRunDirectory(), "Forgebay Building", "help", 0);
    auto label = [](const char *text) { return XmStringCreateLocalized(gettext(text)); };
    XmString overview = label("Help Contents"), demos = label("Demos"), manuals = label("Forgebay Manuals"),
             about = label("About Orrel Forgebay Crewline");
    // The first spare entry becomes the demos entry; its help type 3 equals app_defined_help, and
    // its callback is added at the end.
    XtVaSetValues(help, "helpTitle", gettext("Orrel Forgebay Crewline"), "helpVolume", gettext("help"),
                  "commentBoxTitle", gettext("Send Comments"), "overviewLabelString", overview, "overviewTopic",
                  "_hometopic", "overviewManaged", True, "spare1LabelString", demos, "spare1HelpType", 3,
                  "spare1Managed", True, "releaseNotesTopic", "release_notes:_hometopic", "releaseNotesHelpType", 0,
                  "onlineDocLabelString", manuals, "onlineDocTopic", "online-docs", "aboutToolnameLabelString",
                  about, "aboutToolnameManaged", True, "emailAddress", comment_address, "splashVersionLabel",
                  buildscopeVersion, "appVersion", buildscopeVersion, "splashTitle", gettext("About Orrel Forgebay Crewline"),
                  "useSplashVideoButton", False, "useSplashOverviewButton", False, "commentTopic", 6, "appName",
                  "Building", nullptr);
    // Resource names are put together from entry and suffix, so "tasks" sets "tasksNewDialog".
    for (const char *entry : {"tasks", "reference", "tutorial", "keyboardShortcuts", "spare1", "spare2", "spare3",
                              "releaseNotes", "onlineDoc", "spare4", "usingHelp"})
        XtVaSetValues(help, (std::string(entry) + "NewDialog").c_str(), False, nullptr);
    // Hides the entries this window does not offer. The first spare entry must stay out of this
    // list, or the demos entry managed above would be turned off again.
    for (const char *entry : {"tasks", "reference", "tutorial", "keyboardShortcuts", "spare2", "usingHelp"})
        XtVaSetValues(help, (std::string(entry) + "Managed").c_str(), False, nullptr);
    XtVaSetValues(help, "releaseNotesHelpDialogType", 0, nullptr);
    for (XmString s : {overview, demos, manuals, about})
        XmStringFree(s);
    XtVaSetValues(help, "onItems", onItems(items, count, "help").c_str(), nullptr);
    // The viewer is not waited for: the window goes on repainting while it plays.
    XtAddCallback(help, "spare1Callback", showVideoOverviewProc, nullptr);
}
