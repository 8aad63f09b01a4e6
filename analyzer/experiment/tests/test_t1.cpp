// The reference experiment t1 in every record layout, and symbol reading.
#include <vector>

#include "exp_test_util.h"

namespace {

struct Version_case {
  int version;
  std::uint32_t usage;          // record length in the overview file
  // Two packets with one and two stack entries, each stack ended by a zero. With a 128-byte header
  // and 4-byte entries that is 136 + 140 = 276; version 6 has 256 and 8, so 272 + 280 = 552.
  std::uint32_t profile;        // the profile file's length
  // Grows with the page header and page map layouts, so versions 2 and 4 share a value, as do 6
  // and 7.
  Span working_set;
};

// Runs the same checks for each version; only the sizes in Version_case differ.
class T1 : public ::testing::TestWithParam<Version_case> {};

TEST_P(T1, SamplesSegmentsAndExtents) {
  const Version_case& v = GetParam();
  Wsk_test_dir dir("an_t1");
  Loaded l = load(dir, fixture::t1(v.version));
  ASSERT_EQ(l.open_result, 0);
  ASSERT_EQ(l.process_result, 0);
  Experiment& e = *l.exp;
  EXPECT_EQ(e.hex_field_width, v.version >= 6 ? 16 : 8);
  ASSERT_EQ(e.size(), 2);
  // The samples abut: the end of the first is the start of the second, so the total is 2 seconds
  // without a gap.
  EXPECT_EQ(ts(e.get_sample(0)->start_time), "{0, 0}");
  EXPECT_EQ(ts(e.get_sample(0)->end_time), "{1, 0}");
  EXPECT_EQ(ts(e.get_sample(1)->start_time), "{1, 0}");
  EXPECT_EQ(ts(e.get_sample(1)->end_time), "{2, 0}");
  EXPECT_EQ(ts(e.total_sample_time()), "{2, 0}");

  ASSERT_EQ(e.get_text_space()->segments.size(), 1);
  Segment* seg = e.get_text_space()->segments[0];
  EXPECT_STREQ(seg->get_name(), "/bin/prog text");
  EXPECT_EQ(seg->id, 0);
  EXPECT_EQ(seg->base_address, 0x10000u);
  EXPECT_EQ(seg->get_size(), 0x3000);
  EXPECT_EQ(seg->first_seen, 0);
  EXPECT_EQ(seg->last_seen, 1);
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(e.get_sample(i)->seg_instances.size(), 1u);
    // Both samples must refer to the same Segment object, not to equal copies.
    EXPECT_EQ(e.get_sample(i)->seg_instances[0].segment, seg);
  }

  const Sample& s0 = *e.get_sample(0);
  // The usage record that ends sample 0 also starts sample 1. In version 4 that is the record at
  // offset 256, after the first one at 0.
  EXPECT_EQ(extent(s0.extents[Sample::USAGE_END]), extent({v.usage, v.usage}));
  EXPECT_EQ(extent(s0.extents[Sample::USAGE_START]), extent({0, v.usage}));
  EXPECT_EQ(extent(s0.extents[Sample::PROFILE]), extent({0, v.profile}));
  EXPECT_EQ(extent(s0.extents[Sample::WORKING_SET]), extent(v.working_set));
  EXPECT_EQ(extent(e.get_sample(1)->extents[Sample::USAGE_START]), extent({v.usage, v.usage}));
  EXPECT_DOUBLE_EQ(s0.get_params().profile_timer, 0.01);
  EXPECT_EQ(s0.get_params().profile_mode, 4);
  EXPECT_EQ(s0.get_params().working_set_mode, 2);
  EXPECT_EQ(e.pagesize, 4096);

  // Modules and functions are read on request, after processing, so the lists below depend on this
  // call.
  ASSERT_EQ(seg->read_symbols(), 0);
  std::vector<std::string> names;
  for (const Module* m : seg->modules) names.push_back(m->get_name());
  EXPECT_EQ(names, (std::vector<std::string>{"main.c", "util.c"}));
  EXPECT_TRUE(seg->modules[0]->reorderable);
  EXPECT_FALSE(seg->modules[1]->reorderable);
  // A module's id is the offset of its record in the modules file. The first record lies at 16,
  // which leaves 0 free to mean no module.
  EXPECT_EQ(seg->modules[0]->id, 16);
  names.clear();
  for (const Function* f : seg->functions) names.push_back(f->get_name());
  EXPECT_EQ(names, (std::vector<std::string>{"main", "foo", "bar"}));
  EXPECT_EQ(seg->functions[2]->address, 0x11000u);
  EXPECT_EQ(seg->functions[2]->size, 0x40u);
  EXPECT_EQ(seg->functions[2]->module, seg->modules[1]);
  // Covers main and foo; the 0x40 bytes of bar belong to util.c and are not included.
  EXPECT_EQ(seg->modules[0]->size(), 0x180);
  EXPECT_EQ(seg->read_symbols(), 0);   // read once
  EXPECT_EQ(seg->functions.size(), 3);

