// xbellcount: prints "ready" once it listens, then "bell" for every XKB bell notification of
// the display, until it is ended.
#include <X11/XKBlib.h>
#include <cstdio>

int main()
{
    int event_base, error_base, major = XkbMajorVersion, minor = XkbMinorVersion;
    Display *d = XkbOpenDisplay(nullptr, &event_base, &error_base, &major, &minor, nullptr);
    if (!d) {
        std::fprintf(stderr, "xbellcount: cannot open the display with XKB\n");
        return 1;
    }
    XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == event_base && reinterpret_cast<XkbAnyEvent *>(&e)->xkb_type == XkbBellNotify) {
            std::printf("bell\n");
            std::fflush(stdout);
        }
    }
}
