// The library's default drag cursor, made once per process in the canvas colours.
#pragma once
#include <X11/Xlib.h>

class GwCanvas;
Cursor GwDefaultDragCursor(GwCanvas *canvas);
