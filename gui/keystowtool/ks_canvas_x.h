// The workspace canvas on the main window's drawing area: drawn icons, the images of the
// graphics directory, the drag cursor, the canvas's events, resizing and scrolling.
#pragma once
#include <memory>

#include "ks_canvas.h"
#include "main_shell.h"

// The canvas on MAIN_WINDOW's main_draw with POPUP as the popup menu of every object; FOOTER
// and IN_CONFLICT as for Ks_canvas_setup.
std::unique_ptr<Wsk_canvas> ks_make_canvas(main_shell_c *main_window, Widget popup,
                                           std::function<void(const char *)> footer,
                                           std::function<bool(Wsk_workspace *)> in_conflict);

// Scrolls the main window so that NODE's icon is in view.
void ks_scroll_into_view(main_shell_c *main_window, const Wsk_graph_node *node);
