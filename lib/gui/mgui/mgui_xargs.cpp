/*
 * Builds the shell command lines that start the helper programs and hands them to the toolkit as
 * resources. One process-wide word list sits behind it: init_Xargs fills it, set_Xargs reduces it
 * to what the toolkit consumed, and the command builders append those words to their commands.
 * Both calls therefore have to come before cwConfigResources and cwConfigHelp, which take the list
 * as it stands at that moment.
 */
#include "mgui_xargs.h"

#include <X11/Xresource.h>
#include <Xm/Xm.h>
#include <clocale>

#include "forgebay_config.h"
#include "mgui_text.h"
#include "wsk_exec.h"

namespace {
// Each kept X option as a shell word followed by one blank.
std::string x_options()
{
    std::string out;
    const auto &words = gui_xargs().words;
    // Index 0 is the program name, so a list with fewer than two words yields an empty string.
    for (std::size_t i = 1; i < words.size(); ++i)
        out += shell_escape(words[i]) + " ";
    return out;
}

std::string program(const std::string &run_dir, const std::string &name)
{
    return shell_escape(run_dir + "/../../bin/" + name);
}

std::string document(const std::string &run_dir, const std::string &locale, const std::string &file)
{
    return shell_escape(run_dir + "/../lib/locale/" + locale + "/LC_MESSAGES/" + file);
}

std::string viewer_line(const std::string &run_dir, const std::string &locale, const std::string &file)
{
    return program(run_dir, "reelview") + " " + x_options() + " " + document(run_dir, locale, file);
}

std::string message_locale()
{
    // A null second argument only queries the locale, so the result depends on any setlocale call
    // made earlier.
    const char *locale = std::setlocale(LC_MESSAGES, nullptr);
    return locale ? locale : "C";
}

void set_compound(Widget w, const char *resource, const std::string &text)
{
    // The LtoR variant turns each newline of the text into a separator, so multi-line texts keep
    // their lines.
    XmString s = XmStringCreateLtoR(const_cast<char *>(text.c_str()), XmFONTLIST_DEFAULT_TAG);
    XtVaSetValues(w, resource, s, nullptr);
    XmStringFree(s);
}
}

Xargs &gui_xargs()
{
    static Xargs args;
    return args;
}

bool init_Xargs(int argc, char **argv)
{
    gui_xargs().words.assign(argv, argv + argc);
    return true;
}

void set_Xargs(int argc, char **argv)
{
    auto &words = gui_xargs().words;
    // With kept words prog, -display, :0, file and an ARGV of prog, file, the word "file" goes and
    // prog, -display, :0 remain.
    for (int i = 1; i < argc; ++i) {
        // The empty check keeps the start from passing end() when init_Xargs has not run.
        for (auto it = words.begin() + (words.empty() ? 0 : 1); it != words.end(); ++it) {
            if (*it == argv[i]) {
                words.erase(it);
                // Erasing invalidates the iterator, so the scan must stop here; a word given twice
                // loses one copy per occurrence in ARGV.
                break;
            }
        }
    }
}

std::vector<std::pair<std::string, std::string>> cw_alias_resources(const std::string &app_name,
                                                                    const std::string &run_dir,
                                                                    const std::string &locale)
{
    const std::string alias = app_name + ".executionAlias.";
    return {
        {alias + "startPagewell", program(run_dir, "show-forgebay-pagewells") + " " + x_options()},
        {alias + "FBoverView", viewer_line(run_dir, locale, "FBoverview.avx")},
        {alias + "FBbuild", viewer_line(run_dir, locale, "FBbuild.avx")},
        {alias + "FBdebug", viewer_line(run_dir, locale, "FBdebug.avx")},
        {app_name + "*helpVolume", "help"},
    };
}

std::string cw_video_command(const std::string &run_dir, const std::string &locale)
{
    return viewer_line(run_dir, locale, "crewline.overview.avx");
}

void cwConfigResources(Display *display, const char *app_name, const char *run_dir)
{
    XrmDatabase db = XtDatabase(display);
    // Specifier and value go in separately, so a colon inside a quoted option is not parsed as
    // resource syntax.
    for (const auto &[specifier, value] : cw_alias_resources(app_name, run_dir, message_locale()))
        XrmPutStringResource(&db, specifier.c_str(), value.c_str());
}

void cwConfigHelp(Widget help_button, const char *version, const char *run_dir)
{
    XtVaSetValues(help_button, "splashVersionLabel", version, "appVersion", version, nullptr);
    set_compound(help_button, "commentHeaderText", mgui_format(COMMENT_HEADER, version));
    set_compound(help_button, "commentSendText", mgui_format(COMMENT_SEND, FORGEBAY_COMMENT_ADDRESS));
    XmString empty = XmStringCreateLocalized(const_cast<char *>(""));
    XtVaSetValues(help_button, "commentFaxText", empty, nullptr);
    XmStringFree(empty);
    std::string video = cw_video_command(run_dir, message_locale());
    XtVaSetValues(help_button, "aboutToolnameVideoExecString", video.c_str(), nullptr);
}
