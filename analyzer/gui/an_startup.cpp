/*
 * Takes the program from its command line to the point where the event loop can run.
 * analyzer_start drives the steps in a fixed order: run directory, search paths, message
 * catalogue, display, first window with its dialogs, and then the experiment named on the command
 * line or the file chooser. The run directory and program name are kept in file-level strings that
 * later steps read, and steps that need installed files are skipped while run_dir is empty.
 * Helpers that compute command lines for the help viewer take their input as arguments and return
 * strings.
 */
#include "an_startup.h"

#include <Xm/Xm.h>
#include <X11/xpm.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "DwTestDump.h"
#include "File.h"
#include "DwWmType.h"
#include "Tgi.h"
#include "an_dialogs.h"
#include "an_messages.h"
#include "an_open.h"
#include "an_window.h"
#include "analyzer_cat.h"
#include "i18n.h"
#include "ut_support.h"
#include "wsk_exec.h"
#include "wsk_startup.h"

const char* const verstring = "Forgebay 5.0 12/16/98 Performance Analyzer";
XtPointer font_set = nullptr;
bool have_font_set = false;

namespace {

std::string run_dir;
std::string program_name;

// The viewer that the help lines start.
const char* const viewer = "reelview";

void locate_run_directory() {
  // Room for a path of 1024 characters and its terminator; getcwd fails on a longer one and the
  // program exits.
  char cwd[1025];
  if (!getcwd(cwd, sizeof cwd)) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), std::strerror(errno));
    std::exit(1);
  }
  const char* dir = fyuFindExecDir(program_name.c_str(), cwd);
  if (dir) {
    run_dir = dir;
  } else {
    // The catalogue is not open yet.
    std::fputs(an_default(an_set_startup, ST_NO_RUN_DIRECTORY), stderr);
  }
}

void add_graphics_search_path() {
  // Xt fills in %L with the language, %N with the file name and %S with the suffix. The locale's
  // directory comes before the C one, and a path the user has set already stays in front of both.
  const std::string dirs = run_dir + "/../lib/locale/%L/graphics/%N%S:" + run_dir +
                           "/../lib/locale/C/graphics/%N%S";
  const char* old = std::getenv("XFILESEARCHPATH");
  setenv("XFILESEARCHPATH", old ? (std::string(old) + ":" + dirs).c_str() : dirs.c_str(), 1);
}

// The order matters: the locale is taken from the environment and the catalogue search path is set
// before the catalogue is opened.
void open_catalogue() {
  std::setlocale(LC_ALL, "");
  i18n_setnlspath(run_dir.c_str());
  an_catalogue_open();
  std::atexit(close_catalogue);
}

void set_icon(Widget shell) {
  Display* display = XtDisplay(shell);
  Screen* screen = XtScreen(shell);
  // A screen of depth 1 gets no icon window and keeps what the window manager shows by default.
  if (DefaultDepthOfScreen(screen) < 2) return;
  String file = XtResolvePathname(display, nullptr, "48c_analyzer", ".xpm", nullptr, nullptr, 0,
                                  nullptr);
  if (!file) return;
  Pixmap pixmap = 0;
  const int status =
      XpmReadFileToPixmap(display, RootWindowOfScreen(screen), file, &pixmap, nullptr, nullptr);
  // XtResolvePathname returns allocated memory; freeing it before the status test covers success
  // and failure alike.
  XtFree(file);
  if (status != XpmSuccess) return;
  XSetWindowAttributes attributes;
  // With the picture as its background, the X server repaints the icon window itself and no expose
  // handler is needed.
  attributes.background_pixmap = pixmap;
  Window icon = XCreateWindow(display, RootWindowOfScreen(screen), 0, 0, 48, 48, 0,
                              DefaultDepthOfScreen(screen), CopyFromParent, CopyFromParent,
                              CWBackPixmap, &attributes);
  XtVaSetValues(shell, XmNiconWindow, icon, nullptr);
}

