// Overview items and summaries of t1 and variants of its usage records.
#include "engine_test_util.h"

namespace {

using Item = Ovw_data::Ovw_item;

// Builds overviews from known usage records and checks the items for each sample along with their
// totals, maximums and minimums. The records given to with_usage are running totals, so a sample's
// times are the difference between two neighbouring records, and two samples need three records.
// The at helper reads one state as seconds for comparing fractions, while states and ts give exact
// text.
fixture::Experiment_files with_usage(const std::vector<fixture::Usage>& records) {
  fixture::Experiment_files e = fixture::t1();
  e.files["overview"].clear();
  for (const fixture::Usage& u : records) e.files["overview"] += fixture::usage_record(4, u);
  return e;
}

std::string states(const Item& i) {
  std::string out;
  for (const Timespec& t : i.values) out += ts(t);
  return out;
}

double at(const Item& i, int state) { return tstodouble(i.values[static_cast<std::size_t>(state)]); }

TEST(Overview, T1SamplesAndTotals) {
  Wsk_test_dir dir("an_ovw");
  Loaded l = load_ok(dir, fixture::t1());
  Experiment& e = *l.exp;
  Ovw_data* d = e.get_ovw_data(selection(e, {0, 1}), 0);
  ASSERT_EQ(d->size(), 2);
  Item s1 = d->fetch(0), s2 = d->fetch(1);
  EXPECT_EQ(s1.status, Cacheable::VALID);
  EXPECT_DOUBLE_EQ(at(s1, Ovw_data::USER), 0.6);
  EXPECT_DOUBLE_EQ(at(s1, Ovw_data::SYSTEM), 0.2);
  // What the measured states leave of the sample's one second: 1 - 0.6 - 0.2. With user and system
  // that makes three states that are not zero.
  EXPECT_DOUBLE_EQ(at(s1, Ovw_data::LEFTOVER), 0.2);
  EXPECT_EQ(s1.nonzero, 3);
  EXPECT_DOUBLE_EQ(at(s2, Ovw_data::USER), 0.4);
  EXPECT_DOUBLE_EQ(at(s2, Ovw_data::SYSTEM), 0.3);
  EXPECT_DOUBLE_EQ(at(s2, Ovw_data::SYSTEM_WAIT), 0.3);
  // 0.4 + 0.3 + 0.3 uses up the whole second.
  EXPECT_DOUBLE_EQ(at(s2, Ovw_data::LEFTOVER), 0.0);
  for (const Item& i : {s1, s2}) EXPECT_EQ(ts(i.values[Ovw_data::SLEEP]), "{0, 0}");
  EXPECT_EQ(ts(s2.duration), "{1, 0}");

  Item total = d->get_totals();
  EXPECT_EQ(total.name, "Total");
  // 0.6 + 0.4 carries into a full second with no nanoseconds left over.
  EXPECT_EQ(ts(total.values[Ovw_data::USER]), "{1, 0}");
  EXPECT_DOUBLE_EQ(at(total, Ovw_data::SYSTEM), 0.5);
  EXPECT_DOUBLE_EQ(at(total, Ovw_data::SYSTEM_WAIT), 0.3);
  EXPECT_DOUBLE_EQ(at(total, Ovw_data::LEFTOVER), 0.2);
  EXPECT_EQ(ts(total.total), "{2, 0}");
  EXPECT_DOUBLE_EQ(at(d->get_maximums(), Ovw_data::USER), 0.6);
  EXPECT_DOUBLE_EQ(at(d->get_minimums(), Ovw_data::USER), 0.4);

  Item labels = d->get_labels();
  EXPECT_EQ(labels.tag, TValue::LABEL);
  EXPECT_STREQ(labels.label_texts[Ovw_data::SYSTEM_WAIT], "System Wait");
  EXPECT_EQ(labels.label_numbers[Ovw_data::USER_LOCK], 109);

  // An overview over equal samples shares the summed records.
  Ovw_data* again = e.get_ovw_data(selection(e, {0, 1}), 0);
  EXPECT_EQ(again, d);
  // Two requests returned this one object, so it has to be given back twice.
  d->done();
  d->done();
}

TEST(Overview, StateTimesAboveRealTimeAndEmptySelection) {
  Wsk_test_dir dir("an_ovw");
  Loaded l = load_ok(dir, with_usage({{0, 0, 0, 0, 0}, {1, 0.6, 0.2, 0, 10}, {2, 1.0, 0.9, 0.3, 25}}));
  Experiment& e = *l.exp;
  Ovw_data* d = e.get_ovw_data(selection(e, {1}), 0);
  Item s2 = d->fetch(0);
  EXPECT_EQ(s2.status, Cacheable::VALID);
  // From the second to the third record: 0.4 user, 0.7 system and 0.3 wait, 1.4 in one second of
  // real time. The leftover stops at zero instead of going to -0.4.
  EXPECT_DOUBLE_EQ(tstodouble(s2.total), 1.4);
  EXPECT_EQ(ts(s2.values[Ovw_data::LEFTOVER]), "{0, 0}");

  Ovw_data* empty = e.get_ovw_data(Sample_sel(&e), 0);
  EXPECT_EQ(empty->size(), 0);
  Item min = empty->get_minimums();
  std::string big;
  // Each of the 11 minimums starts at the largest possible time, and with no samples nothing
  // lowers it. The total and the maximums stay at zero.
  for (int i = 0; i < 11; i++) big += "{2147483647, 2147483647}";
  EXPECT_EQ(states(min), big);
  EXPECT_EQ(ts(min.total), "{0, 0}");
  EXPECT_EQ(states(empty->get_maximums()), states(Item{}));
}

TEST(Overview, UserTimeGoingBackwardsDamagesItemAndSummaries) {
  Wsk_test_dir dir("an_ovw");
  // User time falls from 0.6 to 0.5 in the last record, so only the second sample is damaged.
  Loaded l = load_ok(dir, with_usage({{0, 0, 0, 0, 0}, {1, 0.6, 0.2, 0, 10}, {2, 0.5, 0.3, 0, 25}}));
  Experiment& e = *l.exp;
  Ovw_data* d = e.get_ovw_data(selection(e, {0, 1}), 0);
  EXPECT_EQ(d->fetch(0).status, Cacheable::VALID);
  EXPECT_EQ(d->fetch(1).status, Cacheable::DAMAGED);
  // One damaged sample is enough to mark all three summaries, although the first sample is valid.
  for (const Item& i : {d->get_maximums(), d->get_minimums(), d->get_totals()})
    EXPECT_EQ(i.status, Cacheable::DAMAGED);
}

}  // namespace
