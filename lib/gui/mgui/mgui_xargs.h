// The X toolkit options of the command line (Xargs) and the Help-menu set-up that passes
// them on: the execution aliases in the display's resource database and the Help button's
// texts and video command.
#pragma once
#include <X11/Intrinsic.h>
#include <string>
#include <utility>
#include <vector>

// The command line before toolkit initialisation; after set_Xargs, argv[0] and the words the
// toolkit consumed.
struct Xargs {
    std::vector<std::string> words;
};
Xargs &gui_xargs();

bool init_Xargs(int argc, char **argv);
// ARGV is what the toolkit left: each of its words from index 1 removes the first equal kept
// word from index 1 on.
void set_Xargs(int argc, char **argv);

// Resource specifier and value of each execution alias and the help volume, for APP_NAME
// with the run directory RUN_DIR and the message locale LOCALE. Every path and option word on
// a command line is one quoted shell word.
std::vector<std::pair<std::string, std::string>> cw_alias_resources(const std::string &app_name,
                                                                    const std::string &run_dir,
                                                                    const std::string &locale);
// The overview video's command line of the Help menu.
std::string cw_video_command(const std::string &run_dir, const std::string &locale);

void cwConfigResources(Display *display, const char *app_name, const char *run_dir);
void cwConfigHelp(Widget help_button, const char *version, const char *run_dir);
