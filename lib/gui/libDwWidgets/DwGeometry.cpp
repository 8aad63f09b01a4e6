/*
 * Negotiates sizes between a manager, its children and its parent. Towards children it collects
 * preferred sizes and writes granted fields into the child record; towards the parent it requests
 * a size or answers a size query. Nothing is kept between calls.
 */
#include "DwGeometry.h"

#include <X11/IntrinsicP.h>

void DwChildPreferredSize(Widget child, Widget instigator, Dimension *width, Dimension *height)
{
    *width = child->core.width;
    *height = child->core.height;
    // The instigator is skipped because its own request is still being decided.
    if (child == instigator || !XtIsManaged(child) || !child->core.widget_class->core_class.query_geometry)
        return;
    XtWidgetGeometry reply;
    XtQueryGeometry(child, nullptr, &reply);
    // A child may answer for one dimension only; the other keeps its current size.
    if (reply.request_mode & CWWidth)
        *width = reply.width;
    if (reply.request_mode & CWHeight)
        *height = reply.height;
}

XtGeometryResult DwRequestSize(Widget w, Dimension width, Dimension height, bool query_only)
{
    XtWidgetGeometry request, reply;
    request.request_mode = CWWidth | CWHeight | (query_only ? XtCWQueryOnly : 0);
    request.width = width;
    request.height = height;
    XtGeometryResult result;
    // The bound stops a parent that keeps answering Almost; after 16 rounds the result is still
    // Almost.
    for (int tries = 0; tries < 16; ++tries) {
        result = XtMakeGeometryRequest(w, &request, &reply);
        if (result != XtGeometryAlmost)
            return result;
        // A dimension missing from the compromise is asked for again unchanged.
        request.width = (reply.request_mode & CWWidth) ? reply.width : request.width;
        request.height = (reply.request_mode & CWHeight) ? reply.height : request.height;
    }
    return result;
}

void DwRequestNewSize(Widget w, Dimension width, Dimension height)
{
    if (width != w->core.width || height != w->core.height)
        DwRequestSize(w, width, height);
}

XtGeometryResult DwAnswerQuery(Widget w, XtWidgetGeometry *request, XtWidgetGeometry *reply, Dimension width,
                               Dimension height)
{
    reply->request_mode = CWWidth | CWHeight;
    reply->width = width;
    reply->height = height;
    // Yes needs both dimensions. With a preferred size of 200 by 100, a request for width 200
    // alone gets No if the widget already has that size, else Almost.
    if ((request->request_mode & (CWWidth | CWHeight)) == (CWWidth | CWHeight) && request->width == width &&
        request->height == height)
        return XtGeometryYes;
    if (width == w->core.width && height == w->core.height)
        return XtGeometryNo;
    return XtGeometryAlmost;
}

void DwApplyRequest(Widget child, const XtWidgetGeometry *request, XtGeometryMask fields)
{
    // The fields are written directly, without XtConfigureWidget, so no window is moved or resized
    // here.
    const XtGeometryMask mode = request->request_mode & fields;
    if (mode & CWX)
        child->core.x = request->x;
    if (mode & CWY)
        child->core.y = request->y;
    if (mode & CWWidth)
        child->core.width = request->width;
    if (mode & CWHeight)
        child->core.height = request->height;
    if (mode & CWBorderWidth)
        child->core.border_width = request->border_width;
}