// Walks the form's font list: the first font set seen is kept, up to an entry of the default
// tag (a single font of that tag is chosen instead of it); without a font set, the last font.
void choose_font_set(Widget form) {
  XmFontList list = nullptr;
  XtVaGetValues(form, XmNlabelFontList, &list, nullptr);
  XmFontContext context;
  if (!list || !XmFontListInitFontContext(&context, list)) {
    std::printf("%s", an_text(an_set_startup, ST_BAD_FONT_LIST));
    return;
  }
  // With a plain font A, a font set S and then a single font D of the default tag, the walk picks
  // A, replaces it by S and ends with D and have_font_set false. Without D the result is S and
  // have_font_set true.
  XtPointer chosen = nullptr;
  bool chosen_is_set = false, seen_set = false;
  while (XmFontListEntry entry = XmFontListNextEntry(context)) {
    XmFontType type;
    XtPointer font = XmFontListEntryGetFont(entry, &type);
    char* tag = XmFontListEntryGetTag(entry);
    const bool default_tag = tag && std::strcmp(tag, XmFONTLIST_DEFAULT_TAG) == 0;
    // The tag is an allocated copy, so it is compared first and then freed.
    XtFree(tag);
    if (type == XmFONT_IS_FONTSET) {
      if (!seen_set) {
        chosen = font;
        chosen_is_set = seen_set = true;
      }
      if (default_tag) break;
    } else if (default_tag) {
      chosen = font;
      chosen_is_set = false;
      break;
    } else if (!seen_set) {
      chosen = font;
    }
  }
  XmFontListFreeFontContext(context);
  font_set = chosen;
  have_font_set = chosen_is_set;
}

void put_viewer_resources(Display* display, const std::string& options) {
  XrmDatabase db = XtDatabase(display);
  for (const auto& [name, value] : viewer_resources(run_dir, options, locale_directory()))
    XrmPutStringResource(&db, name.c_str(), value.c_str());
}

// With the catalogue open; exits when more than one experiment is named.
void main_window(Display* display, int argc, char** argv) {
  auto* w = new Analyzer_window;  // lives until the program ends
  // base_window is set before the shell is built, and the program name passed on is what makes
  // create_anal_shell build an application shell instead of a popup.
  base_window = w;
  create_anal_shell(w, display, program_name.c_str(), argc, argv);
}

void mainMV(int argc, char** argv) {
  Analyzer_window* w = base_window;
  init_event_handlers(w);
  choose_font_set(w->anal_form);
  XtAddCallback(w->load_fsel, XmNokCallback, virtual_chooser_callback, w);
  XtAddCallback(w->delete_fsel, XmNokCallback, delete_exp_callback, w);
  // XtOpenDisplay has already taken the toolkit's options out of argv, so "-display :0 run.er"
  // arrives here as argc 2 and passes.
  if (argc > 2) {
    std::fprintf(stderr, an_text(an_set_status, MSG_USAGE), program_name.c_str());
    std::exit(1);
  }
  if (argc == 2) {
    // The reason of a failed open goes to the chooser that then opens.
    const int status = open_experiment(argv[1], w);
    if (status != 0) {
      DwFileReset(w->load_fsel);
      check_return_status(w->load_fsel, status);
      XtManageChild(w->load_fsel);
    }
    return;
  }
  activate_file_chooser(w);
}

}  // namespace

const std::string& ana_run_dir() { return run_dir; }

const std::string& locale_directory() {
  static std::string dir;
  // Worked out at the first call made once run_dir is known and then kept, so a later change of
  // locale has no effect. While run_dir is empty the result is an empty string and the next call
  // tries again.
  if (dir.empty() && !run_dir.empty()) {
    const char* locale = std::setlocale(LC_ALL, nullptr);
    dir = run_dir + "/../lib/locale/" + (locale ? locale : "C");
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) dir = run_dir + "/../lib/locale/C";
  }
  return dir;
}

std::vector<std::string> toolkit_options(const std::vector<std::string>& original, int argc,
                                         char** argv) {
  std::vector<std::string> left(argv + 1, argv + argc);
  std::vector<std::string> options;
  // Works as a difference that respects repeats. From the original "-display :0 run.er" and the
  // remaining "run.er", the last word is found and struck off, which leaves "-display" and ":0".
  // Striking off a match keeps one remaining word from accounting for two equal originals.
  for (std::size_t i = 1; i < original.size(); ++i) {
    auto found = std::find(left.begin(), left.end(), original[i]);
    if (found != left.end())
      left.erase(found);
    else
      options.push_back(original[i]);
  }
  return options;
}

