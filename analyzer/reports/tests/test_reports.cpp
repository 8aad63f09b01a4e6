// The reports of t1 (samples 1-2) and of variants of it, byte for byte.
#include "report_test_util.h"

namespace {

// In order: not cumulative, sorted by value, descending, long names, user time.
const Hist_data::Hist_params by_value{OFF, 1, 1, 0, UCPUT};

// The members depend on each other in the order of their declaration: the experiment is loaded
// from files in dir, and the selection is made on that experiment. They are destroyed in reverse,
// so moving one would break both ends.
struct Opened {
  Wsk_test_dir dir{"an_rpt"};
  Loaded loaded;
  Sample_sel sel;
  // Sample indexes count from 0 here, while the reports print them from 1: {0, 1} appears as 1-2.
  explicit Opened(const fixture::Experiment_files& f, const std::vector<int>& samples = {0, 1})
      : loaded(load_ok(dir, f)), sel(selection(*loaded.exp, samples)) {}
  Experiment* exp() { return loaded.exp.get(); }
  std::string report(pf_print_common_display& r, bool fetch = true) { return written(dir, r, fetch); }
};

// Edits one piece of the t1 journal and prints the statistics report, chosen here for the common
// header that goes before it.
std::string journal_changed(const std::string& from, const std::string& to,
                            const std::vector<int>& samples) {
  fixture::Experiment_files f = fixture::t1();
  replace(f.files["journal"], from, to);
  Opened o(f, samples);
  pf_print_statistics r(o.exp(), &o.sel, nullptr);
  return o.report(r);
}

TEST(Header, PointerSelectionAndPercentage) {
  Opened o(fixture::t1());
  pf_print_statistics r(o.exp(), &o.sel, nullptr);
  std::string text = o.report(r);
  EXPECT_EQ(text.substr(0, text.find("%)\n") + 3),
            "Experiment: " + o.dir.path("p.er") + "\nSample selection: 1-2 (100%)\n");

  // The percentage is the selected time over the whole time. Sample 1 lasts 1 s, which is 33% of 3
  // s and 50% of 2 s. When it ends at 0.995 s it covers 49.75%, and the expected 50% shows that
  // the value is rounded, not cut off.
  const struct {
    const char* from;
    const char* to;
    std::vector<int> samples;
    const char* line;
  } cases[] = {
      {"sample_off 2.0", "sample_off 3.0", {0}, "Sample selection: 1 (33%)\n"},
      {"sample_off 2.0", "sample_off 2.0", {0}, "Sample selection: 1 (50%)\n"},
      {"sample_new 1.0 1", "sample_new 0.995000000 1", {0}, "Sample selection: 1 (50%)\n"},
      // No sample_off line: the total stays zero.
      {"sample_off 2.0\n", "", {0, 1}, "Sample selection: 1-2 (0%)\n"},
  };
  for (const auto& c : cases)
    EXPECT_NE(journal_changed(c.from, c.to, c.samples).find(c.line), std::string::npos) << c.to;
}

// Bars are 30 characters wide and scaled to the largest value. main has that value, 0.05 s, and
// fills the bar; foo gets 30 * 0.03 / 0.05 = 18 marks after 12 spaces; bar has no time and gets
// none, but keeps its line.
TEST(Histogram, FunctionsByValue) {
  Opened o(fixture::t1());
  pf_print_histogram r(o.exp(), &o.sel, nullptr, nullptr, FUNCTION, &by_value, nullptr);
  EXPECT_EQ(body(o.report(r)),
            "Segment Coverage:\t/bin/prog text\n\n"
            "data = user time\ndisplay = Histogram\nunit = functions\ncumulative = off\n"
            "sort by = value\nnames = long\n\t\t\t\tseconds\n"
            "##############################| 0.0500    main\n" +
                std::string(12, ' ') + std::string(18, '#') + "| 0.0300    foo\n" +
                std::string(30, ' ') + "| 0.0000    bar\n");
}

// Sizes are printed in bytes as whole numbers, unlike the seconds with four decimals. The second
// half removes the profile, so that the histogram data has a status other than VALID.
TEST(Histogram, SizesAndIncompleteData) {
  Opened o(fixture::t1());
  const Hist_data::Hist_params sizes{OFF, 1, 1, 0, SIZES};
  pf_print_histogram r(o.exp(), &o.sel, nullptr, nullptr, FUNCTION, &sizes, nullptr);
  std::string text = body(o.report(r));
  EXPECT_NE(text.find("data = program sizes\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t\t\tbytes\n##############################| 256       main\n"),
            std::string::npos) << text;

  fixture::Experiment_files f = fixture::t1();
  f.files.erase("profile");
  Opened none(f);
  Hist_data* d = none.exp()->get_hist_data(none.sel, nullptr, nullptr, FUNCTION, &by_value,
                                           nullptr, nullptr);
  ASSERT_NE(d->get_status(), Cacheable::VALID);
  // The invalid data is passed in and fetch is off, so the report must work with it as it is: it
  // prints the parameters and the heading as usual, then the status number in place of the bars.
  pf_print_histogram given(none.exp(), &none.sel, nullptr, nullptr, FUNCTION, &by_value, d);
  text = body(none.report(given, false));
  EXPECT_NE(text.find("\t\t\t\tseconds\nGet_Hist_data call failed " +
                      std::to_string(d->get_status()) + "\n"),
            std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 1), "\n");
  d->done();
}

