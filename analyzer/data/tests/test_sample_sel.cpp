// Sample sets over an experiment of eight samples, and over t1.
#include "engine_test_util.h"

namespace {

std::string eight_samples() {
  std::string j = "kerpack\nprofile_timer 10000000\n";
  for (int i = 0; i < 8; i++) {
    j += "sample_new " + std::to_string(i) + ".0 " + std::to_string(i) + "\n";
    // The change follows sample 1's own line, yet sample 1 is expected to have the new timer:
    // sample 0 alone keeps 10.0, and samples 1 and 2 both report 20.0.
    if (i == 1) j += "profile_timer 20000000\n";
  }
  return j + "sample_off 8.0\nexit 8.0\n";
}

std::vector<int> numbers(const Sample_sel& s) {
  std::vector<int> out;
  for (const Sample* x : s.samples) out.push_back(x->number);
  return out;
}

TEST(SampleSel, IncludeKeepsOrderAndPatternsName) {
  Wsk_test_dir dir("an_sel");
  Loaded l = load_ok(dir, journal_only(eight_samples()));
  Experiment& e = *l.exp;
  Sample_sel s(&e);
  for (int n : {5, 1, 3}) s.include(n);
  EXPECT_EQ(numbers(s), (std::vector<int>{1, 3, 5}));
  // Including a sample that is already in the set must not add it twice. The range below also
  // overlaps sample 3 and takes in both of its ends.
  s.include(3);
  EXPECT_EQ(numbers(s), (std::vector<int>{1, 3, 5}));
  Range r{2, 4};
  s.include_range(&r);
  EXPECT_EQ(numbers(s), (std::vector<int>{1, 2, 3, 4, 5}));

  struct Case {
    std::vector<int> samples;
    const char* pattern;
  };
  // Patterns count from one while samples count from zero, so {0, 1, 2, 4} reads 1-3,5. The last
  // case is given out of order and must still come out sorted, with samples 6 and 7 folded into
  // 7-8.
  for (const Case& c : {Case{{0, 2}, "1,3"}, Case{{0, 1, 2, 4}, "1-3,5"}, Case{{6}, "7"},
                        Case{{}, ""}, Case{{7, 0, 6}, "1,7-8"}})
    EXPECT_EQ(selection(e, c.samples).get_pattern(), c.pattern);

  EXPECT_DOUBLE_EQ(selection(e, {0}).get_params().profile_timer, 10.0);
  // Sample 0 has 10.0 and the others 20.0; a set whose samples disagree reports -1.0.
  EXPECT_DOUBLE_EQ(selection(e, {0, 1, 2}).get_params().profile_timer, -1.0);
  EXPECT_DOUBLE_EQ(selection(e, {1, 2}).get_params().profile_timer, 20.0);
}

TEST(SampleSel, CopiesCompareEqualAcrossCataloguesNot) {
  Wsk_test_dir dir("an_sel");
  Loaded l = load_ok(dir, fixture::t1());
  Experiment& e = *l.exp;
  Sample_sel s = selection(e, {0, 1});
  EXPECT_TRUE(s.copy()->is_equal(s));
  EXPECT_FALSE(selection(e, {0}).is_equal(s));
  // A second catalogue over the same experiment. Both sets receive just sample 0, so the catalogue
  // is what makes them unequal.
  Sample_sel_catalog other(&e);
  auto* a = static_cast<Sample_sel*>(e.get_sample_sel_catalog().lookup("a"));
  auto* b = static_cast<Sample_sel*>(other.lookup("a"));
  a->include(0);
  b->include(0);
  EXPECT_FALSE(a->is_equal(*b));
  EXPECT_TRUE(a->copy()->is_equal(*a));
  EXPECT_EQ(ts(*s.selected_time()), "{2, 0}");
  EXPECT_EQ(ts(*Sample_sel(&e).selected_time()), "{0, 0}");
}

TEST(SampleSel, SampleStartingAfterItsEndHasNoDuration) {
  Sample s(nullptr, 0);
  s.start_time = Timespec{2, 0};
  // The end, 1.5 s, lies before the start at 2 s, so no value comes back. One nanosecond past the
  // start is enough for a duration.
  s.end_time = Timespec{1, 500000000};
  EXPECT_FALSE(s.duration());
  s.end_time = Timespec{2, 1};
  EXPECT_EQ(ts(*s.duration()), "{0, 1}");
}

}  // namespace
