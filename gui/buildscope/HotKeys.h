// Hot keys: a key with an exact modifier state performs a verb.
#pragma once
#include <X11/Xlib.h>

struct HotKey {
    KeySym keysym;
    unsigned int modifiers;  // must match exactly
    const char *verb;
    KeyCode keycode;  // filled in by HotKeys
};

class HotKeys {
public:
    // The table is not copied.
    HotKeys(HotKey *table, int count, Display *display, void *clientData);
    // Performs the verb of the first entry for KEYCODE and STATE: whether there was one.
    bool key(unsigned int keycode, unsigned int state, const char *text);

    HotKey *keys;
    void *clientData;
    int count;
};