  std::vector<std::string> packets;
  // Each packet is turned into text inside the callback, so nothing refers to it after the visit.
  // The addresses print in decimal: 65872 is 0x10150 and 66064 is 0x10210.
  ASSERT_EQ(e.Iterate_profile_packets(0, [&](const ProfilePacket& p) {
    std::string s = std::to_string(p.ticks[ProfilePacket::USER]) + ":";
    for (std::uint32_t i = 0; i < p.stack_count; i++) s += " " + std::to_string(p.getFromStack(i));
    packets.push_back(s);
  }), 0);
  EXPECT_EQ(packets, (std::vector<std::string>{"5: 65872", "3: 66064 65872"}));
  // A sample without packets succeeds with no visit, while sample number 2 does not exist and
  // returns 1.
  EXPECT_EQ(e.Iterate_profile_packets(1, [&](const ProfilePacket&) { FAIL(); }), 0);
  EXPECT_EQ(e.Iterate_profile_packets(2, [&](const ProfilePacket&) { FAIL(); }), 1);
}

// The generator names the runs after their version, such as v6, so a failure shows its layout.
INSTANTIATE_TEST_SUITE_P(
    Versions, T1,
    ::testing::Values(Version_case{2, 256, 276, {0, 96, 88}}, Version_case{4, 256, 276, {0, 96, 88}},
                      Version_case{5, 256, 276, {0, 232, 224}},
                      Version_case{6, 504, 552, {0, 264, 256}},
                      Version_case{7, 504, 276, {0, 264, 256}}),
    [](const auto& info) { return "v" + std::to_string(info.param.version); });

TEST(Symbols, FunctionsWithoutModuleShareOneUnknownModulePerSegment) {
  fixture::Experiment_files e = fixture::t1();
  // Module id 0 means none. main and foo have it and must end up in one shared module, while bar
  // keeps util.c through id 32.
  e.files["functions"] = fixture::function_record(4, 0x10100, 0x100, fixture::MAIN, 0, 0) +
                         fixture::function_record(4, 0x10200, 0x80, fixture::FOO, 0, 0) +
                         fixture::function_record(4, 0x11000, 0x40, fixture::BAR, 0, 32);
  Wsk_test_dir dir("an_unknown");
  Loaded l = load(dir, e);
  ASSERT_EQ(l.process_result, 0);
  Segment* seg = l.exp->get_text_space()->segments[0];
  ASSERT_EQ(seg->read_symbols(), 0);
  // The two recorded modules come first and the made-up one is added behind them.
  ASSERT_EQ(seg->modules.size(), 3);
  Module* unknown = seg->modules[2];
  EXPECT_STREQ(unknown->get_name(), "(unknown)");
  EXPECT_EQ(unknown->file_name, "(unknown)");
  EXPECT_EQ(seg->unknown_module, unknown);
  EXPECT_EQ(unknown->functions.size(), 2);
  EXPECT_EQ(seg->functions[0]->module, unknown);
  EXPECT_EQ(l.exp->modules->size(), 2);   // not among the experiment's modules
}

TEST(Symbols, UnknownModuleIdFailsTheSegmentOnce) {
  fixture::Experiment_files e = fixture::t1();
  // The module records start at 16 and 32 and end at 48, so id 48 is the first offset past them.
  e.files["functions"] = fixture::function_record(4, 0x10100, 0x100, fixture::MAIN, 0, 48);
  // The extent in the journal must match the single 40-byte record, or the read would fail for
  // another reason.
  replace(e.files["journal"], "function 0 120", "function 0 40");
  Wsk_test_dir dir("an_badmod");
  Loaded l = load(dir, e);
  // Processing still succeeds, because symbol records are not examined until read_symbols.
  ASSERT_EQ(l.process_result, 0);
  Segment* seg = l.exp->get_text_space()->segments[0];
  EXPECT_EQ(seg->read_symbols(), 1);
  EXPECT_TRUE(seg->symbols_failed);
  // The failure is remembered, so a second call gives the same result.
  EXPECT_EQ(seg->read_symbols(), 1);
  EXPECT_TRUE(l.exp->data_error);
}

