// Page data of t1 and of working sets over two samples; the segments the first computation
// makes; damaged working-set data.
#include <cstdio>
#include <cstdlib>

#include "analyzer_cat.h"

#include "engine_test_util.h"

namespace {

using fixture::Page_map;

// "name:v v v" per item.
std::string items(Page_data* d) {
  std::string out;
  for (int i = 0; i < d->size(); i++) {
    Page_data::Pg_item it = d->fetch(i);
    out += std::string(i ? " | " : "") + it.segment->get_name() + ":";
    for (int k = 0; k < it.size(); k++) out += " " + std::to_string(it.value(k).s);
  }
  return out;
}

// Requests the page states of the given samples without a coverage. In the text that items makes
// of the result, each number is one page: 0 unreferenced, 1 referenced, 2 modified.
Page_data* pages(Experiment& e, const std::vector<int>& samples) {
  return e.get_page_data(selection(e, samples), nullptr, Page_data::WORKING_SET);
}

TEST(Pages, T1ItemsAndTheSegmentsBuiltOnce) {
  Wsk_test_dir dir("an_pages");
  Loaded l = load_ok(dir, fixture::t1());
  Experiment& e = *l.exp;
  Page_data* d = pages(e, {0, 1});
  ASSERT_EQ(d->get_status(), Cacheable::VALID);
  EXPECT_EQ(items(d), "/bin/prog text: 1 2 0 | <unknown>: 2");
  EXPECT_EQ(d->fetch(1).segment, e.stack_segment);
  EXPECT_EQ(d->fetch(1).segment->kind, Segment::STACK);
  EXPECT_EQ(d->fetch(0).get_maximum().s, 2);
  // An equal request returns the cached object. The selection {0} below is a different request.
  EXPECT_EQ(pages(e, {0, 1}), d);
  EXPECT_EQ(items(pages(e, {0})), items(d));
  // The program's text and the stack segment. Later computations reuse the stack segment instead
  // of adding another.
  EXPECT_EQ(e.get_text_space()->segments.size(), 2);
  EXPECT_STREQ(Page_data::get_label(5), "Modified");
  EXPECT_STREQ(Page_data::get_label(-1), "Unreferenced");

  int first, last;
  e.get_text_space()->segments[0]->get_function_range(0, &first, &last);
  // Page 0 spans 0x10000 to 0x10fff and holds main and foo, functions 0 and 1. No function lies on
  // page 2, so its range starts at -1.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
  e.get_text_space()->segments[0]->get_function_range(2, &first, &last);
  EXPECT_EQ(first, -1);

  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* f = open_memstream(&text, &length);
  e.get_text_space()->dump(f);
  // The stream must be closed before text is read; closing it completes the buffer, which the
  // caller then frees.
  std::fclose(f);
  EXPECT_EQ(std::string(text),
            "Text Space Dump\n"
            "Segment: /bin/prog text Base address: 10000 size:(12288) bytes\n"
            "\tFunction: main, address:10100, size:256, Module:main.c\n"
            "\tFunction: foo, address:10200, size:128, Module:main.c\n"
            "\tFunction: bar, address:11000, size:64, Module:util.c\n"
            "Segment: <unknown> Base address: effff000 size:(4096) bytes\n");
  std::free(text);
}

TEST(Pages, MapsMergedAcrossSamples) {
  struct Case {
    const char* what;
    // In these maps a 2 marks a page as referenced, and a 1 or 3 as modified. When maps overlap,
    // the higher state wins: 2 in sample 1 and 1 in sample 2 give state 2.
    Sample_pages s1, s2;
    const char* items;
  };
  // Stack maps are lined up at their high end: one page at 0xeffff000 merged with three from
  // 0xefffd000 gives 0 2 1, the old page coming last. The data mapping keeps its base and grows
  // upward.
  const Case cases[] = {
      {"referenced then modified",
       {{{0x10000, {2, 0, 2}}}, {fixture::PROG_TEXT}},
       {{{0x10000, {1, 2, 0}}}, {fixture::PROG_TEXT}},
       "/bin/prog text: 2 1 1"},
      {"growing stack",
       {{{0xeffff000, {2}}}, {0}},
       {{{0xefffd000, {0, 1, 0}}}, {0}},
       "<unknown>: 0 2 1"},
      {"two maps of one segment in a sample",
       {{{0x10000, {2, 0}}, {0x10000, {0, 0, 3}}}, {fixture::PROG_TEXT, fixture::PROG_TEXT}},
       {},
       "/bin/prog text: 1 0 2"},
      {"a data mapping",
       {{{0x40000, {2}}}, {0}},
       {{{0x40000, {0, 1}}}, {0}},
       "<unknown>: 1 2"},
  };
  for (const Case& c : cases) {
    Wsk_test_dir dir("an_pages");
    Loaded l = load_ok(dir, with_pages(c.s1, c.s2));
    Page_data* d = pages(*l.exp, {0, 1});
    EXPECT_EQ(d->get_status(), Cacheable::VALID) << c.what;
    EXPECT_EQ(items(d), c.items) << c.what;
  }
}

TEST(Pages, DamagedWorkingSets) {
  struct Case {
    const char* what;
    Sample_pages s1, s2;
  };
  const Case cases[] = {
      // The second stack map has another name, so it is not the stack segment.
      {"second map ending at the stack base",
       {{{0xeffff000, {2}}, {0xefffe000, {2, 2}}}, {0, fixture::PROG_TEXT}},
       {}},
      // A map in sample 1 of a load object that the journal opens in sample 2.
      {"segment outside its samples", {{{0x40000, {2}}}, {0}}, {}},
  };
  for (const Case& c : cases) {
    Wsk_test_dir dir("an_pages");
    fixture::Experiment_files f = with_pages(c.s1, c.s2);
    f.files["segments"] += fixture::segment_record(4, 0x40000, 0x1000, fixture::PROG);
    // Opens the appended 12-byte record at offset 12 only after the second sample has begun, so
    // the object at 0x40000 does not exist during sample 1.
    replace(f.files["journal"], "sample_new 1.0 1\n", "sample_new 1.0 1\nsegment 12 12\n");
    Loaded l = load_ok(dir, f);
    EXPECT_EQ(pages(*l.exp, {0, 1})->get_status(), Cacheable::DAMAGED) << c.what;
    // This is a new request, for sample 0 alone, and it must also report the damage found by the
    // one before.
    EXPECT_EQ(pages(*l.exp, {0})->get_status(), Cacheable::DAMAGED) << c.what << ", marked";
  }
}

TEST(Pages, HeaderWhoseMapCountTheTableCannotHold) {
  fixture::Experiment_files f = fixture::t1();
  // Bytes 8 to 11 hold the number of maps. The replacement has the same length, so the offsets in
  // the journal still fit.
  f.files["working_set"].replace(8, 4, fixture::u32(1000000));
  Wsk_test_dir dir("an_pages");
  Loaded l = load_ok(dir, f);
  EXPECT_EQ(pages(*l.exp, {0, 1})->get_status(), Cacheable::DAMAGED);
  // The statistics count pages from the same working set, so they report the damage too.
  EXPECT_EQ(l.exp->get_stats_data(selection(*l.exp, {0}), 0)->get_status(), Cacheable::DAMAGED);
}

TEST(Pages, NoWorkingSetFile) {
  fixture::Experiment_files f = fixture::t1();
  Wsk_test_dir dir("an_pages");
  Loaded l = load_ok(dir, f);
  // Removed only after load has written the experiment. A fresh Experiment then opens and
  // processes without error, and the lack of the file shows only when pages are asked for.
  std::remove((dir.str() + "/exp/working_set").c_str());
  Experiment fresh;
  ASSERT_EQ(fresh.open(dir.path("p.er")), 0);
  EXPECT_EQ(fresh.process(-1), 0);
  EXPECT_EQ(pages(fresh, {0})->get_status(), Cacheable::NO_FILE);
}

}  // namespace

