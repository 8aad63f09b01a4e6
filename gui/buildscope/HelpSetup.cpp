#include "HelpSetup.h"

#include <Xm/Xm.h>
#include <libintl.h>
#include <string>

#include "DwHelp.h"
#include "mgui_children.h"
#include "rundir.h"

const char buildscopeVersion[] = "Forgebay 5.0 12/16/98 buildscope";

namespace {
const char *const comment_address = "forgebay-comments";
}

void configureWindowHelp(Widget shell, Widget help, const HelpItem *items, std::size_t count)
{
    InitHelpSvcs(shell, getRunDirectory(), "Forgebay Building", "help", 0);
    auto label = [](const char *text) { return XmStringCreateLocalized(gettext(text)); };
    XmString overview = label("Help Contents"), demos = label("Demos"), manuals = label("Forgebay Manuals"),
             about = label("About Orrel Forgebay Crewline");
    XtVaSetValues(help, "helpTitle", gettext("Orrel Forgebay Crewline"), "helpVolume", gettext("help"),
                  "commentBoxTitle", gettext("Send Comments"), "overviewLabelString", overview, "overviewTopic",
                  "_hometopic", "overviewManaged", True, "spare1LabelString", demos, "spare1HelpType", 3,
                  "spare1Managed", True, "releaseNotesTopic", "release_notes:_hometopic", "releaseNotesHelpType", 0,
                  "onlineDocLabelString", manuals, "onlineDocTopic", "online-docs", "aboutToolnameLabelString",
                  about, "aboutToolnameManaged", True, "emailAddress", comment_address, "splashVersionLabel",
                  buildscopeVersion, "appVersion", buildscopeVersion, "splashTitle", gettext("About Orrel Forgebay Crewline"),
                  "useSplashVideoButton", False, "useSplashOverviewButton", False, "commentTopic", 6, "appName",
                  "Building", nullptr);
    for (const char *entry : {"tasks", "reference", "tutorial", "keyboardShortcuts", "spare1", "spare2", "spare3",
                              "releaseNotes", "onlineDoc", "spare4", "usingHelp"})
        XtVaSetValues(help, (std::string(entry) + "NewDialog").c_str(), False, nullptr);
    for (const char *entry : {"tasks", "reference", "tutorial", "keyboardShortcuts", "spare2", "usingHelp"})
        XtVaSetValues(help, (std::string(entry) + "Managed").c_str(), False, nullptr);
    XtVaSetValues(help, "releaseNotesHelpDialogType", 0, nullptr);
    for (XmString s : {overview, demos, manuals, about})
        XmStringFree(s);
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += std::string(list.empty() ? "" : " ") + items[i].widget + "(BROWSER_HELP,HELP_TYPE_TOPIC," +
                items[i].topic + ",help)";
    XtVaSetValues(help, "onItems", list.c_str(), nullptr);
    // The viewer is not waited for: the window goes on repainting while it plays.
    XtAddCallback(help, "spare1Callback", showVideoOverviewProc, nullptr);
}
