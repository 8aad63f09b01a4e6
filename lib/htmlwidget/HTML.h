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

/* Call data of anchorCallback: the activating event, the link element's id, its visible text
   (newlines as blanks) and its target; the widget frees text and href after the call. */
typedef struct {
    XEvent *event;
    int element_id;
    char *text;
    char *href;
} WbAnchorCallbackData;
typedef WbAnchorCallbackData AnchorCallbackData;

/* previouslyVisitedTestFunction: non-zero when href counts as visited. */
typedef int (*VisitTestProc)(Widget w, char *href);
/* pointerMotionCallback: the link under the pointer, "" when it leaves links. */
typedef void (*PointerMotionProc)(Widget w, char *href);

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

/* An element and a character position in it. */
typedef struct {
    int id;
    int pos;
} ElementRef;

struct WidgetInfo;

/* Public functions (HTMLpublic.cpp). Returned arrays and strings belong to the caller. */
void HTMLSetText(Widget w, char *text, char *header_text, char *footer_text, int element_id,
                 char *target_anchor, struct WidgetInfo *widget_list);
void HTMLAppendText(Widget w, char *text, char *header_text, char *footer_text, int element_id,
                    char *target_anchor, struct WidgetInfo *widget_list);
char *HTMLGetText(Widget w, int mode);
char *HTMLGetTextAndSelection(Widget w, char **start, char **end, char **insert);
int HTMLPositionToId(Widget w, int x, int y);
int HTMLIdToPosition(Widget w, int element_id, int *x, int *y);
void HTMLGotoId(Widget w, int element_id);
int HTMLAnchorToPosition(Widget w, char *name, int *x, int *y);
int HTMLAnchorToId(Widget w, char *name);
int HTMLAnchorHRefToId(Widget w, char *href);
char **HTMLGetHRefs(Widget w, int *count);
int *HTMLGetHRefIds(Widget w, int *count);
char **HTMLGetImageSrcs(Widget w, int *count);
LinkInfo *HTMLGetLinks(Widget w, int *count);
struct WidgetInfo *HTMLGetWidgetInfo(Widget w);
void HTMLFreeWidgetInfo(struct WidgetInfo *list);
void HTMLFreeImageInfo(Widget w);
void HTMLRetestAnchors(Widget w, VisitTestProc test);
void HTMLClearSelection(Widget w);
void HTMLSetSelection(Widget w, ElementRef *start, ElementRef *end);
int HTMLSearchText(Widget w, char *pattern, ElementRef *start, ElementRef *end, int backward, int caseless);
int HTMLHighlightHRef(Widget w, int element_id);
int HTMLUnhighlightHRef(Widget w, int element_id);
void HTMLGetSelectionLines(Widget w, int *first, int *last);
void HTMLGetSelectionLineBreaks(Widget w, int *first, int *last);
void HTMLGotoLineBreak(Widget w, int line_break);
void HTMLSetSensitivity(Widget w, Boolean sensitive);
void HTMLSetPassiveCopyToClipboard(Widget w, Boolean passive);
void HTMLGlobalSetImageDir(char *directory);
void HTMLSetImageDir(Widget w, char *directory);
void HTMLGlobalAddImage(char *name, int count, char **files, int *thresholds);

/* The character-set rules of HTMLcharset.h with the widget's charsetInfo. */
void chkWCbounds1(Widget w, const char *text, int length, int *position);
void chkWCbounds2(Widget w, const char *text, int length, int *position);
char *convWCtoCT(Widget w, char *text);

#ifdef __cplusplus
}
#endif

#endif
