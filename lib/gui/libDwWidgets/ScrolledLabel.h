// DwScrolledLabel: one label in a fixed width; arrows at the ends scroll a text that is wider.
#pragma once
#include <Xm/Xm.h>

extern WidgetClass dwScrolledLabelWidgetClass;
typedef struct _DwScrolledLabelClassRec *DwScrolledLabelWidgetClass;
typedef struct _DwScrolledLabelRec *DwScrolledLabelWidget;

#define DwNscrolledAlignment "scrolledAlignment"
#define DwCScrolledAlignment "ScrolledAlignment"
#define DwRScrolledAlignment "ScrolledAlignment"

// The class's create-widgets and calculate-size methods (subclasses may replace them).
void _DwScrolledLabelCreateWidgets(Widget w, Widget request, ArgList args, Cardinal *count);
void _DwScrolledLabelCalculateSize(Widget w, Dimension *width, Dimension *height);

// Finishes the part-offset resolution of CLASS for its synthetic resources (and, for
// managers, synthetic constraint resources with CONSTRAINT_OFFSETS). 0 for a class that is
// neither a primitive nor a manager, else 1.
int DwResolveAllSyntheticOffsets(WidgetClass widget_class, XmOffsetPtr offsets, XmOffsetPtr constraint_offsets);
int DwResolveSyntheticOffsets(WidgetClass widget_class, XmOffsetPtr offsets);
