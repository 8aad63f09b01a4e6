// The experiment's catalogue of named sample sets.
#include <gtest/gtest.h>

#include "sample_sel.h"

namespace {

TEST(Catalog, LookupMakesOneEntryPerLabel) {
  Experiment* exp = reinterpret_cast<Experiment*>(0x1000);   // a tag, never dereferenced
  Sample_sel_catalog catalog(exp);
  EXPECT_STREQ(catalog.prototype->get_label(), "<No name>");
  Catalogable* all = catalog.lookup("all");
  EXPECT_EQ(catalog.lookup("all"), all);
  EXPECT_STREQ(all->get_label(), "all");
  EXPECT_EQ(all->experiment, exp);
  EXPECT_EQ(all->owner, &catalog);
  ASSERT_NE(dynamic_cast<Sample_sel*>(all), nullptr);
  Catalogable* other = catalog.lookup("other");
  EXPECT_NE(other, all);
  EXPECT_EQ(catalog.size(), 2);
  catalog.remove("all");
  EXPECT_EQ(catalog.size(), 1);
  EXPECT_EQ(catalog.fetch(0), other);
  EXPECT_NE(catalog.lookup("all"), nullptr);
}

}  // namespace
