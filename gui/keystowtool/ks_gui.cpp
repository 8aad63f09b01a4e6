/*
 * Sets up the main window's GUI object, loads the first workspaces and ends the program. The
 * constructor makes the canvas, applies the properties to it, connects callbacks and menus and
 * only then loads. Loading runs a workspace command to get the list, adds parents and children if
 * the properties ask for them, and hands the result to the canvas, with progress and failures told
 * in the footer or a dialog.
 */
#include "ks_gui.h"

#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <cstdio>
#include <cstdlib>
#include <libintl.h>

#include "Tgi.h"
#include "ks_gui_util.h"
#include "ks_canvas_x.h"
#include "ks_dotdot.h"
#include "ks_load.h"
#include "ks_props_shell.h"
#include "ks_resolve_pane.h"
#include "ks_trans_shell.h"
#include "ks_updatenames.h"
#include "ks_ws_commands.h"
#include "ks_ws_props.h"
#include "ks_text.h"
#include "ks_wsviewer.h"
#include "libksm_cat.h"
#include "libsccs_cat.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {

// Null until the constructor runs; get_display and get_app_context then answer null as well.
Wsk_gui *the_gui = nullptr;

// The program context: at its end tool integration says Stopped and the catalogues close.
class KS_cleanup : public Wsk_cleanup {
public:
    explicit KS_cleanup(int argc) : Wsk_cleanup(argc) {}
    ~KS_cleanup() override
    {
        Tgi_quit();
        libksm_fini();
        libsccs_fini();
    }
};

std::unique_ptr<KS_cleanup> program_context;

}  // namespace

Wsk_gui *get_gui() { return the_gui; }

Display *get_display() { return the_gui ? XtDisplay(the_gui->main_window()->main_shell) : nullptr; }

XtAppContext get_app_context()
{
    return the_gui ? XtWidgetToApplicationContext(the_gui->main_window()->main_shell) : nullptr;
}

Wsk_gui::Wsk_gui(main_shell_c *main_window)
    : main_window_(main_window)
{
    // Set before anything else, so that code called during the construction can already use
    // get_gui.
    the_gui = this;
    Widget popup = create_canvas_menu(main_window_->main_draw);
    canvas_ = ks_make_canvas(
        main_window_, popup, [this](const char *text) { print_footer(WSK_GUI_LEFT_FOOTER, text); },
        is_workspace_in_conflict);
    props_.init();
    const bool horizontal = props_.horizontal(), short_names = props_.short_names();
    canvas_->set_orientation(horizontal ? WSK_CANVAS_HORIZONTAL : WSK_CANVAS_VERTICAL);
    canvas_->update_orientation();
    canvas_->set_name_style(short_names ? WSK_CANVAS_SHORT_NAMES : WSK_CANVAS_FULL_NAMES);
    canvas_->update_name_style();
    // The last argument, False, keeps the toggles from calling their callbacks; the canvas already
    // has these settings.
    XmToggleButtonSetState(horizontal ? main_window_->main_hor_tgl : main_window_->main_vertical_tgl, True, False);
    XmToggleButtonSetState(short_names ? main_window_->main_short_tgl : main_window_->main_full_tgl, True, False);
    set_canvas_callbacks();
    connect_menus();
    ws_commands_ = std::make_unique<Ks_ws_commands>(main_window_);
    ws_commands_->connect();
    load_workspaces_auto();
    rt_main_init();
}

Wsk_gui::~Wsk_gui() = default;

void Wsk_gui::set_ws_viewer(std::unique_ptr<KS_wsviewer> viewer) { ws_viewer_ = std::move(viewer); }

void Wsk_gui::print_footer(Wsk_gui_footer_enum which, const char *text)
{
    // A cleared footer holds one blank, so the message area keeps its height.
    ks_set_label(which == WSK_GUI_LEFT_FOOTER ? main_window_->main_left_label : main_window_->main_right_label,
                 text && *text ? text : " ");
}

