// Start-up of the analyzer: run directory, search paths, catalogue, display, the first window
// and its dialogs, icon, the help service's viewer lines and tool integration.
#ifndef FORGEBAY_AN_STARTUP_H
#define FORGEBAY_AN_STARTUP_H

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

extern const char* const verstring;

// The font the displays draw text with, chosen from the first window's font list: a font set
// (have_font_set) or a single font (an XFontStruct); null when none could be chosen.
extern XtPointer font_set;
extern bool have_font_set;

// Everything up to the event loop; exits itself for -V, a display that cannot be opened and
// a wrong command line. The application context of the running program.
XtAppContext analyzer_start(int argc, char** argv);

// The run directory; empty when it was not found.
const std::string& ana_run_dir();
// The installation's directory of the current locale, else of the C locale.
const std::string& locale_directory();
// The words of ORIGINAL that the toolkit took out of ARGV (its options).
std::vector<std::string> toolkit_options(const std::vector<std::string>& original, int argc,
                                         char** argv);
// The options quoted for the shell, each followed by one blank.
std::string shell_option_string(const std::vector<std::string>& options);
// The help service's command lines (resource name, value); OPTIONS is quoted already, the
// run and locale directories are quoted here.
std::vector<std::pair<std::string, std::string>> viewer_resources(const std::string& run_dir,
                                                                  const std::string& options,
                                                                  const std::string& locale_dir);

#endif
