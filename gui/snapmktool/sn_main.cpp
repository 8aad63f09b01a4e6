// snapmktool [-w workspace] [snapshot file]: makes, updates and extracts snapmark files by
// running snapmk from a window.
#include <Xm/Protocols.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "DwTestDump.h"
#include "DwWmType.h"
#include "Tgi.h"
#include "ksm_services.h"
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "libsnt_cat.h"
#include "mgui_tools.h"
#include "mgui_util.h"
#include "mgui_xargs.h"
#include "sn_command.h"
#include "sn_gui.h"
#include "wsk_startup.h"
#include "wsk_workspace.h"

namespace {
// sn_windows.cpp holds its own copy of this text for the help button of the output window, so a
// new version has to be entered in both places.
const char version[] = "Crewline 2.1 12/16/98";
const char app_class[] = "XSnapmark";

// The program context: its end leaves the bus and closes the catalogues.
class SN_cleanup : public Wsk_cleanup {
public:
    using Wsk_cleanup::Wsk_cleanup;
    // The catalogues close in the reverse of the order in which main() opens them. Deleting the
    // context is what runs this, as main() does when no display can be opened.
    ~SN_cleanup() override
    {
        Tgi_quit();
        libksm_fini();
        libsccs_fini();
        libsnt_fini();
    }
};

void exit_cb(Widget, XtPointer, XtPointer) { get_gui().exit_program(); }
void quit() { get_gui().exit_program(); }

void set_field(Widget field, const std::string &text)
{
    XmTextFieldSetString(field, const_cast<char *>(text.c_str()));
}

// The fields the command line, the environment and the current directory fill.
void fill_fields(main_shell_c &main, const char *ws_option, const char *file_operand)
{
    // The workspace comes from the first source that has one: the -w option, then the environment,
    // then the workspace around the current directory. If all three give nothing, the field is
    // left as it is.
    std::string workspace;
    if (ws_option) {
        workspace = ws_option;
    } else {
        char buf[1024] = "";
        getenv_keystow_ws(buf);
        if (!*buf)
            wsk_find_containing_ws(buf, ".");
        workspace = buf;
    }
    if (!workspace.empty())
        set_field(main.wks_text, workspace);
    const std::string default_file = sn_full_path("snapmark.out");
    // The operand goes only to the Creation form. With "old.out" given and snapmark.out present,
    // Creation shows old.out and Extraction shows the full path of snapmark.out; without that file
    // the Extraction field stays untouched.
    set_field(main.chkpt_text, file_operand ? file_operand : default_file);
    struct stat st;
    if (::stat(default_file.c_str(), &st) == 0)
        set_field(main.chkpt_text_2, default_file);
}
}  // namespace

int main(int argc, char **argv)
{
    if (wsk_check_if_invoked_for_version(argc, argv, version))
        return 0;
    wsk_init_gui(argv[0]);
    const char *run_dir = nullptr;
    if (wsk_find_run_dir(&run_dir) || !run_dir || !*run_dir) {
        libksm_print_cwd_error();
        return 255;
    }
    DwSetResourceFilePath(run_dir);
    // Three nulls install Xt's default language procedure, which sets the locale; this has to come
    // before XtOpenDisplay.
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    init_Xargs(argc, argv);
    // A run directory of /opt/crew/bin gives /opt/crew/bin/../lib/locale, that is
    // /opt/crew/lib/locale.
    const std::string locale_dir = std::string(run_dir) + "/../lib/locale";
    bindtextdomain("snapmk", locale_dir.c_str());
    textdomain("snapmk");

    auto *context = new SN_cleanup(argc);
    context->init("snapmktool", argc, argv);
    libsnt_init();
    libsccs_init();
    libksm_init();

    const char *slash = std::strrchr(argv[0], '/');
    const char *command_word = slash ? slash + 1 : argv[0];
    // Xt takes the options it knows, such as -display, out of argc and argv. The getopt loop must
    // therefore come later, or it would reject them as unknown.
    Display *display = XtOpenDisplay(app, nullptr, command_word, app_class, nullptr, 0, &argc, argv);
    if (!display) {
        std::printf(gettext("%s: cannot open display, exiting\n"), command_word);
        std::fflush(stdout);
        delete context;
        return 255;
    }
    set_Xargs(argc, argv);

    static main_shell_c main_shell;
    main_shell.create(display, command_word, argc, argv, app_class);
    init_gui(app, main_shell);
    DwTestDumpInstall(app, main_shell.shell);
    if (!insert_tools_menu(run_dir, main_shell.menu_bar_1))
        std::fprintf(stderr, gettext("%s cannot create Crewline menu\n"), command_word);
    else
        XtVaSetValues(main_shell.dwMainHelp, XmNpositionIndex, XmLAST_POSITION, nullptr);  // Help stays last

    // Silences getopt's own messages; an unknown option or a -w without its value comes back as
    // '?' and gets the translated usage line below. If -w is repeated, the last one counts.
    opterr = 0;
    const char *ws_option = nullptr;
    for (int c; (c = getopt(argc, argv, "w:")) != -1;) {
        if (c != 'w') {
            std::fprintf(stderr, gettext("usage: %s [-w ws] [snapmarkfile]\n"), command_word);
            return 1;
        }
        ws_option = optarg;
    }
    fill_fields(main_shell, ws_option, optind < argc ? argv[optind] : nullptr);

    if (!wsk_set_icon("snapmk_48.xpm", main_shell.shell))
        std::fprintf(stderr, gettext("%s: Warning: can't create desktop icon\n"), command_word);
    // The form stays managed and keeps its layout but gets no visible window when the shell is
    // realized.
    XtSetMappedWhenManaged(main_shell.extract_form, False);
    sn_actions::map_create_form();
    // Motif must not destroy the shell itself on a window manager close; exit_cb, added below,
    // ends the program through exit_program().
    XtVaSetValues(main_shell.shell, XmNtitle, gettext("Forgebay Snapmarking"), XmNdeleteResponse, XmDO_NOTHING,
                  nullptr);
    XtRealizeWidget(main_shell.shell);
    cwConfigResources(display, app_class, run_dir);
    cwConfigHelp(main_shell.dwMainHelp, version, run_dir);

    Atom delete_window = XmInternAtom(display, const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(main_shell.shell, delete_window, exit_cb, nullptr);
    Tgi_set_quit_proc(quit);
    Tgi_motif_init("KTRX", "KTRX_Snapmktool", "2.0", "4.0", nullptr, app, main_shell.shell);
    XtAppMainLoop(app);
    return 0;
}
