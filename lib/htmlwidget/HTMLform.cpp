// Form widgets of the HTML widget.
#include "HTMLview.h"

void WidgetRefresh(Widget, ElementRec *) {}
void ImageSubmitForm(struct FormInfo *, XEvent *, const char *, int, int) {}
void HideWidgets(Widget) {}
void MoveWidgets(Widget) {}
