// Internal: what the modules of the HTML widget's Xt class share (drawing, hit testing,
// ranges, links, selection, images).
#ifndef FORGEBAY_HTMLVIEW_H
#define FORGEBAY_HTMLVIEW_H

#include <array>

#include "HTMLP.h"
#include "HTMLform.h"
#include "HTMLimage.h"

inline HTMLPart &html_part(Widget w) { return reinterpret_cast<HTMLWidget>(w)->html; }
// The HTML widget of an action's widget (its view), or null.
Widget html_of_view(Widget view);

// Drawing (view coordinates for rectangles).
void HTMLRedrawRect(Widget w, int x, int y, int width, int height);
void PlaceLine(Widget w, int line);
void TextRefresh(Widget w, ElementRec *e, int from, int to);
// One element of their kind, with the draw GC (made on the first exposure).
void BulletRefresh(Widget w, const ElementRec *e);
void LinefeedRefresh(Widget w, const ElementRec *e);
void ImageRefresh(Widget w, ElementRec *e);
void RefreshElement(Widget w, ElementRec *e);
void DrawArmed(Widget w, ElementRec *e);
void WidgetRefresh(Widget w, ElementRec *e);
ElementRec *LocateElement(Widget w, int x, int y, int *position);
void HTMLClearBelowText(Widget w);

// Ranges and links.
void DrawRange(Widget w, HTMLRange range, bool selected);
void ClearRange(HTMLRange &range);
void ArmLink(Widget w, ElementRec *e);
void DisarmLink(Widget w);
void ClearSelection(Widget w);
// The selection text of a range (pretty with fancySelections unless plain), malloc'd or null.
char *RangeText(Widget w, const HTMLRange &range, bool plain);
// Claims the named selections (CUT_BUFFER0..7 are stored) for the current range.
void OwnSelections(Widget w, char **names, int count, Time time);
// The seven actions by name: the class's own list, and registered with each application.
constexpr Cardinal HTMLActionCount = 7;
extern std::array<XtActionsRec, HTMLActionCount> HTMLActionTable;
void RegisterActions(XtAppContext app);
void CopyToClipboard(Widget w, const char *text);

// Forms.
struct WidgetInfo *MakeWidget(Widget w, const char *tag, int x, int y, int number, struct FormInfo *form);
// The first font of a form widget's font list (an option menu's button), or null.
XFontStruct *GetWidgetFont(Widget w, struct WidgetInfo *info);
int WidgetAscent(Widget w, struct WidgetInfo *info);
void AddNewForm(Widget w, struct FormInfo *form);
void FreeForms(Widget w);
// Frees the records (and destroys their widgets when destroy).
void FreeWidgetRecords(struct WidgetInfo *list, bool destroy);
void ImageSubmitForm(struct FormInfo *form, XEvent *event, const char *name, int x, int y);
void HideWidgets(Widget w);
void MoveWidgets(Widget w);

// Images.
Pixmap InfoToImage(Widget w, ImageInfo *record);
Pixmap NoImage(Widget w);
ImageInfo *_HTMLImageResolve(Widget w, const char *name, XFontStruct *font, int no_load);
void FreeImages(Widget w);
void FreeColors(Display *dpy, Colormap colormap);

// Geometry (HTML.cpp).
void HTMLSetBars(Widget w);
void HTMLReplaceTexts(Widget w, const char *text, const char *header, const char *footer);

#endif