// Demangled names follow the module's language.
TEST(Symbols, NamesDemangledForCxxModules) {
  // Language 4 turns demangling on; 2 stands for a language whose names stay as recorded.
  for (int language : {4, 2}) {
    SCOPED_TRACE(language);
    fixture::Experiment_files e = fixture::t1();
    // The strings are 53 bytes long, so the new name starts at offset 53 and, with its closing
    // zero, ends at 59. The function record and the journal extent use these numbers.
    e.files["strings"] += std::string("f__Fi", 6);
    // The 16 leading bytes put the first record at offset 16, the module id that the function
    // below carries.
    e.files["modules"] = std::string(16, '\0') +
                         fixture::module_record(fixture::MAIN_C, 0, 0, language, 1) +
                         fixture::module_record(fixture::UTIL_C, 0, 0, 0, 0);
    e.files["functions"] = fixture::function_record(4, 0x10100, 0x100, 53, 0, 16);
    replace(e.files["journal"], "string 0 53", "string 0 59");
    replace(e.files["journal"], "function 0 120", "function 0 40");
    Wsk_test_dir dir("an_dem");
    Loaded l = load(dir, e);
    ASSERT_EQ(l.process_result, 0);
    Segment* seg = l.exp->get_text_space()->segments[0];
    ASSERT_EQ(seg->read_symbols(), 0);
    Function* f = seg->functions[0];
    EXPECT_STREQ(f->get_mangled_name(), "f__Fi");
    EXPECT_EQ(l.exp->language, language == 4 ? 4 : 0);   // 4 stays once read
    f->convert_to_short_name();
    EXPECT_STREQ(f->get_name(), language == 4 ? "f" : "f__Fi");
    // Asking for the long form after the short one shows that it is made from the mangled name, as
    // "f" no longer holds the argument type.
    f->convert_to_long_name();
    EXPECT_STREQ(f->get_name(), language == 4 ? "f(int)" : "f__Fi");
  }
}

// Damaged symbol files: the segment's reading fails, nothing crashes.
TEST(Symbols, DamagedRecordsFailTheRead) {
  // Replaces one symbol file by bytes and changes one journal extent from one text to another.
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    const char* from;
    const char* to;
  };
  // 100 bytes hold two 40-byte function records and half of a third. Name offset 200 lies beyond
  // the 53 bytes of strings. A 24-byte module extent holds one 16-byte record and 8 bytes of the
  // next.
  const Case cases[] = {
      {"partial function record", "functions", std::string(100, '\0'), "function 0 120",
       "function 0 100"},
      {"function name outside the strings", "functions",
       fixture::function_record(4, 0x10100, 0x100, 200, 0, 16), "function 0 120", "function 0 40"},
      {"module extent shorter than a record", "modules", std::string(40, '\0'), "module 16 32",
       "module 16 24"},
      {"functions file gone", "functions", "-", "function 0 120", "function 0 120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Experiment_files e = fixture::t1();
    // A lone "-" asks for the file to be removed rather than filled.
    if (c.bytes == "-")
      e.files.erase(c.file);
    else
      e.files[c.file] = c.bytes;
    replace(e.files["journal"], c.from, c.to);
    Wsk_test_dir dir("an_damage");
    Loaded l = load(dir, e);
    ASSERT_EQ(l.process_result, 0);
    EXPECT_EQ(l.exp->get_text_space()->segments[0]->read_symbols(), 1);
  }
}

}  // namespace

namespace {

// Damaged profile extents stop the visit with 1 after the packets that are whole.
TEST(Profile, DamagedPacketsEndTheVisit) {
  // A damaged profile with its journal extent, and how many packets must be visited before the
  // failure.
  struct Case {
    const char* what;
    std::string profile;
    const char* extent;
    int visited;
  };
  // The first packet takes 136 bytes and the second 140, so an extent of 270 cuts the second one
  // short. The empty stack leaves 132 bytes of header and terminator, ending at 268. An extent
  // past the file yields no packet at all, not even the whole ones.
  const Case cases[] = {
      {"extent ends inside the second stack", fixture::t1().files["profile"], "profile 0 270", 1},
      {"empty stack", fixture::profile_packet(4, 1, {0x10150}) + fixture::profile_packet(4, 1, {}),
       "profile 0 268", 1},
      {"extent past the file", fixture::t1().files["profile"], "profile 0 400", 0},
      {"garbage header", std::string(276, '\x7f'), "profile 0 276", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Experiment_files e = fixture::t1();
    e.files["profile"] = c.profile;
    replace(e.files["journal"], "profile 0 276", c.extent);
    Wsk_test_dir dir("an_profile");
    Loaded l = load(dir, e);
    ASSERT_EQ(l.process_result, 0);
    int visited = 0;
    // Each case returns 1, so the visit count is what shows how far the reading got.
    EXPECT_EQ(l.exp->Iterate_profile_packets(0, [&](const ProfilePacket&) { visited++; }), 1);
    EXPECT_EQ(visited, c.visited);
  }
}

}  // namespace