TEST(Histogram, Bars) {
  const struct {
    double value, maximum;
    int hashes;
  } cases[] = {{5, 0, 0}, {0, 0, 0}, {12.5, 30, 13}, {12.4999, 30, 12}, {7, 7, 30}, {0, 7, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(pf_print_histogram::draw_histogram(c.value, c.maximum),
              std::string(static_cast<std::size_t>(30 - c.hashes), ' ') +
                  std::string(static_cast<std::size_t>(c.hashes), '#') + "|")
        << c.value << "/" << c.maximum;
}

// The odd inputs fix the fallbacks. Level OTHER reads as segments, an unknown data type of -1 as
// bogus, and PFAULT as an empty text. With flags of 2 the sort key and the order count as set, but
// the name form stays long, as only 1 selects short.
TEST(Histogram, ParameterTexts) {
  const struct {
    int level;
    Hist_data::Hist_params p;
    const char* texts;   // unit, cumulative, sort key, order, name form, data kind
  } cases[] = {
      {FUNCTION, {OFF, 0, 0, 0, UCPUT}, "functions off name ascending long user time"},
      {MODULE, {ON, 1, 1, 1, SCPUT}, "modules on value descending short system time"},
      {SEGMENT, {OFF, 2, 2, 2, IO}, "segments off value descending long system wait time"},
      {OTHER, {OFF, 0, 0, 0, DTPF}, "segments off name ascending long data page fault time"},
      {FUNCTION, {OFF, 0, 0, 0, TXPF}, "functions off name ascending long text page fault time"},
      {FUNCTION, {OFF, 0, 0, 0, SIZES}, "functions off name ascending long program sizes"},
      {FUNCTION, {OFF, 0, 0, 0, -1}, "functions off name ascending long bogus"},
      {FUNCTION, {OFF, 0, 0, 0, PFAULT}, "functions off name ascending long "},
  };
  for (const auto& c : cases) {
    pf_print_histogram::Texts t = pf_print_histogram::params2strings(c.level, c.p);
    EXPECT_EQ(t.unit + " " + t.cumulative + " " + t.sort_key + " " + t.sort_order + " " +
                  t.name_form + " " + t.data_kind,
              c.texts);
  }
}

// Labels are right-aligned in 30 columns. The values bring their own leading space, because the
// format puts none after the colon.
std::string state_lines(const std::vector<std::pair<const char*, const char*>>& states) {
  std::string out;
  for (const auto& [label, value] : states) {
    char line[80];
    std::snprintf(line, sizeof line, "%30s:%s\n", label, value);
    out += line;
  }
  return out;
}

TEST(Overview, AveragesAndSamples) {
  Opened o(fixture::t1());
  pf_print_overview r(o.exp(), &o.sel, nullptr, 0, false, nullptr);
  const std::string text = body(o.report(r));
  const std::string totals = state_lines({{"User", " 1.00 (50.0%)"},
                                          {"System", " 0.50 (25.0%)"},
                                          {"Trap", " 0.00 (0.0%)"},
                                          {"Text Fault", " 0.00 (0.0%)"},
                                          {"Data Fault", " 0.00 (0.0%)"},
                                          {"System Wait", " 0.30 (15.0%)"},
                                          {"User Lock", " 0.00 (0.0%)"},
                                          {"Idle", " 0.00 (0.0%)"},
                                          {"Suspend", " 0.00 (0.0%)"}});
  char head[400];
  std::snprintf(head, sizeof head, "\n\n%30s\n\n%30s 0.00\n%30s 2.00\n%30s 2.00\n\n%30s\n",
                "Averages", "Start Time:", "End Time:", "Duration (sec):",
                "Process Times (sec):");
  // Compares just as much as the expected text is long, since the individual samples follow the
  // averages.
  EXPECT_EQ(text.substr(0, std::strlen(head) + totals.size()), head + totals);
  char sample1[400];
  std::snprintf(sample1, sizeof sample1,
                "\n\n%30s\n\n%30s 1\n\n%30s 0.00\n%30s 1.00\n%30s 1.00\n\n%30s\n%30s: 0.60 (60.0%%)\n",
                "Individual samples", "Sample Number:", "Start:", "End:", "Duration (sec):",
                "Process Times (sec):", "User");
  EXPECT_NE(text.find(sample1), std::string::npos) << text;
  // States 1 to 10 less 8 of each of the three items, never Leftover nor Sleep.
  EXPECT_EQ(count(text, "%)\n"), 27u);
  EXPECT_EQ(text.find("Sleep"), std::string::npos);
  EXPECT_EQ(text.find("Leftover"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "%)\n\n");
}

// With properties on, the report starts with its own title and ends with the list of parameters;
// the comparison from params to the end of the text fails if anything is printed after them.
TEST(Overview, PropertiesAndZeroTotals) {
  Opened o(fixture::t1());
  pf_print_overview r(o.exp(), &o.sel, nullptr, 0, true, nullptr);
  std::string text = body(o.report(r));
  char params[200];
  std::snprintf(params, sizeof params, "\n%30s\n\n", "Parameters:");
  EXPECT_EQ(text.substr(0, 23), "\n\t\t\tSample Properties\n\n");
  EXPECT_EQ(text.substr(text.find(params)),
            std::string(params) + "\t\t\tOverview Data\n\t\t\tStack Profiling, resolution 10 ms\n"
                                  "\t\t\tWorking Set Data\n");

  // Samples without any process time divide by zero.
  fixture::Experiment_files f = fixture::t1();
  // The three records hold zero for all process times, so each share is 0 / 0. The report must
  // print 0.0% for it and not the text of a NaN.
  f.files["overview"] = fixture::usage_record(4, {0, 0, 0, 0, 0}) +
                        fixture::usage_record(4, {1, 0, 0, 0, 0}) +
                        fixture::usage_record(4, {1, 0, 0, 0, 0});
  Opened zero(f);
  pf_print_overview z(zero.exp(), &zero.sel, nullptr, 0, false, nullptr);
  text = body(zero.report(z));
  EXPECT_NE(text.find("User: 0.00 (0.0%)\n"), std::string::npos) << text;
}

// Checks the first line, one line with three decimals, the end of the text and the number of
// newlines, so a line added or dropped is noticed even where its text is not compared.
TEST(Statistics, Lines) {
  Opened o(fixture::t1());
  pf_print_statistics r(o.exp(), &o.sel, nullptr);
  const std::string text = body(o.report(r));
  char minor[100], average[100];
  std::snprintf(minor, sizeof minor, "\n\t%50s: 25\n", "Minor Page Faults");
  std::snprintf(average, sizeof average, "\t%50s: 3.000\n", "Average working set size (Pages/Second)");
  EXPECT_EQ(text.rfind(minor, 0), 0u);
  EXPECT_NE(text.find(average), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 8), " 1.000\n\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
}

TEST(Summary, HeadingsAndWorkingSet) {
  Opened o(fixture::t1());
  pf_print_summary r(o.exp(), &o.sel, nullptr, &by_value);
  const std::string text = body(o.report(r));
  std::size_t at = 0;
  for (const char* heading :
       {"\nOverview summary:\n", "=================\n\n", "\nProfile summary:\n",
        "================\n\n", "\nWorking set summary:\n", "====================\n\n",
        "\nExecution statistics summary:\n", "=============================\n\n"}) {
    // Each search starts where the last heading was found, so the headings must appear in this
    // order and not merely be present.
    at = text.find(heading, at);
    ASSERT_NE(at, std::string::npos) << heading;
  }
  // Of the four pages in t1, those at 0x11000 and 0xEFFFF000 are modified, 0x10000 is referenced
  // and 0x12000 is unreferenced. The profile part is given by segments, although no level was
  // passed to the report.
  EXPECT_NE(text.find("====================\n\n\nNumber of segments = 2 (text + non-text)\n"
                      "Modified Pages = 2\nReferenced Pages = 1\nUnreferenced Pages = 1\n"),
            std::string::npos);
  EXPECT_NE(text.find("unit = segments\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t\tSample Properties\n"), std::string::npos);
}

// The files are removed but the journal is left as it was, so the experiment still loads. Each
// section must keep its heading and put a message in place of its data, without failing the print.
// The statistics section needs the working set too and gives the same message as the section
// before it.
TEST(Summary, DataNotAvailable) {
  fixture::Experiment_files f = fixture::t1();
  f.files.erase("overview");
  f.files.erase("profile");
  f.files.erase("working_set");
  Opened o(f);
  pf_print_summary r(o.exp(), &o.sel, nullptr, &by_value);
  const std::string text = body(o.report(r));
  EXPECT_EQ(text,
            "\nOverview summary:\n=================\n\n"
            "Overview data not available or corrupted for this sample selection\n"
            "\nProfile summary:\n================\n\n"
            "Profile data not available or corrupted for this sample selection\n"
            "\nWorking set summary:\n====================\n\n"
            "Working Set data not available or corrupted for this sample selection\n"
            "\nExecution statistics summary:\n=============================\n\n"
            "Working Set data not available or corrupted for this sample selection\n");
}

}  // namespace
