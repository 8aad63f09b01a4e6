// Classification of X events and access to their fields.
#pragma once
#include <X11/Xlib.h>
#include <sys/time.h>

extern const char *const GwEventNames[37];

const char *GwEventName(const XEvent *e);
const char *GwEventName(int type);
// Server time of timed events; 0, 0 for the others.
void GwEventTime(const XEvent *e, timeval &time);
// True for a press and also for a release of the button.
bool GwEventMouseLeft(const XEvent *e);
bool GwEventMouseMiddle(const XEvent *e);
bool GwEventMouseRight(const XEvent *e);
// True for the press event alone; a button held during motion does not count.
bool GwEventMouseLeftIsDown(const XEvent *e);
bool GwEventMouseMiddleIsDown(const XEvent *e);
bool GwEventMouseRightIsDown(const XEvent *e);
unsigned GwEventModifierState(const XEvent *e);
bool GwEventShiftIsDown(const XEvent *e);
bool GwEventCtrlIsDown(const XEvent *e);
// Gives -1 when the event type has no position, though -1 can also be a real coordinate while the
// pointer is grabbed.
int GwEventX(const XEvent *e);
int GwEventY(const XEvent *e);
void GwSetEventX(XEvent *e, int value);
void GwSetEventY(XEvent *e, int value);
bool GwEventIsButton(const XEvent *e);
bool GwEventIsKey(const XEvent *e);
bool GwEventIsDown(const XEvent *e);
