// The 24 statistics of t1 and variants.
#include "engine_test_util.h"

namespace {

// Joins the items from FIRST_WORKING_SET_ITEM to the last with single spaces, so that one string
// compares them all. Doubles are printed with one decimal, which makes a wrong tag visible: 3 is
// an integer item and 3.0 a double. A value with another tag is read through the i member.
std::string working_set_figures(Stats_data* d) {
  std::string out;
  for (int n = Stats_data::FIRST_WORKING_SET_ITEM; n < Stats_data::STATISTICS_ITEMS; n++) {
    Stats_data::Stats_item it = d->fetch(n);
    char v[32];
    if (it.value.tag == TValue::DOUBLE)
      std::snprintf(v, sizeof v, "%.1f", it.value.d);
    else
      std::snprintf(v, sizeof v, "%d", it.value.i);
    out += std::string(n > Stats_data::FIRST_WORKING_SET_ITEM ? " " : "") + v;
  }
  return out;
}

TEST(Stats, T1CountersAndWorkingSet) {
  Wsk_test_dir dir("an_stats");
  Loaded l = load_ok(dir, fixture::t1());
  Experiment& e = *l.exp;
  Stats_data* d = e.get_stats_data(selection(e, {0, 1}), 0);
  ASSERT_EQ(d->get_status(), Cacheable::VALID);
  EXPECT_EQ(d->size(), 24);
  EXPECT_EQ(d->fetch(0).value.i, 25);
  EXPECT_STREQ(d->fetch(0).text, "Minor Page Faults");
  EXPECT_EQ(d->fetch(5).number, 136);
  // Twelve figures in three groups of four, each group closed by a double.
  EXPECT_EQ(working_set_figures(d), "3 3 3 3.0 2 2 2 2.0 1 1 1 1.0");
  // The pages counted before and after the page data made the stack segment.
  e.get_page_data(selection(e, {0}), nullptr, 0);
  // The figures must be the same as before the page data were built, although the segments have
  // changed in between.
  EXPECT_EQ(working_set_figures(e.get_stats_data(selection(e, {0}), 0)),
            "3 3 3 3.0 2 2 2 2.0 1 1 1 1.0");
}

TEST(Stats, WorkingSetAbsentOrEmpty) {
  {
    fixture::Experiment_files f = fixture::t1();
    f.files.erase("working_set");
    std::string& j = f.files["journal"];
    // The journal line goes together with the file, so the experiment neither holds nor announces
    // working-set data. The text must be present: erase throws when find returns npos.
    j.erase(j.find("working_set 0"), std::string("working_set 0 96 88\n").size());
    Wsk_test_dir dir("an_stats");
    Loaded l = load_ok(dir, f);
    Stats_data* d = l.exp->get_stats_data(selection(*l.exp, {0, 1}), 0);
    // Even without the file the list keeps its 24 items; the status alone tells the caller.
    EXPECT_EQ(d->get_status(), Cacheable::NO_FILE);
    EXPECT_EQ(d->size(), 24);
  }
  Wsk_test_dir dir("an_stats");
  Loaded l = load_ok(dir, fixture::t1());
  // Sample 1 has no working-set data of its own while the file exists, so the status stays VALID
  // and the figures are zero.
  Stats_data* d = l.exp->get_stats_data(selection(*l.exp, {1}), 0);
  EXPECT_EQ(d->get_status(), Cacheable::VALID);
  EXPECT_EQ(working_set_figures(d), "0 0 0 0.0 0 0 0 0.0 0 0 0 0.0");
}

TEST(Stats, CountersAboveThirtyTwoBitsShowTheirLowBits) {
  fixture::Experiment_files f = fixture::t1(6);
  std::string& o = f.files["overview"];
  // The last number rises from 0 to 0x100000007 across sample 0. The difference does not fit the
  // 32-bit item, whose low bits give 7.
  o = fixture::usage_record(6, {0, 0, 0, 0, 0}) + fixture::usage_record(6, {1, 0.6, 0.2, 0, 0x100000007ull}) +
      fixture::usage_record(6, {2, 1.0, 0.5, 0.3, 0x100000009ull});
  Wsk_test_dir dir("an_stats");
  Loaded l = load_ok(dir, f);
  Stats_data* d = l.exp->get_stats_data(selection(*l.exp, {0}), 0);
  ASSERT_EQ(d->get_status(), Cacheable::VALID);
  EXPECT_EQ(d->fetch(0).value.i, 7);
}

}  // namespace
