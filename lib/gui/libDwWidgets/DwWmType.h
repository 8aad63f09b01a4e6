// The kind of window manager on the display, and the suite's app-defaults search path.
#pragma once

enum DwWindowMgrType {
    DW_WM_NO_DISPLAY = -1,
    DW_WM_OTHER = 0,
    DW_WM_DESKTOP = 1,   // root property "_DT_SM_WINDOW_INFO"
    DW_WM_MOTIF = 2,     // "_MOTIF_WM_INFO" alone
    DW_WM_ORREL = 3,     // "_ORREL_WM_PROTOCOLS"
};

// Computed once from the root window's properties of the default display, then cached.
int DwGetWindowMgrType();
// Appends DIR/../lib/locale/%L/app-defaults/<SUB>/%N%S and the same for the C locale to
// XFILESEARCHPATH (SUB "CDE" under the desktop window manager, else "non-CDE").
void DwSetResourceFilePath(const char *dir);
