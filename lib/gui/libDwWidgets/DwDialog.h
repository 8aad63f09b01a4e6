// DwDialog: a dialog body with work areas at the top, a separator, a row of up to seven
// buttons (OK, Apply, Cancel, Spare1, Spare2, Help, Spare3) and a message line. DwBell.
#pragma once
#include <Xm/Xm.h>

extern WidgetClass dwDialogWidgetClass;
typedef struct _DwDialogClassRec *DwDialogWidgetClass;
typedef struct _DwDialogRec *DwDialogWidget;

// Child types (XmNchildType): the application's work area, the internal one of subclasses,
// and the dialog's own parts.
enum { DW_WORK_AREA = 0, DW_INTERNAL_WORK_AREA = 19, DW_DIALOG_PART = 20 };

// Over the managed buttons: count, common width and height (largest + 2), largest border,
// and the gap between them in the dialog's width.
void GetButtonsMaxDimensions(Widget dialog, int *count, int *gap, int *width, int *height, int *border);
// Rings the display bell when the widget's audible warning is "bell".
void DwBell(Widget widget);