namespace {

TEST(Pages, LabelsComeFromTheCatalogue) {
  Wsk_test_dir dir("an_labels");
  {
    std::FILE* msg = std::fopen(dir.path("analyzer.msg").c_str(), "w");
    ASSERT_NE(msg, nullptr);
    std::fputs("$set 10\n121 Untouched\n122 Read\n123 Written\n", msg);
    std::fclose(msg);
  }
  // gencat, the standard message catalogue tool, must be on the path for this test to run.
  std::string command = "gencat " + dir.path("analyzer.cat") + " " + dir.path("analyzer.msg");
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The system replaces %N with the name of the catalogue being opened, which leads it to the file
  // just made.
  setenv("NLSPATH", dir.path("%N.cat").c_str(), 1);
  an_catalogue_open();
  std::vector<std::string> shown;
  // The labels are copied into strings while the catalogue is open. States below 0 read as 0 and
  // those above 2 as 2, so -1 gives "Untouched" and 5 gives "Written".
  for (int state : {-1, 0, 1, 2, 5}) shown.push_back(Page_data::get_label(state));
  close_catalogue();
  unsetenv("NLSPATH");
  EXPECT_EQ(shown, (std::vector<std::string>{"Untouched", "Untouched", "Read", "Written", "Written"}));
  // With the catalogue closed, the built-in text is used again.
  EXPECT_STREQ(Page_data::get_label(1), "Referenced");
}

}  // namespace
