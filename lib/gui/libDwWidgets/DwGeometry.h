// Geometry helpers shared by the manager widgets of the library.
#pragma once
#include <X11/Intrinsic.h>

// A child's preferred size: its current one while it is INSTIGATOR (the child whose request
// is being handled), else its query_geometry answer, else its current size.
void DwChildPreferredSize(Widget child, Widget instigator, Dimension *width, Dimension *height);
// Asks the parent of W for WIDTH by HEIGHT, taking its compromise while it answers Almost.
// QUERY_ONLY asks without changing anything.
XtGeometryResult DwRequestSize(Widget w, Dimension width, Dimension height, bool query_only = false);
// Asks for WIDTH by HEIGHT as DwRequestSize does, unless W has that size already.
void DwRequestNewSize(Widget w, Dimension width, Dimension height);
// query_geometry answer of a manager whose preferred size is WIDTH by HEIGHT.
XtGeometryResult DwAnswerQuery(Widget w, XtWidgetGeometry *request, XtWidgetGeometry *reply, Dimension width,
                               Dimension height);
// Copies the fields of REQUEST that are both requested and in FIELDS (CWX, CWY, CWWidth,
// CWHeight, CWBorderWidth) into CHILD.
void DwApplyRequest(Widget child, const XtWidgetGeometry *request, XtGeometryMask fields);
