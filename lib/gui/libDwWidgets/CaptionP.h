// Private: class, instance and constraint records of DwCaption.
#pragma once
#include <Xm/ManagerP.h>
#include <Xm/RepType.h>

#include "Caption.h"

typedef void (*DwCaptionSizeProc)(Widget);

typedef struct {
    XmRepTypeId alignment_id;
    XmRepTypeId solitary_id;
    DwCaptionSizeProc preferred_size;  // XtInherit: the superclass's
} DwCaptionClassPart;

// The superclass parts come first and in inheritance order, because Xt and Motif reach their own
// part by casting a pointer to this record. The part this class adds therefore goes last.
typedef struct _DwCaptionClassRec {
    CoreClassPart core_class;
    CompositeClassPart composite_class;
    ConstraintClassPart constraint_class;
    XmManagerClassPart manager_class;
    DwCaptionClassPart caption_class;
} DwCaptionClassRec;

extern DwCaptionClassRec dwCaptionClassRec;

typedef struct {
    Dimension margin_width;
    Dimension margin_height;
    Dimension horizontal_spacing;
    Dimension vertical_spacing;
    Dimension caption_width;  // read-only: the caption column
    Boolean stretch_all_horizontal;
    Boolean shift_option_menu_controls;

    Dimension preferred_width;
    Dimension preferred_height;
    Boolean compute_width;
    Boolean compute_height;
    Boolean relayout;
    Widget instigator;
    // These sums are int where the sizes above are Dimension: a Dimension is an unsigned short, so
    // a total above 65535 would wrap in it.
    int total_height;
    int fixed_height;
    int stretch_height;
} DwCaptionPart;

typedef struct _DwCaptionRec {
    CorePart core;
    CompositePart composite;
    ConstraintPart constraint;
    XmManagerPart manager;
    DwCaptionPart caption;
} DwCaptionRec;

typedef struct {
    unsigned char caption_alignment;
    Boolean stretch_horizontal;
    Boolean stretch_vertical;
    unsigned char solitary_node;
} DwCaptionConstraintPart;

// Xt allocates one such record for a child, and the Motif manager code expects its own constraint
// part at the start.
typedef struct _DwCaptionConstraintRec {
    XmManagerConstraintPart manager;
    DwCaptionConstraintPart caption;
} DwCaptionConstraintRec, *DwCaptionConstraint;
