// keystowtool: the workspace configuring GUI.
#include <X11/Xlib.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libgen.h>
#include <libintl.h>
#include <string>
#include <vector>

#include "DwTestDump.h"
#include "DwWmType.h"
#include "forgebay_config.h"
#include "Tgi.h"
#include "ks_curr_item.h"
#include "ks_gui.h"
#include "ks_merge_link.h"
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "mgui_resources.h"
#include "mgui_tools.h"
#include "mgui_util.h"
#include "mgui_xargs.h"
#include "tv.h"
#include "ksm_services.h"
#include "wsk_exec.h"
#include "wsk_startup.h"

namespace {

const char *const version_text = "Crewline 2.1 12/16/98";

// Reads one bus message; the observed patterns act on it while it is received, the merge
// link on what they leave.
void receive_tv_message(XtPointer, int *, XtInputId *id)
{
    // A null message is not by itself an error. Only when the channel reports one is this input
    // removed, since Xt would otherwise keep calling for a descriptor that stays readable.
    Tv_message *m = tv_message_receive();
    if (m) {
        ks_merge_link().receive(m);
        return;
    }
    if (tv_pointer_error(m) != TV_OK)
        XtRemoveInput(*id);
}

}  // namespace

int main(int argc, char **argv)
{
    if (wsk_check_if_invoked_for_version(argc, argv, version_text))
        return 0;
    umask_save();
    wsk_init_gui(argv[0]);
    const char *run_dir = nullptr;
    if (Wsk_errp err = wsk_find_run_dir(&run_dir); err || !run_dir) {
        libksm_print_cwd_error();
        return 255;
    }
    DwSetResourceFilePath(run_dir);
    if (std::getenv("KEYSTOW_CURR_ITEM"))
        set_keystow_curr_item(nullptr);
    gui_set_xerror_handler("keystowtool");

    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    init_Xargs(argc, argv);
    Display *display = XtOpenDisplay(app, nullptr, argv[0], "XKeystow", nullptr, 0, &argc, argv);
    set_Xargs(argc, argv);

    const std::string locale_dir = std::string(run_dir) + "/../lib/locale";
    bindtextdomain("keystow", locale_dir.c_str());
    textdomain("keystow");
    libksm_init();
    libsccs_init();

    if (!display) {
        std::printf(gettext("%s: cannot open display, exiting\n"), argv[0]);
        return 255;
    }
    wsk_setenv("DISPLAY", DisplayString(display));

    std::vector<char> name(argv[0], argv[0] + std::strlen(argv[0]) + 1);
    static main_shell_c main_window;
    main_window.create(display, basename(name.data()), argc, argv);
    DwTestDumpInstall(app, main_window.main_shell);
    if (!insert_tools_menu(run_dir, main_window.main_menubar))
        std::fprintf(stderr, gettext("%s: cannot create Crewline menu\n"), argv[0]);
    else
        XtVaSetValues(main_window.helpButton, XmNpositionIndex, XmLAST_POSITION, nullptr);  // Help stays last
    if (!wsk_set_icon("keystow_48.xpm", main_window.main_shell))
        std::fprintf(stderr, gettext("%s: Warning: cannot set desktop icon\n"), argv[0]);
    XtRealizeWidget(main_window.main_shell);
    cwConfigResources(display, "XKeystow", run_dir);
    cwConfigHelp(main_window.helpButton, "2.1 Beta", run_dir);
    XtVaSetValues(main_window.helpButton, "splashVersionLabel", "Crewline 2.1", "emailAddress", FORGEBAY_COMMENT_ADDRESS,
                  nullptr);

    Tv_string procid(tv_open_session(run_dir));
    if (tv_pointer_error(procid.get()) != TV_OK) {
        std::fprintf(stderr, "%s", gettext("Unable to open Talvex channel\n"));
        return 255;
    }
    ks_merge_link().set_procid(procid.get());
    XtAppAddInput(app, tv_fd(), reinterpret_cast<XtPointer>(XtInputReadMask), receive_tv_message, nullptr);
    Tv_string session(tv_default_session());
    tv_session_join(session.get());

    set_startup_load_list(std::vector<std::string>(argv + 1, argv + argc));
    static Wsk_gui gui(&main_window);

    Atom delete_window = XmInternAtom(display, const_cast<char *>("WM_DELETE_WINDOW"), False);
    XtVaSetValues(main_window.main_shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(main_window.main_shell, delete_window, main_shell_c::main_exit_btn_callback,
                            &main_window);

    Tgi_set_quit_proc(ks_request_exit);
    Tgi_motif_init("KTRX", "KTRX_Keystowtool", "2.0", "4.0", "USE_EXISTING_TV_FD", app, main_window.main_shell);
    ks_start_program_context(argc, argv);
    XtAppMainLoop(app);
    return 0;
}
