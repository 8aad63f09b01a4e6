/* Private: class and instance records of the HTML widget. */
#ifndef FORGEBAY_HTMLP_H
#define FORGEBAY_HTMLP_H

#include <Xm/ManagerP.h>

#include "HTML.h"
#include "HTMLlayout.h"

typedef struct {
    int none;
} HTMLClassPart;

/* Finds the image record of an IMG source (loading it unless no_load). */
typedef struct ImageInfo *(*ImageResolveProc)(Widget w, const char *name, XFontStruct *font, int no_load);

/* A range of elements: from (start, start_pos) to (end, end_pos), positions inclusive. */
typedef struct {
    ElementRec *start, *end;
    int start_pos, end_pos;
} HTMLRange;

typedef struct _HTMLClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    HTMLClassPart html_class;
} HTMLClassRec;

extern HTMLClassRec htmlClassRec;

typedef struct {
    /* resources */
    Dimension margin_width, margin_height;
    XtCallbackList anchor_callback, format_callback, link_callback, form_callback;
    char *raw_text, *header_text, *footer_text, *title_text;
    int num_anchor_underlines, num_visitedAnchor_underlines;
    Boolean dashed_anchor_lines, dashed_visitedAnchor_lines;
    Pixel anchor_fg, visitedAnchor_fg, activeAnchor_fg, activeAnchor_bg;
    int percent_vert_space;
    Boolean border_images, fancy_selections, is_index;
    Widget view, vbar, hbar;
    Boolean hbar_top;
    XFontStruct *fonts[HTML_FONT_COUNT];
    XFontStruct *wc_fonts[HTML_FONT_COUNT];
    XmFontList font_list;
    int charset_info, bidir_info;
    Boolean force_reparse;
    XtPointer previously_visited_test, pointer_motion_callback;
    unsigned char scrollbar_placement;
    Boolean wrap_pre, vbar_always;

    /* state */
    unsigned short max_pre_width;
    unsigned short view_width, view_height;
    int doc_width, doc_height;
    int scroll_x, scroll_y;
    Boolean use_hbar, use_vbar, vbar_right;
    struct mark_up *html_objects, *html_header_objects, *html_footer_objects;
    HTMLLayoutContext layout;
    GC draw_gc, wc_gc;
    Boolean scrolled_from_end, scrolled_sideways, passive_copy;
    /* the selection (also the extent of an armed link) and the one being dragged */
    HTMLRange current, pending;
    ElementRec *active_anchor, *tracked_link;
    int press_x, press_y;
    Time press_time, selection_time;
    struct WidgetInfo *widget_list;
    struct FormInfo *form_list;
    ImageResolveProc resolveImage; /* always _HTMLImageResolve */
} HTMLPart;

typedef struct _HTMLRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    HTMLPart html;
} HTMLRec;

#endif
