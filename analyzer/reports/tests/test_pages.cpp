// The page report: map and properties in both units, placement on the grid and odd page sizes.
#include "report_test_util.h"

namespace {

using fixture::Page_map;

// Loads F in a fresh directory, prints samples 1-2 and cuts off the common header, which holds the
// directory's path and would differ between runs.
std::string report(const fixture::Experiment_files& f, pf_print_args::working_set_display unit,
                   bool properties) {
  Wsk_test_dir dir("an_rpt_pages");
  Loaded l = load_ok(dir, f);
  Sample_sel sel = selection(*l.exp, {0, 1});
  pf_print_pages r(l.exp.get(), &sel, nullptr, unit, properties, nullptr);
  return body(written(dir, r));
}

std::string map(const fixture::Experiment_files& f, pf_print_args::working_set_display unit) {
  return report(f, unit, false);
}

// Starts with the blank lines that follow the header, so that a whole map can be compared as key,
// column heads and rows.
const std::string page_key =
    "\n\nUnit: PAGE\n\n\nKEY\n\nW - Modified\nR - Referenced\nU - Unreferenced\n\n";
const std::string segment_key =
    "\n\nUnit: SEGMENT\n\nKEY\n\n[ - Beginning of Segment\n] - End of Segment\n\n";
// One head for each 4096-byte page of a 64 KB row. A row label gives the upper and the last digits
// of the address, the head the two between: 0x00012000 is row 0001__00, column 20.
const std::string columns = "\t\t\t 00 10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0\n";
// A cell is three characters wide in both units, so a page at column N of a row has 3 * N spaces
// before it.
std::string blanks(int cells) { return std::string(static_cast<std::size_t>(3 * cells), ' '); }

// The page at 0xEFFFF000 falls in the last column, F0, after 15 empty cells. Rows that don't
// follow each other directly are set apart by a blank line.
TEST(PageMap, T1InBothUnits) {
  EXPECT_EQ(map(fixture::t1(), pf_print_args::PAGE),
            page_key + columns + "\n\t\t0001__00  R  W  U \n\n\t\tEFFF__00 " + blanks(15) +
                " W \n");
  EXPECT_EQ(map(fixture::t1(), pf_print_args::SEGMENT),
            segment_key + columns + "\n\t\t0001__00 [*  *  *]\n\n\t\tEFFF__00 " + blanks(15) +
                "[*]\n");
}

// Each case adds a second segment to the text segment, which fills the columns 00 to 20 of row
// 0001. States 2, 3 and 0 print as R, W and U. For example 0x15000 is column 50, so the empty
// columns 30 and 40 give two blank cells, and a segment of three pages from 0x2e000 puts its last
// one at the start of row 0003.
TEST(PageMap, Placement) {
  const Sample_pages t1_text{{{0x10000, {2, 3, 0}}}, {fixture::PROG_TEXT}};
  const Sample_pages eleventh{{{0x2a000, {2, 2, 2}}}, {0}};   // pages 11 to 13 of row 2
  const struct {
    const char* what;
    Sample_pages second;
    std::string rows;
  } cases[] = {
      {"inside the previous", {{{0x11000, {3, 3}}}, {0}}, "\n\t\t0001__00  R  W  U "},
      {"next row", {{{0x20000, {3}}}, {0}}, "\n\t\t0001__00  R  W  U \n\t\t0002__00  W "},
      {"same row", {{{0x15000, {2}}}, {0}}, "\n\t\t0001__00  R  W  U " + blanks(2) + " R "},
      {"rows apart", {{{0x30000, {0}}}, {0}}, "\n\t\t0001__00  R  W  U \n\n\t\t0003__00  U "},
      {"eleventh page", eleventh,
       "\n\t\t0001__00  R  W  U \n\t\t0002__00 " + blanks(10) + " R  R  R "},
      {"over a row", {{{0x2e000, {0, 2, 3}}}, {0}},
       "\n\t\t0001__00  R  W  U \n\t\t0002__00 " + blanks(14) + " U  R \n\t\t0003__00  W "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(map(with_pages(t1_text, c.second), pf_print_args::PAGE),
              page_key + columns + c.rows + "\n")
        << c.what;
  EXPECT_EQ(map(with_pages(t1_text, eleventh), pf_print_args::SEGMENT),
            segment_key + columns + "\n\t\t0001__00 [*  *  *]\n\t\t0002__00 " + blanks(10) +
                "[*  *  *]\n");
}

// A function is listed under one page, here main and foo under the first and bar under the second,
// while the segment lists all three together. The segment's size is its 3 pages * 4096 = 12288
// bytes, with equal minimum and maximum over the two samples.
TEST(PageProperties, PagesAndSegments) {
  std::string text = report(fixture::t1(), pf_print_args::PAGE, true);
  auto page = [](const char* address, const char* segment, const char* functions) {
    char out[400];
    std::snprintf(out, sizeof out, " %20s %s\n %20s 4096\n %20s %s\n %20s\n%s\n", "Address:",
                  address, "Size (bytes):", "Segment Name:", segment, "Functions:", functions);
    return std::string(out);
  };
  EXPECT_EQ(text, "\n\n\t\t\tPage Properties\n\n" +
                      page("0x00010000", "/bin/prog text", "\t\tmain\n\t\tfoo\n") +
                      page("0x00011000", "/bin/prog text", "\t\tbar\n") +
                      page("0x00012000", "/bin/prog text", "") +
                      page("0xEFFFF000", "<unknown>", ""));
  text = report(fixture::t1(), pf_print_args::SEGMENT, true);
  char seg[300];
  std::snprintf(seg, sizeof seg, "\n %20s 0x00010000\n %20s 12288 (min), 12288 (max)\n", "Address:",
                "Size (bytes):");
  EXPECT_EQ(text.rfind("\n\n\t\t\tSegment Properties\n\n" + std::string(seg), 0), 0u) << text;
  EXPECT_NE(text.find("Functions:\n\t\tmain\n\t\tfoo\n\t\tbar\n"), std::string::npos) << text;

  // A segment starting inside the pages of the one before is left out of both listings.
  const fixture::Experiment_files inside =
      with_pages({{{0x10000, {2, 3, 0}}}, {fixture::PROG_TEXT}}, {{{0x11000, {3, 3}}}, {0}});
  // The three pages left belong to the first segment; the two of the second, at 0x11000, would
  // have raised the count to five.
  EXPECT_EQ(count(report(inside, pf_print_args::PAGE, true), "Address:"), 3u);
  EXPECT_EQ(count(report(inside, pf_print_args::SEGMENT, true), "Address:"), 1u);
}

// Pages of 8192 bytes cover two of the usual columns, so a row has 8 cells and the heads go up in
// steps of 20. The sizes after that cannot be drawn on the grid and must give a message instead of
// a map.
TEST(PageMap, PageSizes) {
  fixture::Experiment_files f = fixture::t1();
  std::uint32_t table = 0;
  f.files["working_set"] =
      fixture::working_set(4, 8192, {{0x10000, {2, 3}}, {0xeffe000, {3}}}, {fixture::PROG_TEXT, 0},
                           &table);
  std::string& j = f.files["journal"];
  replace(j, "pagesize 4096", "pagesize 8192");
  // The journal must name the size and the table offset of the new file. The replacement puts them
  // on the line and pushes the old numbers to a line starting with x, which the erase then removes
  // up to its newline.
  replace(j, "working_set 0 ", "working_set 0 " + std::to_string(f.files["working_set"].size()) +
                                   " " + std::to_string(table) + "\nx ");
  j.erase(j.find("\nx "), j.find('\n', j.find("\nx ") + 1) - j.find("\nx "));
  std::string text = map(f, pf_print_args::PAGE);
  EXPECT_NE(text.find("\t\t\t 00 20 40 60 80 A0 C0 E0\n\n\t\t0001__00  R  W "), std::string::npos)
      << text;

  const char* no_map = "Working Set data not available or corrupted for this sample selection\n";
  int checked = 0;
  for (const char* size : {"2048", "131072", "0"}) {
    fixture::Experiment_files odd = fixture::t1();
    replace(odd.files["journal"], "pagesize 4096", std::string("pagesize ") + size);
    Wsk_test_dir dir("an_rpt_pages");
    Loaded l = load(dir, odd);
    if (l.process_result != 0) continue;   // a page size the reader refuses
    Sample_sel sel = selection(*l.exp, {0, 1});
    // The page data is fetched here and handed to the report, so the print runs with fetch off.
    // The inner block destroys the report before done() gives the data back.
    Page_data* d = l.exp->get_page_data(sel, nullptr, Page_data::WORKING_SET);
    {
      pf_print_pages r(l.exp.get(), &sel, nullptr, pf_print_args::PAGE, false, d);
      EXPECT_EQ(body(written(dir, r, false)), no_map) << size;
    }
    d->done();
    checked++;
  }
  // The loop skips a size that fails to load, so without this count the test could pass with
  // nothing compared.
  EXPECT_EQ(checked, 3);
}

// Without segments the report prints its notice and then still the key and column heads, or the
// properties title, with nothing below. The notice already ends in a newline and the key begins
// with two, so substr(1) drops one of them.
TEST(PageMap, NoWorkingSet) {
  Wsk_test_dir dir("an_rpt_pages");
  Loaded l = load_ok(dir, with_pages({}, {}));
  Sample_sel sel = selection(*l.exp, {0, 1});
  Page_data* d = l.exp->get_page_data(sel, nullptr, Page_data::WORKING_SET);
  ASSERT_EQ(d->size(), 0);
  for (bool properties : {false, true}) {
    pf_print_pages r(l.exp.get(), &sel, nullptr, pf_print_args::PAGE, properties, d);
    EXPECT_EQ(body(written(dir, r, false)),
              "\n\nNo working Set data present\n" +
                  (properties ? "\n\t\t\tPage Properties\n\n"
                              : page_key.substr(1) + columns + "\n"));
  }
  d->done();
}

}  // namespace
