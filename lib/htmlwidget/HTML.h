/* The HTML widget: a Motif manager that parses, lays out and scrolls a hypertext document. */
#ifndef FORGEBAY_HTML_H
#define FORGEBAY_HTML_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass htmlWidgetClass;
typedef struct _HTMLClassRec *HTMLWidgetClass;
typedef struct _HTMLRec *HTMLWidget;

/* Call data of linkCallback: the HREF and ROLE of one base tag (each may be null). */
typedef struct {
    char *href;
    char *role;
} LinkInfo;

/* previouslyVisitedTestFunction: non-zero when href counts as visited. */
typedef int (*visitTestProc)(Widget w, char *href);
/* pointerMotionCallback: the link under the pointer, "" when it leaves links. */
typedef void (*pointerTrackProc)(Widget w, char *href);

#define WbNmarginWidth "marginWidth"
#define WbNmarginHeight "marginHeight"
#define WbNanchorCallback "anchorCallback"
#define WbNresizeformatCallback "resizeformatCallback"
#define WbNlinkCallback "linkCallback"
#define WbNsubmitFormCallback "submitFormCallback"
#define WbNtext "text"
#define WbNheaderText "headerText"
#define WbNfooterText "footerText"
#define WbNtitleText "titleText"
#define WbNanchorUnderlines "anchorUnderlines"
#define WbNvisitedAnchorUnderlines "visitedAnchorUnderlines"
#define WbNdashedAnchorUnderlines "dashedAnchorUnderlines"
#define WbNdashedVisitedAnchorUnderlines "dashedVisitedAnchorUnderlines"
#define WbNanchorColor "anchorColor"
#define WbNvisitedAnchorColor "visitedAnchorColor"
#define WbNactiveAnchorFG "activeAnchorFG"
#define WbNactiveAnchorBG "activeAnchorBG"
#define WbNpercentVerticalSpace "percentVerticalSpace"
#define WbNimageBorders "imageBorders"
#define WbNfancySelections "fancySelections"
#define WbNisIndex "isIndex"
#define WbNview "view"
#define WbNverticalScrollBar "verticalScrollBar"
#define WbNhorizontalScrollBar "horizontalScrollBar"
#define WbNhorizontalScrollOnTop "horizontalScrollOnTop"
#define WbNcharsetInfo "charsetInfo"
#define WbNbidirInfo "bidirInfo"
#define WbNforceReparse "forceReparse"
#define WbNpreviouslyVisitedTestFunction "previouslyVisitedTestFunction"
#define WbNpointerMotionCallback "pointerMotionCallback"
#define WbNscrollBarPlacement "scrollBarPlacement"
#define WbNwrapPreformatText "wrapPreformatText"
#define WbNverticalScrollbarAlways "verticalScrollbarAlways"
/* The 17 fonts ("font", "italicFont", ... "listingFont") and their wide partners ("WCfont",
   "italicWCFont", ...) are named in HTMLFontResourceName. */
const char *HTMLFontResourceName(int role, int wide);

/* The character-set rules of HTMLcharset.h with the widget's charsetInfo. */
void chkWCbounds1(Widget w, const char *text, int length, int *position);
void chkWCbounds2(Widget w, const char *text, int length, int *position);
char *convWCtoCT(Widget w, char *text);

#ifdef __cplusplus
}
#endif

#endif
