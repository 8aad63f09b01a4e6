// The journal's lexer, grammar and actions, one journal per case.
#include <unistd.h>

#include "exp_test_util.h"

namespace {

// Together with tail this makes the "minimal" journal, which is known to parse, so a case that
// puts lines between them tests just those lines.
const std::string head = "kerpack\n";
// Holds sample 0 itself. Samples are numbered from 0 in order, so a case with samples of its own
// writes out its whole ending instead of adding this one.
const std::string tail = "sample_new 0.0 0\nexit 1.0\n";

struct Parse_case {
  const char* what;
  std::string journal;
  int expected;   // of process
};

// Each journal is written to a new experiment; opening must succeed in every case, so an error in
// the journal shows up in the result of process, 0 for a full parse and 1 for a failed one.
TEST(Journal, ParsesOrFails) {
  // The newline after exit completes the parse: without it the journal fails, while garbage after
  // it is never reached. Byte 255 acts as the end of the data, so the exit behind it goes unseen.
  // Its literal is split in two because the e of exit would otherwise be taken as another digit of
  // the hexadecimal escape.
  const Parse_case cases[] = {
      {"minimal", head + tail, 0},
      {"Kerpack", "Kerpack\n" + tail, 0},
      {"KERPACK is a name", "KERPACK\n" + tail, 1},
      {"blank lines", head + "\n   \n\t\n" + tail, 0},
      {"comments", head + "#\n# a  comment text\n" + tail, 0},
      {"colon separates words later on a line", head + "run 1.5:3\n" + tail, 0},
      {"run needs its number", head + "run 1.5\n" + tail, 1},
      {"colon word at a line's start", head + ":tstamp 1.5\n" + tail, 0},
      {"note and text segment marker", head + "note\n:text_segments\n" + tail, 0},
      {"exit without a newline", head + "sample_new 0.0 0\nexit 1.0", 1},
      {"exit followed by garbage", head + tail + "garbage ] ( KERPACK", 0},
      {"no sample_new", head + "exit 1.0\n", 1},
      {"no exit", head + "sample_new 0.0 0\n", 1},
      {"unknown word", head + "frobnicate\n" + tail, 1},
      {"sample number out of order", head + "sample_new 0.0 1\nexit 1.0\n", 1},
      {"sample earlier than the last one", head + "sample_new 2.0 0\nsample_new 1.0 1\nexit 3.0\n",
       1},
      {"sample_off earlier than the sample", head + "sample_new 2.0 0\nsample_off 1.0\nexit 3.0\n",
       1},
      {"closeseg before any sample", head + "closeseg 1.0 1\n" + tail, 1},
      {"segment before kerpack", "segment 0 12\n" + head + tail, 1},
      {"sample before kerpack", tail, 1},
      {"profile before any sample", head + "profile 0 10\n" + tail, 1},
      {"hiresticks", head + "hirestick 5\n" + tail, 0},
      {"a control-D ends a line", head + "note \x04\n" + tail, 0},
      {"byte 255 ends the data", head + "sample_new 0.0 0\n\xff" "exit 1.0\n", 1},
  };
  for (const Parse_case& c : cases) {
    SCOPED_TRACE(c.what);
    Wsk_test_dir dir("an_journal");
    fixture::Experiment_files e = journal_only(c.journal);
    // Gives profile lines a file to refer to: "profile 0 10" lies within these 16 bytes, so that
    // case fails for want of a sample and not for want of data.
    e.files["profile"] = std::string(16, '\0');
    Loaded l = load(dir, e);
    ASSERT_EQ(l.open_result, 0);
    EXPECT_EQ(l.process_result, c.expected);
  }
}

// What the parse leaves in the experiment.
struct Value_case {
  const char* what;
  std::string lines;   // between kerpack and the sample
  // Fetches the value under test as text, so that times, strings and numbers fit in one table.
  std::string (*value)(const Experiment&);
  std::string expected;
};

std::string start(const Experiment& e) { return ts(e.get_sample(0)->start_time); }
std::string host(const Experiment& e) { return e.hostname; }
std::string base(const Experiment& e) { return std::to_string(e.stackbase); }
std::string page(const Experiment& e) { return std::to_string(e.pagesize); }
// The result is a floating value, which to_string prints with six decimals: 10000 in the journal
// comes back as 0.010000.
std::string timer(const Experiment& e) {
  return std::to_string(e.get_sample(0)->get_params().profile_timer);
}
std::string interval(const Experiment& e) {
  return std::to_string(e.get_sample(0)->get_params().sample_interval);
}

// The digits after the point count nanoseconds and are no decimal fraction: 12.5 gives 5, and
// 12.000000005000 gives 5000. In strings \101 is decimal, hence "e", while a leading 0 makes it
// octal and 0x hexadecimal, both "A" here. The 200-byte text buffer leaves 199 bytes beside the
// terminator. Page size 0x100001000 loses its bits above 32 and becomes 0x1000, or 4096.
TEST(Journal, Values) {
  const Value_case cases[] = {
      {"12.5", "", start, "{12, 5}"},
      {"12.000000005", "", start, "{12, 5}"},
      {"12.000000005000", "", start, "{12, 5000}"},
      {"12.", "", start, "{12, 0}"},
      {"tab", "hostname \"a\\tb\"\n", host, "a\tb"},
      {"decimal escape", "hostname \"\\101\"\n", host, "e"},
      {"octal escape", "hostname \"\\0101\"\n", host, "A"},
      {"hexadecimal escape", "hostname \"\\0x41\"\n", host, "A"},
      {"backslash x", "hostname \"\\x41\"\n", host, "41"},
      {"escaped quote vanishes", "hostname \"a\\\"b\"\n", host, "ab"},
      {"over-long string keeps 199 bytes", "hostname \"" + std::string(250, 'q') + "\"\n", host,
       std::string(199, 'q')},
      {"stackbase above 32 bits", "stackbase 0x123456789\n", base, "4886718345"},
      {"number cut to 32 bits", "pagesize 0x100001000\n", page, "4096"},
      {"octal number", "pagesize 010000\n", page, "4096"},
      {"profile timer", "profile_timer 10000\n", timer, "0.010000"},
      {"sample period", "sample_period 1000000\n", interval, "1.000000"},
  };
  for (const Value_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A label that begins with a digit is itself the sample's start time; the other cases start at
    // 0.0. A new case that is not about times therefore needs a label that begins with something
    // else.
    std::string sample = std::string(c.what).find_first_of("0123456789") == 0 ? c.what : "0.0";
    Wsk_test_dir dir("an_values");
    // The exit at 99.0 is later than any start time in the table.
    Loaded l = load(dir, journal_only(head + c.lines + "sample_new " + sample + " 0\nexit 99.0\n"));
    ASSERT_EQ(l.process_result, 0);
    EXPECT_EQ(c.value(*l.exp), c.expected);
  }
}

// Words hold 99 bytes and comment texts 200: what the lexer does at the limits.
TEST(Journal, OverLongWordsAndComments) {
  struct Limit_case {
    const char* what;
    std::string line;
    int expected;          // of process
    bool overflow_message;
  };
  // Builds a complete function line, so that the length of the name is the only thing that varies.
  auto function_line = [](std::size_t name_length) {
    return ":function " + std::string(name_length, 'n') + " 1 2 3\n";
  };
  // From 99 bytes on a name draws the message, yet 99 and 100 still parse. Of 110 bytes 99 are
  // kept and one is dropped; the other ten become a word that the grammar has no place for.
  const Limit_case cases[] = {
      {"98-byte name", function_line(98), 0, false},
      {"99-byte name", function_line(99), 0, true},
      // The byte after a cut word is dropped: a 100th byte goes with it.
      {"100-byte name", function_line(100), 0, true},
      {"the rest of a cut name is a second word", function_line(110), 1, true},
      {"199-byte comment", "# " + std::string(199, 'c') + "\n", 0, false},
      // A full comment text is dropped; what follows it is read as words.
      {"200-byte comment", "# " + std::string(200, 'c') + "\n", 1, false},
      {"250-byte comment", "# " + std::string(250, 'c') + "\n", 1, false},
  };
  for (const Limit_case& c : cases) {
    SCOPED_TRACE(c.what);
    Wsk_test_dir dir("an_limits");
    // The overflow message is printed during the parse, so the capture has to start before load.
    testing::internal::CaptureStdout();
    Loaded l = load(dir, journal_only(head + c.line + tail));
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // Checked only after the capture has ended: a failing ASSERT returns at once and would
    // otherwise leave stdout redirected.
    ASSERT_EQ(l.open_result, 0);
    EXPECT_EQ(l.process_result, c.expected);
    EXPECT_EQ(out, c.overflow_message ? "Buffer overflow error\n" : "");
  }
}

// The journal grows between calls on the same experiment, and each call goes on from where the
// last parse ended.
TEST(Journal, SecondProcessParsesOnlyTheAppendedBytes) {
  Wsk_test_dir dir("an_append");
  Loaded l = load(dir, fixture::t1());
  ASSERT_EQ(l.process_result, 0);
  // With no new bytes process returns 1, and the two samples already read stay.
  EXPECT_EQ(l.exp->process(-1), 1);   // nothing appended
  EXPECT_EQ(l.exp->size(), 2);
  // The added lines have no kerpack, and their sample number goes on from the earlier ones with 2.
  std::ofstream(dir.path("exp/journal"), std::ios::app) << "sample_new 3.0 2\nsample_off 4.0\nexit 4.0\n";
  EXPECT_EQ(l.exp->process(-1), 0);
  ASSERT_EQ(l.exp->size(), 3);
  // Sample 1 now ends at 3.0, where the appended sample starts.
  EXPECT_EQ(ts(l.exp->get_sample(1)->end_time), "{3, 0}");
  EXPECT_EQ(ts(l.exp->total_sample_time()), "{4, 0}");
  // The segment was read in the first parse and never closed, so the new sample gets it too.
  EXPECT_EQ(l.exp->get_sample(2)->seg_instances.size(), 1u);
}

// Actions whose data end the parse, or shape the samples and segments.
TEST(Actions, OverviewWhoseRealTimeGoesBackEndsTheParse) {
  fixture::Experiment_files e = fixture::t1();
  // Offset 512 is the third record of 256 bytes; its real time now lies behind that of the record
  // before it.
  e.files["overview"].replace(512, 256, fixture::usage_record(4, {0.5, 1.0, 0.5, 0.3, 25}));
  Wsk_test_dir dir("an_back");
  EXPECT_EQ(load(dir, e).process_result, 1);
}

// The first piece covers bytes 100 to 199, so the next must start at 200. A piece at 250 would
// leave a gap, which one offset and length cannot describe.
TEST(Actions, ProfilePiecesMustContinueTheExtent) {
  for (const auto& [second, expected] :
       {std::pair<const char*, int>{"profile 200 100", 0}, {"profile 250 50", 1}}) {
    SCOPED_TRACE(second);
    fixture::Experiment_files e =
        journal_only(head + "sample_new 0.0 0\nprofile 100 100\n" + second + "\n" + "exit 1.0\n");
    // The file is empty and the good case still parses: the journal only records the extent, and
    // no packet is read here.
    e.files["profile"] = "";
    Wsk_test_dir dir("an_pieces");
    Loaded l = load(dir, e);
    EXPECT_EQ(l.process_result, expected);
    if (expected == 0) {
      // Offset of the first piece and the sum of both lengths, 100 + 100.
      EXPECT_EQ(extent(l.exp->get_sample(0)->extents[Sample::PROFILE]), "{100, 200, 0}");
    }
  }
}

TEST(Actions, SegmentNamingAStringOutsideTheStringsEndsTheParse) {
  fixture::Experiment_files e = fixture::t1();
  // The name offset 60 lies beyond the 53 bytes of strings.
  e.files["segments"] = fixture::segment_record(4, 0x10000, 0x3000, 60);
  Wsk_test_dir dir("an_segname");
  EXPECT_EQ(load(dir, e).process_result, 1);
}

TEST(Actions, OneSegmentCommandOverThreeRecords) {
  fixture::Experiment_files e = fixture::t1();
  // Three records of 12 bytes; a segment's id is the byte offset of its record, hence 0, 12 and 24
  // below. The first and third share the base 0x30000 to test the order of equals.
  e.files["segments"] = fixture::segment_record(4, 0x30000, 0x1000, fixture::PROG) +
                        fixture::segment_record(4, 0x10000, 0x3000, fixture::PROG) +
                        fixture::segment_record(4, 0x30000, 0x2000, fixture::MAIN_C);
  // The command must cover all three records, 3 * 12 = 36 bytes.
  replace(e.files["journal"], "segment 0 12", "segment 0 36");
  Wsk_test_dir dir("an_multi");
  Loaded l = load(dir, e);
  ASSERT_EQ(l.process_result, 0);
  EXPECT_TRUE(l.exp->multi_segment);
  const auto& segs = l.exp->get_text_space()->segments;
  ASSERT_EQ(segs.size(), 3);
  // Ascending base; equal bases keep their journal order.
  EXPECT_EQ(segs[0]->id, 12);
  EXPECT_EQ(segs[1]->id, 0);
  EXPECT_EQ(segs[2]->id, 24);
  for (const Segment* s : segs) {
    EXPECT_TRUE(s->shared);
    // All three came from one command, so each carries the same extents: two module records of 16
    // bytes from offset 16, and three function records of 40 bytes from 0.
    EXPECT_EQ(extent(s->modules_extent), "{16, 32, 0}");
    EXPECT_EQ(extent(s->functions_extent), "{0, 120, 0}");
  }
  // Reading one settles all: the records go to the segments they name.
  ASSERT_EQ(segs[0]->read_symbols(), 0);
  EXPECT_TRUE(segs[1]->symbols_read);
  EXPECT_TRUE(segs[2]->symbols_read);
  EXPECT_EQ(segs[0]->functions.size(), 0);
  // The functions go to id 0, which sorting has put at index 1, although the read was started
  // through index 0.
  EXPECT_EQ(segs[1]->functions.size(), 3);
}

// t1's strings and segment record under the journal lines given.
fixture::Experiment_files with_segment(const std::string& lines) {
  // The string line must come before any segment line, because a segment's name is checked against
  // the strings known when the line is parsed.
  fixture::Experiment_files e = journal_only(head + "string 0 53\n" + lines);
  e.files["strings"] = fixture::t1_strings;
  e.files["segments"] = fixture::segment_record(4, 0x10000, 0x3000, fixture::PROG);
  return e;
}

// The close at 2.5 falls within sample 2, which keeps its instance. Sample 3 starts later and gets
// none, so last_seen stays at 2.
TEST(Actions, ClosedSegmentLeavesTheLaterSamples) {
  Wsk_test_dir dir("an_closeseg");
  Loaded l = load(dir, with_segment("segment 0 12\nsample_new 0.0 0\nsample_new 1.0 1\n"
                                    "sample_new 2.0 2\ncloseseg 2.5 1\nsample_new 3.0 3\nexit 4.0\n"));
  ASSERT_EQ(l.process_result, 0);
  ASSERT_EQ(l.exp->size(), 4);
  EXPECT_EQ(l.exp->get_sample(2)->seg_instances.size(), 1u);
  EXPECT_EQ(l.exp->get_sample(3)->seg_instances.size(), 0u);
  EXPECT_EQ(l.exp->get_text_space()->segments[0]->last_seen, 2);
}

// The segment line follows sample 1, so first_seen is 1 and sample 0 is left without it. Nothing
// closes the segment, so it carries over into sample 2.
TEST(Actions, SegmentAfterASampleBelongsToIt) {
  Wsk_test_dir dir("an_segsample");
  Loaded l = load(dir, with_segment("sample_new 0.0 0\nsample_new 1.0 1\nsegment 0 12\n"
                                    "sample_new 2.0 2\nexit 4.0\n"));
  ASSERT_EQ(l.process_result, 0);
  const Segment* s = l.exp->get_text_space()->segments[0];
  EXPECT_EQ(s->first_seen, 1);
  EXPECT_EQ(s->last_seen, 2);
  EXPECT_EQ(l.exp->get_sample(0)->seg_instances.size(), 0u);
  EXPECT_EQ(l.exp->get_sample(2)->seg_instances.size(), 1u);
}

}  // namespace
