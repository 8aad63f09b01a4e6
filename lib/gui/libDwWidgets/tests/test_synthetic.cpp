// Part-offset resolution of synthetic resource lists.
#include <gtest/gtest.h>

#include <Xm/GadgetP.h>
#include <Xm/ManagerP.h>

#include "ScrolledLabel.h"

namespace {
TEST(SyntheticOffsets, ManagerListsBecomePartOffsets)
{
    // The upper 16 bits of an offset pick the class part and the lower 16 the place inside it, so
    // this is byte 4 of part 1.
    XmSyntheticResource resources[] = {
        {const_cast<String>("a"), sizeof(Dimension), (1u << 16) | 4u, nullptr, nullptr}};
    XmSyntheticResource constraints[] = {
        {const_cast<String>("b"), sizeof(Dimension), (2u << 16) | 6u, nullptr, nullptr}};
    // A copy of the manager class record carries the lists, so the real class is not altered.
    XmManagerClassRec subclass = xmManagerClassRec;
    subclass.core_class.superclass = xmManagerWidgetClass;
    subclass.manager_class.syn_resources = resources;
    subclass.manager_class.num_syn_resources = 1;
    subclass.manager_class.syn_constraint_resources = constraints;
    subclass.manager_class.num_syn_constraint_resources = 1;
    XmOffset offsets[] = {0, 100, 0};
    XmOffset constraint_offsets[] = {0, 0, 40};
    EXPECT_EQ(DwResolveAllSyntheticOffsets(reinterpret_cast<WidgetClass>(&subclass), offsets, constraint_offsets), 1);
    // Offsets are rewritten in place: part 1 starts at 100, and 100 + 4 = 104.
    EXPECT_EQ(resources[0].resource_offset, 104u);
    // The constraint list has its own table: part 2 starts at 40, and 40 + 6 = 46.
    EXPECT_EQ(constraints[0].resource_offset, 46u);
}

TEST(SyntheticOffsets, OtherClassesAreLeftAlone)
{
    XmOffset offsets[] = {0, 100};
    // A gadget class is not a manager class, so nothing is resolved.
    EXPECT_EQ(DwResolveSyntheticOffsets(xmGadgetClass, offsets), 0);
}
}
