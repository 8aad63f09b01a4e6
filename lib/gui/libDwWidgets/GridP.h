// Private: class and instance records of DwGrid.
#pragma once
#include <Xm/ManagerP.h>

#include "Grid.h"

// The class adds no methods of its own; the pointer gives the struct the member that C requires.
typedef struct {
    XtPointer extension;
} DwGridClassPart;

// Xt reads a class record by position: the parts must run from Core down to this class, in
// superclass order.
typedef struct _DwGridClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    DwGridClassPart grid_class;
} DwGridClassRec;

extern DwGridClassRec dwGridClassRec;

// Only declared here, so code that includes this header can hold the pointer but not look inside.
struct DwGridState;

typedef struct {
    unsigned char scroll_bar_policy;
    Dimension min_cell_width;
    Boolean display_empty_cells;
    Boolean want_backing_store;
    int num_selected;
    XtPointer selected_cells;
    Boolean auto_layout;
    Dimension fixed_width, fixed_height;
    unsigned char selection_policy;
    XtCallbackList default_action, single_selection, multiple_selection, extended_selection, browse_selection,
        text_changed;
    Dimension cell_spacing, highlight_thickness, gridline_thickness;
    unsigned char shadow_type, gridline_type;
    XmFontList heading_font, font;
    DwGridCellData **grid_data;
    DwGridHeading *row_headings, *col_headings;
    DwGridSize *col_widths, *row_heights;
    Dimension pref_width, pref_height;

    DwGridState *state;
} DwGridPart;

// The instance parts must follow the same superclass order, because each superclass finds its own
// fields at a fixed offset.
typedef struct _DwGridRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    DwGridPart grid;
} DwGridRec;