std::string shell_option_string(const std::vector<std::string>& options) {
  std::string out;
  // The trailing blank matters: viewer_resources appends the next word directly after the options.
  for (const std::string& o : options) out += shell_escape(o) + " ";
  return out;
}

std::vector<std::pair<std::string, std::string>> viewer_resources(const std::string& run,
                                                                  const std::string& options,
                                                                  const std::string& locale_dir) {
  // Only the run directory is quoted; the shell joins the quoted part and the plain text after it
  // into one word.
  const std::string bin = shell_escape(run) + "/../../bin/";
  auto avx = [&](const char* file) {
    return bin + viewer + " " + options + shell_escape(locale_dir) + "/LC_MESSAGES/" + file + " &";
  };
  return {{"ANALYZER.executionAlias.startPagewell", bin + "show-forgebay-pagewells " + options},
          {"ANALYZER.executionAlias.FBoverView", avx("FBoverview.avx")},
          {"ANALYZER.executionAlias.FBbuild", avx("FBbuild.avx")},
          {"ANALYZER.executionAlias.FBdebug", avx("FBdebug.avx")},
          {"ANALYZER*aboutToolnameVideoExecString", avx("FBoverview.avx")}};
}

XtAppContext analyzer_start(int argc, char** argv) {
  // Runs before any toolkit call, so the version is printed without a display. Just the first two
  // characters are compared, so longer words starting with -V match too.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "-V", 2) == 0) {
      std::printf("%s\n", verstring);
      std::fflush(stdout);
      std::exit(0);
    }
  // The user's NLSPATH is what the catalogue search extends.
  const char* user_nlspath = std::getenv("NLSPATH");
  // Copied because the pointer from getenv may stop being valid once the environment changes.
  // After wsk_init_gui the variable is put back, or removed again if it was not set before.
  const std::string saved_nlspath = user_nlspath ? user_nlspath : "";
  wsk_init_gui(argv[0]);
  if (user_nlspath)
    setenv("NLSPATH", saved_nlspath.c_str(), 1);
  else
    unsetenv("NLSPATH");

  program_name = argv[0];
  locate_run_directory();
  if (!run_dir.empty()) {
    add_graphics_search_path();
    DwSetResourceFilePath(run_dir.c_str());
  }
  // Xt calls the language procedure while it opens a display, so it has to be installed before
  // XtOpenDisplay.
  XtSetLanguageProc(nullptr, nullptr, nullptr);
  XtToolkitInitialize();
  // Opened before the display so that a failure to open the display can be reported from the
  // catalogue.
  if (!run_dir.empty()) open_catalogue();
  XtAppContext app = XtCreateApplicationContext();
  // The words are kept because XtOpenDisplay shortens argv and lowers argc; toolkit_options
  // compares the two to recover what was removed.
  std::vector<std::string> original(argv, argv + argc);
  Display* display =
      XtOpenDisplay(app, nullptr, program_name.c_str(), "ANALYZER", nullptr, 0, &argc, argv);
  if (!display) {
    std::printf(an_text(an_set_startup, ST_NO_DISPLAY), program_name.c_str());
    std::fflush(stdout);
    std::exit(-1);
  }
  const std::string options = shell_option_string(toolkit_options(original, argc, argv));
  main_window(display, argc, argv);
  Widget shell = base_window->anal_shell;
  DwTestDumpInstall(app, shell);
  // Must come before mainMV, which adds callbacks to the load and delete choosers.
  create_window_dialogs(base_window);
  create_mes_shell(shell);
  if (!run_dir.empty()) {
    set_icon(shell);
    put_viewer_resources(display, options);
  }
  // Managed before the shell is realized, so that the shell takes its first size from the form.
  XtManageChild(base_window->anal_form);
  XtRealizeWidget(shell);
  mainMV(argc, argv);
  Tgi_set_quit_proc(exit_notify_proc);
  // A failure here is reported on standard output and the analyzer runs on without the
  // integration.
  if (Tgi_motif_init("KTRX", "KTRX_Analyzer", "4.0", "4.0", "", app, shell) != 0)
    std::printf("Tgi_motif_init() returned error status.\n");
  std::fflush(stdout);
  return app;
}
