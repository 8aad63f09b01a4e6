// revlens [Xt options] [directory ...]: the SCCS history browser.
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <unistd.h>

#include "DwTestDump.h"
#include "DwWmType.h"
#include "Tgi.h"
#include "libksm_cat.h"
#include "mgui_resources.h"
#include "mgui_tools.h"
#include "mgui_xargs.h"
#include "rlBaseWin.h"
#include "rlCleanup.h"
#include "rlMergeGui.h"
#include "wsk_startup.h"

const char revlens_version[] = "Crewline 2.1 12/16/98";

namespace {

const char *tr(const char *text) { return dgettext("revlens", text); }

void exit_cb(Widget, XtPointer, XtPointer) { rl_exit(); }

std::string initial_directory()
{
    // An empty KEYSTOW_CURR_ITEM counts as unset, and the working directory is taken instead.
    const char *item = std::getenv("KEYSTOW_CURR_ITEM");
    if (item && *item)
        return item;
    char cwd[1024];
    // getcwd gives null when the path with its terminator does not fit the 1024 bytes; the result
    // is then an empty string.
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}
}  // namespace

int main(int argc, char **argv)
{
    // The version request is answered before any GUI setup, so it needs no display.
    if (wsk_check_if_invoked_for_version(argc, argv, revlens_version))
        return 0;
    wsk_init_gui(argv[0]);
    const char *run_dir = nullptr;
    if (wsk_find_run_dir(&run_dir) || !run_dir || !*run_dir) {
        libksm_print_cwd_error();
        return 255;
    }
    if (std::getenv("PROJECTDIR")) {
        std::fputs(tr("WARNING: the variable PROJECTDIR is set in your environment.\n"
                      "         Performing unset PROJECTDIR.\n"),
                   stderr);
        putenv(const_cast<char *>("PROJECTDIR="));
    }
    DwSetResourceFilePath(run_dir);
    gui_set_xerror_handler("Revlens");

    // Three nulls install Xt's default language procedure, which sets the locale while a display
    // is being opened; it must therefore be in place before XtOpenDisplay.
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    // The catalogs are found relative to the run directory: "/opt/crew/bin" gives
    // "/opt/crew/bin/../lib/locale".
    const std::string locale_dir = std::string(run_dir) + "/../lib/locale";
    bindtextdomain("revlens", locale_dir.c_str());
    textdomain("revlens");

    // The last path component names the program in messages and to Xt: "/opt/crew/bin/revlens"
    // becomes "revlens", and a name without a slash is used whole.
    const char *slash = std::strrchr(argv[0], '/');
    const char *command_word = slash ? slash + 1 : argv[0];
    // XtOpenDisplay removes the options it recognizes from argc and argv. init_Xargs therefore
    // gets the full command line before it and set_Xargs the remainder after it, and the directory
    // loop below sees no Xt options.
    init_Xargs(argc, argv);
    Display *display = XtOpenDisplay(app, nullptr, command_word, "XRevlens", nullptr, 0, &argc, argv);
    if (!display) {
        std::printf(tr("%s: cannot open display, exiting\n"), command_word);
        std::fflush(stdout);
        return 255;
    }
    set_Xargs(argc, argv);

    basewin_init(app, display, argv[0], argc, argv);
    RL_basewin_obj &win = get_basewin();
    RL_merge_gui_install();
    DwTestDumpInstall(app, win.top_shell);
    if (insert_tools_menu(run_dir, win.menu_bar))
        XtVaSetValues(win.help_cascade, XmNpositionIndex, XmLAST_POSITION, nullptr);  // Help stays last
    else
        std::fprintf(stderr, tr("%s: cannot create Crewline menu\n"), command_word);

    RL_cleanup::create(argc, argv, win.top_shell, nullptr);
    win.show();
    if (argc < 2)
        load_dir_in_filelist(initial_directory());
    for (int i = 1; i < argc; ++i)
        load_dir_in_filelist(argv[i]);

    cwConfigResources(display, "XRevlens", run_dir);
    cwConfigHelp(win.help_cascade, revlens_version, run_dir);

    // Closing the window from the window manager runs rl_exit, the same function that is handed to
    // Tgi as its quit procedure.
    Atom delete_window = XmInternAtom(display, const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(win.top_shell, delete_window, exit_cb, nullptr);

    Tgi_set_quit_proc(rl_exit);
    // A nonzero status is only reported; the browser goes on without tool integration.
    if (int status = Tgi_motif_init("KTRX", "KTRX_Revlens", "2.0", "4.0", nullptr, app, win.top_shell))
        std::fprintf(stderr, tr("argv[0]: cannot initialize tool integration: TGI error=%d\n"), status);
    XtAppMainLoop(app);
    return 0;
}
