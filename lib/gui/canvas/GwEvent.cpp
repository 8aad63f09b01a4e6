/*
 * Reads and changes fields of X events without the caller knowing which member of the XEvent union
 * applies. The accessors look at the event type first and touch the member that belongs to it;
 * types without the wanted field give a neutral result such as 0 or -1. Position access goes
 * through one switch that getters and setters share, and the mouse button tests share one helper
 * as well.
 */
#include "GwEvent.h"

// Indexed by event type, so the order is fixed: KeyPress is 2 and MappingNotify 34. The last
// entry, at 36, is the fallback for types outside 0 to 35.
const char *const GwEventNames[37] = {
    "XEvent0", "XEvent1", "KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease", "MotionNotify",
    "EnterNotify", "LeaveNotify", "FocusIn", "FocusOut", "KeymapNotify", "Expose", "GraphicsExpose",
    "NoExpose", "VisibilityNotify", "CreateNotify", "DestroyNotify", "UnmapNotify", "MapNotify",
    "MapRequest", "ReparentNotify", "ConfigureNotify", "ConfigureRequest", "GravityNotify",
    "ResizeRequest", "CirculateNotify", "CirculateRequest", "PropertyNotify", "SelectionClear",
    "SelectionRequest", "SelectionNotify", "ColormapNotify", "ClientMessage", "MappingNotify",
    "LASTEvent", "BadEvent"};

// Type 40 or -1 gives index 36, so the result is a printable name whatever the type.
const char *GwEventName(int type) { return GwEventNames[type >= 0 && type <= 35 ? type : 36]; }
const char *GwEventName(const XEvent *e) { return GwEventName(e->type); }

namespace {
// The x and y fields of the events that carry a position, or none.
template <typename F>
void with_position(XEvent *e, F f)
{
    // The callback gets references into the event itself, so one switch serves reading and
    // writing. For other types it is not called, which leaves a getter's default in place and
    // makes a setter do nothing.
    switch (e->type) {
    case KeyPress: case KeyRelease: f(e->xkey.x, e->xkey.y); break;
    case ButtonPress: case ButtonRelease: f(e->xbutton.x, e->xbutton.y); break;
    case MotionNotify: f(e->xmotion.x, e->xmotion.y); break;
    case EnterNotify: case LeaveNotify: f(e->xcrossing.x, e->xcrossing.y); break;
    case Expose: f(e->xexpose.x, e->xexpose.y); break;
    case GraphicsExpose: f(e->xgraphicsexpose.x, e->xgraphicsexpose.y); break;
    case CreateNotify: f(e->xcreatewindow.x, e->xcreatewindow.y); break;
    case ReparentNotify: f(e->xreparent.x, e->xreparent.y); break;
    case ConfigureNotify: f(e->xconfigure.x, e->xconfigure.y); break;
    case ConfigureRequest: f(e->xconfigurerequest.x, e->xconfigurerequest.y); break;
    case GravityNotify: f(e->xgravity.x, e->xgravity.y); break;
    default: break;
    }
}

bool button(const XEvent *e, unsigned which, bool press_only)
{
    // The type is tested before xbutton is read, since the union holds other data for other
    // events.
    const bool kind = e->type == ButtonPress || (!press_only && e->type == ButtonRelease);
    return kind && e->xbutton.button == which;
}
}  // namespace

void GwEventTime(const XEvent *e, timeval &time)
{
    Time t = 0;
    switch (e->type) {
    case KeyPress: case KeyRelease: t = e->xkey.time; break;
    case ButtonPress: case ButtonRelease: t = e->xbutton.time; break;
    case MotionNotify: t = e->xmotion.time; break;
    case EnterNotify: case LeaveNotify: t = e->xcrossing.time; break;
    case PropertyNotify: t = e->xproperty.time; break;
    case SelectionClear: t = e->xselectionclear.time; break;
    case SelectionRequest: t = e->xselectionrequest.time; break;
    case SelectionNotify: t = e->xselection.time; break;
    default: break;
    }
    // Server time counts milliseconds: 12345 becomes 12 seconds and 345000 microseconds.
    time.tv_sec = static_cast<time_t>(t / 1000);
    time.tv_usec = static_cast<suseconds_t>((t % 1000) * 1000);
}

bool GwEventMouseLeft(const XEvent *e) { return button(e, Button1, false); }
bool GwEventMouseMiddle(const XEvent *e) { return button(e, Button2, false); }
bool GwEventMouseRight(const XEvent *e) { return button(e, Button3, false); }
bool GwEventMouseLeftIsDown(const XEvent *e) { return button(e, Button1, true); }
bool GwEventMouseMiddleIsDown(const XEvent *e) { return button(e, Button2, true); }
bool GwEventMouseRightIsDown(const XEvent *e) { return button(e, Button3, true); }

unsigned GwEventModifierState(const XEvent *e)
{
    // X reports the state as it was just before the event, so a button press does not show its own
    // button.
    switch (e->type) {
    case KeyPress: case KeyRelease: return e->xkey.state;
    case ButtonPress: case ButtonRelease: return e->xbutton.state;
    case MotionNotify: return e->xmotion.state;
    case EnterNotify: case LeaveNotify: return e->xcrossing.state;
    // There is no state field to read, so Shift and Ctrl count as up.
    default: return 0;
    }
}

bool GwEventShiftIsDown(const XEvent *e) { return GwEventModifierState(e) & ShiftMask; }
bool GwEventCtrlIsDown(const XEvent *e) { return GwEventModifierState(e) & ControlMask; }

int GwEventX(const XEvent *e)
{
    int v = -1;
    // The cast only makes the shared switch usable; this callback reads the event and does not
    // write it.
    with_position(const_cast<XEvent *>(e), [&](int &x, int &) { v = x; });
    return v;
}

int GwEventY(const XEvent *e)
{
    int v = -1;
    with_position(const_cast<XEvent *>(e), [&](int &, int &y) { v = y; });
    return v;
}

void GwSetEventX(XEvent *e, int value)
{
    with_position(e, [&](auto &x, auto &) { x = value; });
}

void GwSetEventY(XEvent *e, int value)
{
    with_position(e, [&](auto &, auto &y) { y = value; });
}

bool GwEventIsButton(const XEvent *e) { return e->type == ButtonPress || e->type == ButtonRelease; }
bool GwEventIsKey(const XEvent *e) { return e->type == KeyPress || e->type == KeyRelease; }
bool GwEventIsDown(const XEvent *e) { return e->type == KeyPress || e->type == ButtonPress; }
