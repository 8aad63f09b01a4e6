// DwCaption: a manager laying its children out as a two-column form, a right-aligned caption
// beside each control, rows one under another.
#pragma once
#include <Xm/Xm.h>

extern WidgetClass dwCaptionWidgetClass;
typedef struct _DwCaptionClassRec *DwCaptionWidgetClass;
typedef struct _DwCaptionRec *DwCaptionWidget;

#define DwNcaptionWidth "captionWidth"
#define DwCCaptionWidth "CaptionWidth"
#define DwNstretchAllHorizontal "stretchAllHorizontal"
#define DwCStretchAllHorizontal "StretchAllHorizontal"
#define DwNshiftOptionMenuControls "shiftOptionMenuControls"
#define DwCShiftOptionMenuControls "ShiftOptionMenuControls"
#define DwNcaptionAlignment "captionAlignment"
#define DwCCaptionAlignment "CaptionAlignment"
#define DwRCaptionAlignment "CaptionAlignment"
#define DwNstretchHorizontal "stretchHorizontal"
#define DwCStretchHorizontal "StretchHorizontal"
#define DwNstretchVertical "stretchVertical"
#define DwCStretchVertical "StretchVertical"
#define DwNsolitaryNode "solitaryNode"
#define DwCSolitaryNode "SolitaryNode"
#define DwRSolitaryNode "SolitaryNode"

// Creates (unmanaged) a caption widget.
Widget DwCreateCaption(Widget parent, const char *name, ArgList args, Cardinal count);
