// The Xt side of tool integration: the entry point, the bus as an input source, the shells
// that the server's window notices act on, and the quit procedure run from the event loop.
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>

#include <cstring>
#include <list>

#include "Tgi.h"

namespace {

// A registered shell with the flags that Tgi_shell_step carries from one window notice to the
// next.
struct Shell_entry {
    Widget shell;
    Tgi_shell_state state;
};

std::list<Shell_entry> shells;  // the top shell first
XtAppContext app_context = nullptr;
// Zero while no input source is installed, as with USE_EXISTING_TV_FD, where the program reads the
// bus itself.
XtInputId bus_input = 0;

// The procedure is looked up when the timer fires, so one set after the scheduling still takes
// effect.
void run_quit(XtPointer, XtIntervalId *)
{
    if (Tgi_quit_proc proc = Tgi_record().quitProc)
        proc();
}

void bus_readable(XtPointer, int *, XtInputId *id)
{
    // The observed notices are handled in pattern callbacks, so a message that is returned here is
    // just destroyed.
    Tv_message *m = tv_message_receive();
    if (m) {
        tv_message_destroy(m);
        return;
    }
    // A null message alone is no failure; the status carried by the pointer decides whether the
    // bus is lost.
    if (tv_pointer_error(m) != TV_OK) {
        // The broker is gone: the program goes on alone.
        XtRemoveInput(*id);
        bus_input = 0;
        Tgi_integration &rec = Tgi_record_mutable();
        tv_close();
        // With these two flags later sends return their error codes, and Tgi_quit neither sends
        // Stopped nor closes the bus again.
        rec.connected = false;
        rec.alone = true;
    }
}

void act_on(Shell_entry &e, int type)
{
    Widget w = e.shell;
    // XtNiconic belongs to WM shells, and an unrealized shell has no window to act on. Such an
    // entry is skipped with its state unchanged.
    if (!XtIsWMShell(w) || !XtWindow(w))
        return;
    Boolean iconic = False;
    XtVaGetValues(w, XtNiconic, &iconic, nullptr);
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(w);
    int screen = XScreenNumberOfScreen(XtScreen(w));
    switch (Tgi_shell_step(e.state, type, iconic)) {
    case Tgi_window_action::none:
        break;
    case Tgi_window_action::iconify:
        // The resource is changed along with the window because the next notice reads it back as
        // the iconic argument.
        XtVaSetValues(w, XtNiconic, True, nullptr);
        XIconifyWindow(dpy, win, screen);
        break;
    case Tgi_window_action::withdraw:
        XWithdrawWindow(dpy, win, screen);
        break;
    case Tgi_window_action::deiconify:
        XtVaSetValues(w, XtNiconic, False, nullptr);
        XMapWindow(dpy, win);
        break;
    case Tgi_window_action::map:
        XMapWindow(dpy, win);
        break;
    case Tgi_window_action::map_iconified:
        // The resource goes first: a window manager takes the initial state from the window's
        // hints when a withdrawn window is mapped.
        XtVaSetValues(w, XtNiconic, True, nullptr);
        XMapWindow(dpy, win);
        XIconifyWindow(dpy, win, screen);
        break;
    }
    XFlush(dpy);
}

// Serves both window operations and derives the type from the operation name and argument 0:
// Set_Mapped with 1 gives TGI_MAP and with 0 TGI_WITHDRAW, Set_Iconified with 1 gives TGI_ICONIFY
// and with 0 TGI_DEICONIFY.
Tv_callback_action Tgi_window_notice_callback(Tv_message *m, Tv_pattern *p)
{
    if (!Tgi_from_server(m))
        return TV_CALLBACK_PROCESSED;
    auto *record = static_cast<Tgi_notice_record *>(tv_pattern_user(p, 1));
    Tv_string op(tv_message_op(m));
    Tv_string sender(tv_message_sender(m));
    int on = 0;
    tv_message_arg_ival(m, 0, &on);
    bool mapped = op && std::strcmp(op.get(), "KTRX_Forgebay_Set_Mapped") == 0;
    *record = Tgi_notice_record();
    record->type = mapped ? (on ? TGI_MAP : TGI_WITHDRAW) : (on ? TGI_ICONIFY : TGI_DEICONIFY);
    record->sender = sender ? sender.get() : "";
    if (Tgi_msg_callback cb = Tgi_record().messageCallback)
        cb(record);
    // The type is read from the record after the program's callback has had it, so a callback that
    // changes it changes what happens to the shells.
    for (Shell_entry &e : shells)
        act_on(e, record->type);
    return TV_CALLBACK_PROCESSED;
}

// The option string's items: NOQUIT and USE_EXISTING_TV_FD (a name ends at "=").
void read_options(Tgi_integration &rec, const std::string &options)
{
    std::size_t at = 0;
    while (at < options.size()) {
        std::size_t end = options.find(';', at);
        std::string item = options.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // An empty item ends the scan: in "NOQUIT;;USE_EXISTING_TV_FD" the second name is not
        // reached. Unknown names are skipped, and anything after "=" is ignored.
        if (item.empty())
            break;
        std::string name = item.substr(0, item.find('='));
        if (name == "NOQUIT")
            rec.noQuit = true;
        else if (name == "USE_EXISTING_TV_FD")
            rec.useExistingFd = true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
}

// Fills the record and starts the bus step by step, returning at the first failure with the record
// partly filled; Tgi_motif_init does the cleanup.
int init(const char *vendor, const char *tool_name, const char *tool_version, const char *bus_version,
         const char *options, XtAppContext app, Widget shell)
{
    Tgi_integration &rec = Tgi_record_mutable();
    // The reset below clears every field, so the quit procedure is carried across it. A message
    // callback is not, and has to be registered after the start.
    Tgi_quit_proc own_exit = rec.quitProc;  // set by the program before
    rec = Tgi_integration();
    rec.quitProc = own_exit;
    rec.alone = false;
    if (options && *options) {
        rec.options = options;
        // This is a substring search over the whole option text, and it succeeds before the
        // required arguments are looked at.
        if (rec.options.find("ALONE") != std::string::npos) {
            rec.alone = true;
            return 0;
        }
    }
    const struct {
        const char *value;
        std::string *into;
        int error;
    } required[] = {{vendor, &rec.vendor, TGI_E_NO_VENDOR},
                    {tool_name, &rec.toolName, TGI_E_NO_TOOL},
                    {tool_version, &rec.toolVersion, TGI_E_NO_VERSION},
                    {bus_version, &rec.busVersion, TGI_E_NO_BUS_VERSION}};
    for (const auto &r : required) {
        if (!r.value || !*r.value)
            return r.error;
        *r.into = r.value;
    }
    if (rec.busVersion != "4.0")
        return TGI_E_BUS_VERSION;
    read_options(rec, rec.options);
    if (!app)
        return TGI_E_NO_APP;
    if (!shell)
        return TGI_E_NO_SHELL;
    app_context = app;
    if (Tgi_start_tv_init() != 0)
        return TGI_E_JOIN;
    // Without a server procid the start succeeds but leaves the program alone, so no window
    // pattern, input or shell is set up.
    if (rec.alone)
        return 0;
    if (int e = Tgi_register_window_patterns(Tgi_window_notice_callback))
        return e;
    if (!rec.useExistingFd)
        bus_input = XtAppAddInput(app, tv_fd(), reinterpret_cast<XtPointer>(XtInputReadMask), bus_readable, nullptr);
    // Replaces entries left from an earlier start and puts the top shell first.
    shells.assign(1, Shell_entry{shell, {}});
    return complete_simple_tv_init(nullptr);
}

}  // namespace

int Tgi_motif_init(const char *vendor, const char *tool_name, const char *tool_version, const char *bus_version,
                   const char *options, XtAppContext app, Widget shell)
{
    int result = init(vendor, tool_name, tool_version, bus_version, options, app, shell);
    if (result != 0) {
        Tgi_integration &rec = Tgi_record_mutable();
        // The input is removed before Tgi_quit closes the bus. The alone flag is set last, because
        // Tgi_quit sends Stopped only while it is false.
        if (rec.connected) {
            if (bus_input)
                XtRemoveInput(bus_input);
            bus_input = 0;
            Tgi_quit();
        }
        rec.alone = true;
    }
    return result;
}

// Called from inside a bus callback. The zero timeout lets that callback return before the quit
// procedure closes the bus or ends the process.
void Tgi_schedule_quit()
{
    if (app_context)
        XtAppAddTimeOut(app_context, 0, run_quit, nullptr);
}

int Tgi_register_motif_shell(Widget shell)
{
    // The record starts out alone, so a shell registered before Tgi_motif_init is dropped although
    // 0 is returned.
    if (Tgi_record().alone)
        return 0;
    shells.push_back(Shell_entry{shell, {}});
    return 0;
}

int Tgi_unregister_motif_shell(Widget shell)
{
    if (Tgi_record().alone)
        return 0;
    for (auto it = shells.begin(); it != shells.end(); ++it)
        if (it->shell == shell) {
            shells.erase(it);
            // Erasing invalidates the iterator, so the loop must stop here; a shell registered
            // twice keeps its second entry.
            break;
        }
    return 0;
}
