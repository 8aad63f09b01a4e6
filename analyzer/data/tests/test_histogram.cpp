// Histograms of t1: profile times per function and module, sizes, profile modes, stacks,
// coverage and name search.
#include "engine_test_util.h"

namespace {

using Params = Hist_data::Hist_params;
// Requests histograms of small profiles with known tick counts and compares the items as text. The
// histogram helper passes a sample selection and settings to the experiment and wraps the result
// in Hist, whose text lists the items in sorted order. In a Params the first value turns on
// counting for callers, the second sorts by value instead of by name, the third makes the order
// descending and the last picks the measure. One tick is 0.01 seconds throughout.
const Params exclusive_by_value{OFF, 1, 1, 0, UCPUT};

struct Hist {
  Experiment& e;
  Hist_data* h;
  // Anything not tagged INT is printed from the double member, so this suits sizes and times in
  // seconds but not labels or TIME values.
  std::string text() const {
    std::string out;
    for (int i = 0; i < h->size(); i++) {
      const Hist_data::Hist_item& it = h->fetch(i);
      char v[32];
      if (it.value.tag == TValue::INT)
        std::snprintf(v, sizeof v, "%d", it.value.i);
      else
        std::snprintf(v, sizeof v, "%.2f", it.value.d);
      out += std::string(i ? " " : "") + it.obj->get_name() + "=" + v;
    }
    return out;
  }
};

// Samples 0 and 1 are both samples of t1. The result stays in use until the caller calls done on
// h, which most tests leave out; the coverage test does so to let a later request find the result
// idle.
Hist histogram(Experiment& e, int level, const Params& p, const std::vector<int>& samples = {0, 1},
               const Program_coverage* cov = nullptr) {
  return Hist{e, e.get_hist_data(selection(e, samples), cov, nullptr, level, &p, nullptr, nullptr)};
}

// The stack begins with the address that was executing, followed by its callers. The ticks count
// as user CPU time.
std::string pkt(std::uint32_t ticks, const std::vector<std::uint64_t>& stack) {
  return fixture::profile_packet(4, ticks, stack);
}

TEST(Histogram, T1FunctionsModulesAndSizes) {
  Wsk_test_dir dir("an_hist");
  Loaded l = load_ok(dir, fixture::t1());
  Experiment& e = *l.exp;
  Hist h = histogram(e, FUNCTION, exclusive_by_value);
  EXPECT_EQ(h.h->get_status(), Cacheable::VALID);
  EXPECT_EQ(h.text(), "main=0.05 foo=0.03 bar=0.00");
  EXPECT_DOUBLE_EQ(h.h->get_maximums().value.d, 0.05);
  // With callers counted, main also receives the 0.03 spent in foo, which it called: 0.05 + 0.03.
  EXPECT_EQ(histogram(e, FUNCTION, Params{ON, 1, 1, 0, UCPUT}).text(), "main=0.08 foo=0.03 bar=0.00");
  // main and foo both belong to main.c, so their times add up there, while util.c has only bar.
  EXPECT_EQ(histogram(e, MODULE, exclusive_by_value).text(), "main.c=0.08 util.c=0.00");
  EXPECT_EQ(histogram(e, SEGMENT, exclusive_by_value).text(), "/bin/prog text=0.08");
  EXPECT_EQ(histogram(e, FUNCTION, Params{OFF, 1, 0, 0, UCPUT}).text(), "bar=0.00 foo=0.03 main=0.05");
  EXPECT_EQ(histogram(e, FUNCTION, Params{OFF, 0, 0, 0, UCPUT}).text(), "bar=0.00 foo=0.03 main=0.05");
}

TEST(Histogram, SizesNeedNoProfile) {
  fixture::Experiment_files f = fixture::t1();
  f.files.erase("profile");
  // The journal line goes together with the file, so the experiment names no profile at all.
  replace(f.files["journal"], "profile 0 276\n", "");
  Wsk_test_dir dir("an_hist");
  Loaded l = load_ok(dir, f);
  Hist h = histogram(*l.exp, FUNCTION, Params{OFF, 1, 1, 0, SIZES});
  EXPECT_EQ(h.h->get_status(), Cacheable::VALID);
  // Sizes come from the function records, so they are integers and need no samples of the program
  // counter.
  EXPECT_EQ(h.text(), "main=256 foo=128 bar=64");
  EXPECT_EQ(h.h->get_maximums().value.i, 256);
  EXPECT_EQ(histogram(*l.exp, FUNCTION, exclusive_by_value).h->get_status(), Cacheable::NO_FILE);
}

TEST(Histogram, ProfileModesOfTheSamples) {
  struct Case {
    const char* mode;
    int subtype;
    int status;
  };
  // Addresses alone are enough for a function's own time. Counting callers needs the recorded
  // stacks, so pc_only with ON gives NEED_STACK.
  for (const Case& c : {Case{"off", OFF, Cacheable::NO_PROFILE}, Case{"pc_only", OFF, Cacheable::VALID},
                        Case{"pc_only", ON, Cacheable::NEED_STACK}, Case{"stack", ON, Cacheable::VALID}}) {
    fixture::Experiment_files f = fixture::t1();
    replace(f.files["journal"], "profile_mode stack", std::string("profile_mode ") + c.mode);
    Wsk_test_dir dir("an_hist");
    Loaded l = load_ok(dir, f);
    EXPECT_EQ(histogram(*l.exp, FUNCTION, Params{c.subtype, 1, 1, 0, UCPUT}).h->get_status(), c.status)
        << c.mode << " " << c.subtype;
  }
}

TEST(Histogram, StacksAndAddressesThatCountOrNot) {
  // main twice on one stack; a PC between foo and bar; foo's end address; a PC past the
  // segment with main as the caller.
  Wsk_test_dir dir("an_hist");
  Loaded l = load_ok(dir, with_profile({pkt(2, {0x10150, 0x10120, 0x10150}), pkt(4, {0x10300, 0x10150}),
                                        pkt(1, {0x10280}), pkt(8, {0x20000, 0x10150})}));
  Experiment& e = *l.exp;
  // Only the first address of each packet counts. main gets 2 ticks, and foo gets 1 at 0x10280,
  // its start 0x10200 plus its size 128, so the end address is included. 0x10300 and 0x20000 lie
  // in no function, and their 4 and 8 ticks are dropped.
  EXPECT_EQ(histogram(e, FUNCTION, exclusive_by_value).text(), "main=0.02 foo=0.01 bar=0.00");
  // main gets 2 + 4 + 8 = 14 ticks. It stands twice on the first stack but is counted once for it;
  // the packets whose first address matches no function still count for their caller.
  EXPECT_EQ(histogram(e, FUNCTION, Params{ON, 1, 1, 0, UCPUT}).text(), "main=0.14 foo=0.01 bar=0.00");
}

TEST(Histogram, DataTypesCountTheirTicks) {
  // One packet on main: system 1, text fault 2, data fault 4, kernel fault 8, sleep 16 ticks.
  std::string p = pkt(0, {0x10150});
  const std::uint32_t ticks[] = {0, 1, 0, 2, 4, 8, 0, 16};
  // The eight tick counters are consecutive 4-byte words from byte 60. Each is overwritten in
  // place, so the packet keeps its length.
  for (std::size_t k = 0; k < 8; k++) p.replace(60 + 4 * k, 4, fixture::u32(ticks[k]));
  Wsk_test_dir dir("an_hist");
  Loaded l = load_ok(dir, with_profile({p}));
  struct Case {
    int type;
    double main;
  };
  // Some measures add several counters: IO is kernel fault plus sleep, 8 + 16 = 24 ticks, and
  // PFAULT is text plus data faults, 2 + 4 = 6.
  for (const Case& c : {Case{UCPUT, 0.0}, Case{SCPUT, 0.01}, Case{IO, 0.24}, Case{DTPF, 0.04},
                        Case{TXPF, 0.02}, Case{PFAULT, 0.06}}) {
    // Sorted by name, so main is at index 2 whatever its time is.
    Hist h = histogram(*l.exp, FUNCTION, Params{OFF, 0, 0, 0, c.type});   // bar foo main
    ASSERT_EQ(h.h->size(), 3);
    EXPECT_STREQ(h.h->fetch(2).obj->get_name(), "main");
    EXPECT_NEAR(h.h->fetch(2).value.d, c.main, 1e-12) << c.type;
  }
}

TEST(Histogram, SearchWrapsAndMisses) {
  Wsk_test_dir dir("an_hist");
  Loaded l = load_ok(dir, fixture::t1());
  Hist h = histogram(*l.exp, FUNCTION, exclusive_by_value);   // main foo bar
  // The pattern is a regular expression. The search starts at index 2 (bar) and wraps to main at
  // 0.
  EXPECT_EQ(h.h->search("ma.n", 2, Vector<int>::FORWARD), 0);
  EXPECT_EQ(h.h->search("^b", 0, Vector<int>::BACKWARD), 2);
  // The starting item itself is tried, so foo at index 1 is found at once.
  EXPECT_EQ(h.h->search("o", 1, Vector<int>::FORWARD), 1);
  EXPECT_EQ(h.h->search("zz", 0, Vector<int>::FORWARD), -1);
  // An unfinished bracket is not a valid expression; the search answers -1 as for a miss.
  EXPECT_EQ(h.h->search("[", 0, Vector<int>::FORWARD), -1);
}

TEST(Histogram, SortCompareByTheLastRequestsSettings) {
  Other a_obj, b_obj;
  a_obj.name = "alpha";
  b_obj.name = "beta";
  struct Row {
    const char* what;
    TValue a, b;
    // The sign expected from comparing a with b. In the by-name rows the values 9 and 1 would give
    // the opposite sign, which shows that only the names are used.
    int by_value, descending, sign;
  };
  const Row rows[] = {
      {"int ascending", TValue::of_int(3), TValue::of_int(7), 1, 0, -1},
      {"int descending", TValue::of_int(3), TValue::of_int(7), 1, 1, 1},
      {"equal doubles", TValue::of_double(0.5), TValue::of_double(0.5), 1, 0, 0},
      {"double descending", TValue::of_double(2.0), TValue::of_double(0.5), 1, 1, -1},
      {"times never order", TValue::of_time({5, 0}), TValue::of_time({1, 9}), 1, 0, 0},
      {"labels", TValue::of_label("b"), TValue::of_label("a"), 1, 0, 1},
      {"by name", TValue::of_int(9), TValue::of_int(1), 0, 0, -1},
      {"by name descending", TValue::of_int(9), TValue::of_int(1), 0, 1, 1},
  };
  for (const Row& r : rows) {
    // sort_compare takes its order from these static settings, not from arguments, so each row
    // sets both before the call.
    Hist_data::sort_by_value_setting = r.by_value;
    Hist_data::descending_setting = r.descending;
    int c = Hist_data::sort_compare({r.a, &a_obj}, {r.b, &b_obj});
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.what;
  }
  TValue t = TValue::of_time({5, 250});
  EXPECT_EQ(t.tag, TValue::TIME);
  EXPECT_EQ(t.t.tv_sec, 5);
  EXPECT_EQ(t.t.tv_nsec, 250);
}

TEST(Coverage, PendingChoicesCancelAndApplyingRecomputes) {
  Wsk_test_dir dir("an_cov");
  Loaded l = load_ok(dir, fixture::t1());
  Experiment& e = *l.exp;
  Program_coverage cov(&e);
  // The copied vector holds the same Segment objects as the text space, so an applied choice shows
  // in both.
  cov.segments = e.get_text_space()->segments.copy();
  Hist before = histogram(e, FUNCTION, exclusive_by_value, {0, 1}, &cov);
  // Given back, the result stays idle in the cache, which lets the request after the cancelled
  // choices return the same object.
  before.h->done();

  cov.select_entry(0, 0, -1, -1);
  // Including segment 0 again undoes the exclusion just queued. Nothing is left to apply, changed
  // stays 0 and the cached result still fits.
  cov.select_entry(1, 0, -1, -1);
  EXPECT_FALSE(cov.new_selection());
  cov.apply_selection();
  EXPECT_EQ(cov.changed, 0);
  EXPECT_EQ(histogram(e, FUNCTION, exclusive_by_value, {0, 1}, &cov).h, before.h);
  before.h->done();

  // Excludes segment 0; -1 for the remaining levels takes in all its modules and functions.
  cov.select_entry(0, 0, -1, -1);
  cov.apply_selection();
  EXPECT_EQ(cov.changed, 1);
  EXPECT_FALSE(cov.new_selection());
  Hist excluded = histogram(e, FUNCTION, exclusive_by_value, {0, 1}, &cov);
  EXPECT_NE(excluded.h, before.h);
  // Excluded functions are left out altogether, not listed with zero time.
  EXPECT_EQ(excluded.text(), "");
  EXPECT_EQ(before.text(), "main=0.05 foo=0.03 bar=0.00");   // still valid for its holder
  Segment* seg = e.get_text_space()->segments[0];
  EXPECT_EQ(seg->included, 0);
  for (const Module* m : seg->modules) EXPECT_EQ(m->included, 0);
  for (const Function* f : seg->functions) EXPECT_EQ(f->included, 0);
  // -1 for the segment as well includes everything again.
  cov.select_entry(1, -1, -1, -1);
  cov.apply_selection();
  EXPECT_EQ(histogram(e, MODULE, exclusive_by_value, {0, 1}, &cov).text(), "main.c=0.08 util.c=0.00");
}

}  // namespace
