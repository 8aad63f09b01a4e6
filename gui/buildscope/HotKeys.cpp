/*
 * Turns the keysyms of a caller's table into keycodes once, in place, so the table must outlive
 * the object; a key press performs the first exact match.
 */
#include "HotKeys.h"

#include "Tool.h"

HotKeys::HotKeys(HotKey *table, int n, Display *display, void *data) : keys(table), clientData(data), count(n)
{
    for (int i = 0; i < count; ++i)
        keys[i].keycode = XKeysymToKeycode(display, keys[i].keysym);
}

bool HotKeys::key(unsigned int keycode, unsigned int state, const char *)
{
    for (int i = 0; i < count; ++i)
        if (keys[i].keycode == keycode && keys[i].modifiers == state) {
            toolPerformVerb(clientData, keys[i].verb, nullptr);
            return true;
        }
    return false;
}
