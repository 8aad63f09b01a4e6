// Tagged values as text, the guarded percentage and halves-up rounding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "analyzer_cat.h"
#include "internat.h"

namespace {

// Returns the text through internat_free, the release the header asks for, where a plain
// unique_ptr would call delete on it.
struct Freed {
  void operator()(char* p) const { internat_free(p); }
};
using Text = std::unique_ptr<char, Freed>;

// Sets only the tag. The caller then writes the union member that belongs to it, since
// internat_format picks the member to read by tag.
Internat_value tagged(int tag) {
  Internat_value v;
  v.tag = tag;
  return v;
}

TEST(InternatFormat, ByTag) {
  Internat_value i = tagged(Internat_value::INT), d = tagged(Internat_value::DOUBLE),
                 s = tagged(Internat_value::SHORT), f = tagged(Internat_value::FLOAT);
  i.i = 42;
  d.d = 0.5;
  s.s = -7;
  f.f = 0.25f;
  // Pointers, not copies, so the cases see the values assigned just above.
  const struct {
    const Internat_value* value;
    const char* text;
  } cases[] = {{&i, "42"}, {&d, "0.5"}, {&s, "-7"}, {&f, "0.25"}};
  for (const auto& c : cases) {
    Text t(internat_format(c.value));
    ASSERT_TRUE(t);
    EXPECT_STREQ(t.get(), c.text);
  }
  // %lg keeps six significant digits, so 1234567 becomes 1.23457e+06.
  d.d = 1234567.0;   // no digit grouping
  EXPECT_STREQ(Text(internat_format(&d)).get(), "1.23457e+06");
  EXPECT_EQ(internat_format(nullptr), nullptr);
  // One past DOUBLE (3), the first tag above the known ones.
  Internat_value unknown = tagged(4);
  EXPECT_EQ(internat_format(&unknown), nullptr);
  EXPECT_STREQ(Text(internat_translate("abc")).get(), "abc");
}

TEST(Numbers, PercentAndRounding) {
  EXPECT_DOUBLE_EQ(percent_of(1, 2), 50.0);
  EXPECT_DOUBLE_EQ(percent_of(1, 0), 0.0);
  const struct {
    // 12.5 sits on the half and goes up to 13, while 12.4999 stays below it and falls to 12.
    double x, rounded;
  } cases[] = {{12.5, 13}, {12.4999, 12}, {33.333, 33}, {49.75, 50}, {0, 0}, {30, 30}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_half_up(c.x), c.rounded) << c.x;
}

TEST(Catalogue, DefaultsWithoutCatalogue) {
  EXPECT_STREQ(an_text(an_set_reports, RPT_EXPERIMENT), "Experiment: %s\n");
  EXPECT_STREQ(an_text(an_set_reports_more, RPT_RESOLUTION), ", resolution %d ms\n");
  // The third argument is what comes back for number 101.
  EXPECT_STREQ(an_text(an_set_reports, 101, "Leftover"), "Leftover");
}

// Needs FORGEBAY_STAGE to name a staged tree. The defaults are checked by content and by address:
// equal text at a different address shows that the catalogue file was really read.
TEST(Catalogue, StagedTextsEqualTheDefaults) {
  const char* stage = std::getenv("FORGEBAY_STAGE");
  ASSERT_NE(stage, nullptr);
  // catopen replaces %N with the catalogue name, so the path has to be set before
  // an_catalogue_open.
  setenv("NLSPATH", (std::string(stage) + "/forgebay/lib/locale/C/LC_MESSAGES/%N.cat").c_str(), 1);
  an_catalogue_open();
  // Guards the loop, which would pass without checking anything on an empty table.
  ASSERT_GT(an_row_count, 80u);
  for (std::size_t i = 0; i < an_row_count; i++) {
    const an_row& r = an_rows[i];
    // A text that is not the default's own storage came from the catalogue file.
    const char* text = an_text(r.set, r.number);
    EXPECT_NE(text, r.text) << r.set << "/" << r.number;
    EXPECT_STREQ(text, r.text) << r.set << "/" << r.number;
  }
  close_catalogue();
}

}  // namespace