int Wsk_gui::load_workspaces(const Wsk_wslist *list)
{
    // The result is what the canvas gained, not the length of the list: 5 nodes before and 7 after
    // give 2.
    const auto before = canvas_->get_all_nodes().size();
    ks_scroll_into_view(main_window_, canvas_->load_workspaces(list));
    return static_cast<int>(canvas_->get_all_nodes().size() - before);
}

void Wsk_gui::load_workspaces_auto()
{
    const std::vector<std::string> &startup_args = get_startup_load_list();
    const bool debug = std::getenv("KEYSTOW_GUI_DEBUG") != nullptr;
    ks_props_shell_c *props_shell = create_props_shell();
    Wsk_gui_util::set_textfield_from_envvar(props_shell->ks_props_dir, "KEYSTOW_WS_CMD", true);
    char containing[WSK_PATH_MAX] = "";
    const char *keystow_ws = std::getenv("KEYSTOW_WS");
    // The current directory counts only when there are no arguments and KEYSTOW_WS is unset or
    // empty. A failed search is not reported.
    if (startup_args.empty() && !(keystow_ws && *keystow_ws) && !props_.curr_dir().empty())
        wsk_find_containing_ws(containing, props_.curr_dir().c_str());
    Ks_startup_list list = ks_startup_list(startup_args, keystow_ws, containing, std::getenv("KEYSTOW_WSPATH"));
    if (list.empty()) {
        print_footer(WSK_GUI_LEFT_FOOTER, gettext(ks_no_workspaces_text));
        return;
    }
    char program[WSK_PATH_MAX];
    if (Wsk_errp err = wsk_find_executable("workspace", program)) {
        main_window_->issue_errdialog(err->message());
        return;
    }
    Wsk_gui_load loader;
    print_footer(WSK_GUI_LEFT_FOOTER, gettext("loading workspaces..."));
    const std::string command = ks_list_command(program, list);
    if (debug)
        std::fprintf(stderr, "%s\n\n", command.c_str());
    std::string error;
    loader.build_workspace_list(command, error);
    if (!error.empty()) {
        main_window_->issue_errdialog(error.c_str());
        print_footer(WSK_GUI_LEFT_FOOTER, gettext(ks_no_workspaces_text));
        return;
    }
    // Failing to find parents and children is no reason to stop: the error is shown and the list
    // is loaded without them.
    if (!props_.load_parents_and_children()) {
        loader.no_context();
    } else if (Wsk_errp err = loader.add_parent_children_context()) {
        main_window_->issue_errdialog(err->message());
        loader.no_context();
    }
    const int count = loader.context.get()->count();
    // The plural starts at 2, so a count of 1 reads "loading 1 workspace...".
    print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(gettext("loading %d workspace%s..."), count, count >= 2 ? "s" : "").c_str());
    if (debug) {
        std::fprintf(stderr, "ws_list:");
        Wsk_gui_load::print_wslist(loader.context.get());
        std::fprintf(stderr, "\n");
    }
    const int loaded = load_workspaces(loader.context.get());
    if (loaded == 0)
        print_footer(WSK_GUI_LEFT_FOOTER, gettext(ks_no_workspaces_text));
    else if (loaded == 1)
        print_footer(WSK_GUI_LEFT_FOOTER, gettext("1 workspace loaded"));
    else
        print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(gettext("%d workspaces loaded"), loaded).c_str());
}

void ks_start_program_context(int argc, char **argv)
{
    program_context = std::make_unique<KS_cleanup>(argc);
    program_context->init("keystowtool", argc, argv);
}

void ks_request_exit()
{
    Wsk_gui *gui = get_gui();
    // While the names are being updated the request is refused with a bell and the program goes
    // on. Without a GUI there is no display to ring, and the exit follows at once.
    if (gui && gui_updatenames_running()) {
        XBell(get_display(), 0);
        return;
    }
    ks_exit();
}

void ks_exit()
{
    // Does not return. The context is ended by hand so that its cleanup runs before std::exit
    // destroys the static objects; the pointer is null by then, so it does not run twice.
    rt_quit();
    program_context.reset();
    std::exit(0);
}
