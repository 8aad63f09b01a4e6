// Part-offset resolution of the synthetic (pixel-conversion) resource lists.
#include <Xm/ManagerP.h>
#include <Xm/PrimitiveP.h>

#include "ScrolledLabel.h"

namespace {
// A stored offset holds a part index in its upper 16 bits and the offset within the part below.
void resolve(XmSyntheticResource *list, Cardinal count, XmOffsetPtr offsets)
{
    // With offsets[2] equal to 100, a stored 0x00020008 becomes 100 + 8 = 108. The list is changed
    // in place, so it must be resolved once only: a second pass would read 108 as part 0.
    for (Cardinal i = 0; i < count; ++i) {
        Cardinal stored = list[i].resource_offset;
        list[i].resource_offset = static_cast<Cardinal>(offsets[stored >> 16] + (stored & 0xffff));
    }
}
}

int DwResolveAllSyntheticOffsets(WidgetClass wc, XmOffsetPtr offsets, XmOffsetPtr constraint_offsets)
{
    // Climbs the superclasses only to learn which kind of class this is; the lists resolved are
    // those of WC itself. The result is 1 for a primitive or manager class and 0 for others, whose
    // records are left alone.
    for (WidgetClass c = wc; c; c = c->core_class.superclass) {
        if (c == xmPrimitiveWidgetClass) {
            auto *p = reinterpret_cast<XmPrimitiveWidgetClass>(wc);
            if (offsets)
                resolve(p->primitive_class.syn_resources, static_cast<Cardinal>(p->primitive_class.num_syn_resources),
                        offsets);
            return 1;
        }
        if (c == xmManagerWidgetClass) {
            auto *m = reinterpret_cast<XmManagerWidgetClass>(wc);
            if (offsets)
                resolve(m->manager_class.syn_resources, static_cast<Cardinal>(m->manager_class.num_syn_resources),
                        offsets);
            if (constraint_offsets)
                resolve(m->manager_class.syn_constraint_resources,
                        static_cast<Cardinal>(m->manager_class.num_syn_constraint_resources), constraint_offsets);
            return 1;
        }
    }
    return 0;
}

// For classes without constraint resources of their own to resolve; those are skipped when their
// offsets are null.
int DwResolveSyntheticOffsets(WidgetClass wc, XmOffsetPtr offsets)
{
    return DwResolveAllSyntheticOffsets(wc, offsets, nullptr);
}
