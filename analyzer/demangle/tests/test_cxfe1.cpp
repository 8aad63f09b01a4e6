// The cxfe1 demangler object: lexical elements, __lcstring, tables, limits and the worked
// examples, all on the object itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cxfe1_tables.h"
#include "dem_lib_cxfe1.h"

namespace {

// Fatal messages in call order. The hook is a plain function without a context argument, so it can
// only record into a global. Fixture::SetUp, run_table and the limits loop clear it, which ties
// each count or index to the current test or case. The hook returns normally, so the demangler has
// to stop by itself.
std::vector<std::string> hook_messages;
void recording_hook(const char* message) { hook_messages.push_back(message); }

using Dm = __cxfe1_lib_demangler;

// Goes by the stored length, not the terminator, so a NUL inside the text takes part in the
// comparison.
std::string text_of(const __lcstring& s) { return std::string(s.data, s.len); }

// googletest builds a new fixture for each test, so options and records in the demangler do not
// carry over from one test to another. Tests drive a single parse method by calling at(), then the
// method, then comparing status, text and consumed().
struct Fixture : ::testing::Test {
  Dm d{recording_hook};
  __lcstring_n<200> out;
  void SetUp() override { hook_messages.clear(); }
  // Places the cursor on `input` with a clean status.
  void at(const std::string& input) {
    // The cursor points into this copy, and consumed() subtracts its start, so it must outlive the
    // parse and stay unmodified until the next at().
    owned = input;
    d.full_demangle("", out);  // resets status, counts and flags
    // Clears whatever status the empty name left behind. That call also receives out, so a test
    // prepares out after at(), not before.
    d.status = 0;
    d.set_cursor(owned.c_str());
  }
  std::size_t consumed() const { return static_cast<std::size_t>(d.cursor() - owned.c_str()); }
  std::string owned;
};

// ---------------------------------------------------------------------------------------------
// Cardinals

struct CardinalCase {
  const char* input;
  std::uint64_t value;
};

// Digits are base 26: lower-case letters continue the number and an upper-case letter ends it.
// "cD" is 2*26+3 = 55, "dT" is 3*26+19 = 97, and "baA" is 1*676+0*26+0 = 676.
TEST_F(Fixture, CardinalValues) {
  for (const CardinalCase& c : {CardinalCase{"A", 0}, {"Z", 25}, {"bA", 26}, {"cD", 55},
                                {"dT", 97}, {"baA", 676}}) {
    at(c.input);
    EXPECT_EQ(d.eval_cardinal(), c.value) << c.input;
    EXPECT_EQ(d.status, 0) << c.input;
    EXPECT_EQ(consumed(), std::strlen(c.input)) << c.input;
  }
}

struct CardinalError {
  const char* input;
  std::uint64_t value;  // read so far
  std::size_t stop;     // where the cursor stays
  int status;
};

// The value keeps the digits read before the failure: "cd" gives 2*26+3 = 55 although no
// upper-case letter ends it. The end of input, a digit or an underscore gives status 5; a stray
// character such as '!', '$' or byte 0x80 gives 7.
TEST_F(Fixture, CardinalErrorsLeaveTheCursorOnTheCharacter) {
  for (const CardinalError& c :
       {CardinalError{"", 0, 0, 5}, {"b", 1, 1, 5}, {"cd", 55, 2, 5}, {"b7", 1, 1, 5},
        {"b_", 1, 1, 5}, {"_", 0, 0, 5}, {"b!", 1, 1, 7}, {"$", 0, 0, 7}, {"c\x80", 2, 1, 7}}) {
    at(c.input);
    EXPECT_EQ(d.eval_cardinal(), c.value) << c.input;
    EXPECT_EQ(d.status, c.status) << c.input;
    EXPECT_EQ(consumed(), c.stop) << c.input;
  }
}

// Overflow is not an error here. The expected value is built in the same unsigned type, whose
// arithmetic wraps modulo 2^64, so both sides lose the same high bits.
TEST_F(Fixture, CardinalArithmeticWraps) {
  at(std::string(20, 'z') + "Z");  // 26^21 - 1 does not fit in 64 bits
  std::uint64_t expect = 0;
  for (int i = 0; i < 21; i++) expect = expect * 26 + 25;
  EXPECT_EQ(d.eval_cardinal(), expect);
  EXPECT_EQ(d.status, 0);
}

TEST_F(Fixture, ParseCardinalAppendsDecimalEvenOnError) {
  at("baA");
  out.assign("x");
  // The flag asks for a spaced append, but a space goes in only where the two characters need one:
  // "x" and "676" are separated, while "[" and "1" below are not.
  d.parse_cardinal(out, true);
  EXPECT_EQ(text_of(out), "x 676");
  at("baA");
  out.assign("x");
  d.parse_cardinal(out, false);
  EXPECT_EQ(text_of(out), "x676");
  at("b");
  out.assign("[");
  d.parse_cardinal(out, true);
  EXPECT_EQ(text_of(out), "[1");
  EXPECT_EQ(d.status, 5);
}

// ---------------------------------------------------------------------------------------------
// Token separation

struct SpacedCase {
  const char* left;
  const char* right;
  const char* joined;
};

// A space depends only on the two characters that meet. Letters, digits and '_' are kept apart,
// except '_' next to '_'; an empty side or a left text already ending in a space adds nothing. The
// byte 0xC3 does not count as a letter. Its literal is split before "b" because a hex escape would
// otherwise take the b as another digit.
TEST(Cxfe1Spacing, SpacedAppend) {
  for (const SpacedCase& c :
       {SpacedCase{"int", "A", "int A"}, {">", ">", "> >"}, {"operator", "int", "operator int"},
        {"*", "const", "*const"}, {"A::", "f", "A::f"}, {"#Nvariant ", "2", "#Nvariant 2"},
        {"-", "-", "- -"}, {"x", "_y", "x _y"}, {"_", "1", "_ 1"}, {"a", "#", "a #"},
        {"#", "#", "##"}, {"_", "_", "__"}, {"", "int", "int"}, {"int", "", "int"},
        {"a\xc3", "b", "a\xc3" "b"}, {"(", "int", "(int"}}) {
    __lcstring_n<8> s;
    s.assign(c.left);
    s.append_spaced(c.right);
    EXPECT_EQ(text_of(s), c.joined) << c.left << " + " << c.right;
  }
}

// Pairs that would read as one operator, comment opener or digraph get a space. The second list
// shows the limits of that rule: "::" and "<>" stay joined.
TEST(Cxfe1Spacing, EveryOperatorPairIsSeparated) {
  const char* pairs[] = {"*=", "//", "/=", "/*", "%=", "%>", "%:", ":>", "++", "+=", "--", "->", "-=",
                         "<%", "<:", "<<", "<=", ">>", ">=", "==", "&&", "&=", "||", "|=", "^="};
  for (const char* p : pairs) EXPECT_TRUE(__lcstring::needs_space(p[0], p[1])) << p;
  for (const char* p : {"=*", "<>", "::", "*&", "&*", ")(", "~A", ",-"})
    EXPECT_FALSE(__lcstring::needs_space(p[0], p[1])) << p;
}

// append ignores the separation rule that append_spaced applies, so "int" and "A" run together.
// Appending an empty string changes nothing.
TEST(Cxfe1Spacing, PlainAppendNeverInserts) {
  __lcstring_n<8> s;
  s.assign("int");
  s.append("A");
  s.append(__lcstring_n<4>{});
  EXPECT_EQ(text_of(s), "intA");
}

// ---------------------------------------------------------------------------------------------
// Quoted strings, escapes, UTF-8 and anonymous locations

struct QstringCase {
  const char* input;
  bool identifier;
  // A std::string, since one expected text is a single NUL that a C string could not hold.
  std::string text;
  bool questionable;
};

// The leading cardinal counts characters of the result, and an escape, 'Q' plus a cardinal, counts
// as one. "DaQdHb" has count 3: a, then 3*26+7 = 85 which is 'U', then b. "CaQbhH" escapes
// 676+7*26+7 = 865, or 0x361, written as two UTF-8 bytes. In identifier mode the escaped '.'
// (1*26+20 = 46) and NUL become '_'. An unescaped '$' is copied but sets questionable, with status
// still 0.
TEST_F(Fixture, QuotedStrings) {
  for (const QstringCase& c :
       {QstringCase{"DaQdHb", false, "aUb", false},
        {"CaQbhH", false, "a\xCD\xA1", false},
        {"BQdaU", false, "\xE0\xA0\x80", false},
        {"Da$b", false, "a$b", true},
        {"BQbU", true, "_", false},
        {"BQbU", false, ".", false},
        {"BQA", true, "_", false},
        {"BQA", false, std::string(1, '\0'), false},
        {"EZ_9a", false, "Z_9a", false},
        {"A", false, "", false}}) {
    at(c.input);
    out.clear();
    d.parse_qstring(c.identifier, out);
    EXPECT_EQ(text_of(out), c.text) << c.input;
    EXPECT_EQ(d.status, 0) << c.input;
    EXPECT_EQ(d.questionable, c.questionable) << c.input;
    EXPECT_EQ(consumed(), std::strlen(c.input)) << c.input;
  }
}

TEST_F(Fixture, QuotedStringErrors) {
  at("Dab");  // one character short
  d.parse_qstring(false, out);
  EXPECT_EQ(d.status, 5);
  at("b");  // the count is cut off
  out.clear();
  d.parse_qstring(false, out);
  EXPECT_EQ(d.status, 5);
  // The partial count 1 must not lead to any text being read.
  EXPECT_EQ(text_of(out), "");
  at("b!");  // the count ends on a stray character
  d.parse_qstring(false, out);
  EXPECT_EQ(d.status, 7);
}

TEST_F(Fixture, AnonymousLocation) {
  at("MHmainQbUcc");
  out.clear();
  d.parse_anon_location(out);
  EXPECT_EQ(text_of(out), "__anon_line_ 12_of_main_cc");
  EXPECT_EQ(d.status, 0);
  at("m");
  out.clear();
  d.parse_anon_location(out);
  EXPECT_EQ(d.status, 5);
  EXPECT_EQ(text_of(out), "__anon_line_ 12");
}

struct Utf8Case {
  std::uint32_t cp;
  std::string bytes;
};

// The values sit on both sides of each change in length, from one byte up to six. The older five-
// and six-byte forms are included, so 0x7FFFFFFF is still encoded without calling the hook.
TEST_F(Fixture, Utf8Forms) {
  for (const Utf8Case& c : {Utf8Case{0, std::string(1, '\0')},
                            {0x41, "A"},
                            {0x7F, "\x7F"},
                            {0x80, "\xC2\x80"},
                            {0x7FF, "\xDF\xBF"},
                            {0x800, "\xE0\xA0\x80"},
                            {0xFFFF, "\xEF\xBF\xBF"},
                            {0x10000, "\xF0\x90\x80\x80"},
                            {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
                            {0x200000, "\xF8\x88\x80\x80\x80"},
                            {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
                            {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
                            {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"}}) {
    out.clear();
    d.append_UTF8(out, c.cp);
    EXPECT_EQ(text_of(out), c.bytes) << std::hex << c.cp;
  }
  EXPECT_TRUE(hook_messages.empty());
}

// ---------------------------------------------------------------------------------------------
// __lcstring

TEST(Cxfe1Lcstring, OutgrowingTheInlineBufferMovesToTheHeap) {
  __lcstring_n<10> s;
  EXPECT_FALSE(s.heap);
  EXPECT_EQ(s.cap, 10u);
  // Capacity includes the terminator, so nine characters fill ten bytes and the tenth character
  // forces the move to the heap. Growth takes twice the needed length plus 32.
  s.assign("123456789");  // 9 characters and the terminator still fit
  EXPECT_FALSE(s.heap);
  s.append("0");
  EXPECT_TRUE(s.heap);
  EXPECT_EQ(s.cap, 2u * 10 + 32);
  EXPECT_EQ(text_of(s), "1234567890");
  EXPECT_EQ(s.data[s.len], '\0');

  __lcstring_n<10> t;
  t.assign("abcdefghijklmnop");  // assignment of 16
  EXPECT_TRUE(t.heap);
  EXPECT_EQ(t.cap, 2u * 16 + 32);
  // Self-assignment must keep the text even though source and target are the same buffer.
  t.assign(t);
  EXPECT_EQ(text_of(t), "abcdefghijklmnop");
  t.append(t);  // grows from its own buffer
  EXPECT_EQ(text_of(t), "abcdefghijklmnopabcdefghijklmnop");
  EXPECT_EQ(t.cap, 2u * 16 + 32);
  // Now 64 characters and a terminator need 65 bytes, one more than the capacity of 64. The buffer
  // is replaced while it is also the source, so the old bytes must stay readable until they are
  // copied.
  t.append(t);
  EXPECT_EQ(t.len, 64u);
  EXPECT_EQ(t.cap, 2u * 64 + 32);
}

TEST(Cxfe1Lcstring, StartAndCount) {
  __lcstring_n<8> src;
  src.assign("hello");
  __lcstring_n<8> s;
  s.assign("keep");
  s.assign(src, 5, 2);  // start at the end: emptied
  EXPECT_EQ(text_of(s), "");
  s.assign("keep");
  s.append(src, 7, 1);  // start past the end: nothing
  EXPECT_EQ(text_of(s), "keep");
  s.append(src, 3, 100);  // count cut to what remains
  EXPECT_EQ(text_of(s), "keeplo");
  s.assign("hello", 1, 3);
  EXPECT_EQ(text_of(s), "ell");
  s.assign("hello", 9, 3);
  EXPECT_EQ(text_of(s), "");
  s.assign("abc");
  s.append("hello", 2, 99);
  EXPECT_EQ(text_of(s), "abcllo");
  EXPECT_EQ(s.data[s.len], '\0');
}

TEST(Cxfe1Lcstring, LowLevelOperations) {
  __lcstring_n<4> s;
  s.assign("abc");
  // Each call sizes the buffer as twice its length argument plus 32: 10 gives 52, and 20 gives 72.
  s.extendcopy(3, 10);
  EXPECT_TRUE(s.heap);
  EXPECT_EQ(s.cap, 52u);
  EXPECT_EQ(std::string(s.data, 3), "abc");
  // Moves the three characters up by two while growing, which puts the terminator at index 3+2 =
  // 5.
  s.extendshift(3, 20, 2);
  EXPECT_EQ(s.cap, 72u);
  EXPECT_EQ(std::string(s.data + 2, 3), "abc");
  EXPECT_EQ(s.data[5], '\0');
  // Capacity may also shrink: 7 gives 2*7+32 = 46, below the 72 held before.
  s.reallocate(7);
  EXPECT_EQ(s.cap, 46u);
  s.allocate(5);
  EXPECT_EQ(s.len, 5u);
  EXPECT_EQ(s.cap, 42u);
}

// A string may hold exactly max_length characters. One more throws before anything changes, so the
// length and the terminator stay valid.
TEST(Cxfe1Lcstring, TextLengthIsBounded) {
  __lcstring_n<4> s;
  std::string big(__lcstring::max_length, 'x');
  s.assign(big.c_str());
  EXPECT_EQ(s.len, __lcstring::max_length);
  EXPECT_THROW(s.append('y'), __lcstring::too_long);
  EXPECT_EQ(s.len, __lcstring::max_length);  // unchanged
  EXPECT_EQ(s.data[s.len], '\0');
}

// ---------------------------------------------------------------------------------------------
// The object: builtins, tables, options

TEST_F(Fixture, BuiltinTypes) {
  // Indexed by builtin number, so the order matters and there must be an entry for every number
  // below builtin_count.
  const char* texts[] = {"bool", "char", "double", "float", "short", "int", "long", "void",
                         "wchar_t", "long long", "unsigned char", "long double", "unsigned short",
                         "unsigned", "unsigned long", "signed char", "unsigned long long", "..."};
  for (unsigned i = 0; i < Dm::builtin_count; i++) {
    EXPECT_EQ(text_of(d.builtin(i).part1), texts[i]);
    EXPECT_EQ(d.builtin(i).decl_form, Dm::DF_PLAIN);
  }
  EXPECT_FALSE(d.suppress_variants);
  EXPECT_FALSE(d.omit_result_types);
  EXPECT_FALSE(d.abbreviate_nested);
}

// A new demangling resets the in-use counts but keeps the allocated records. "foo" uses no types
// and one name while the allocated counts stay put, and repeating the first name allocates no
// further types. Its text is compared again because stale content in a reused record would show up
// there.
TEST_F(Fixture, RecordsAreReusedByTheNextDemangling) {
  EXPECT_EQ(d.full_demangle("__1cBADbar6Fm0A_Fi_v_v_", out), 0);
  unsigned types = d.types_in_use(), names = d.names_in_use();
  EXPECT_GT(types, 0u);
  EXPECT_EQ(d.types_allocated(), types);
  d.suppress_variants = true;
  EXPECT_EQ(d.full_demangle("__1cDfoo_", out), 0);
  EXPECT_EQ(d.types_in_use(), 0u);
  EXPECT_EQ(d.names_in_use(), 1u);
  EXPECT_EQ(d.types_allocated(), types);
  EXPECT_EQ(d.names_allocated(), names);
  EXPECT_TRUE(d.suppress_variants);  // options stay
  EXPECT_EQ(d.full_demangle("__1cBADbar6Fm0A_Fi_v_v_", out), 0);
  EXPECT_EQ(text_of(out), "void A::bar(void(A::*)(int))");
  EXPECT_EQ(d.types_allocated(), types);
}

TEST_F(Fixture, LookupBeyondTheInUseCountIsASyntaxError) {
  at("");
  // A failed type lookup still returns a usable record, the builtin void, whereas a failed name
  // lookup returns null. Callers of lookup_name therefore have to check the pointer.
  EXPECT_EQ(text_of(d.lookup_type(0)->part1), "void");
  EXPECT_EQ(d.status, 5);
  d.status = 0;
  EXPECT_EQ(d.lookup_name(0), nullptr);
  EXPECT_EQ(d.status, 5);
  d.status = 0;
  Dm::type_info* t = d.allocate_type(Dm::DF_POINTER);
  EXPECT_EQ(d.lookup_type(0), t);
  EXPECT_EQ(d.lookup_type(1)->part1.len, 4u);
  // Records left from an earlier demangling are not in use.
  EXPECT_EQ(d.full_demangle("__1cBADbar6Fm0A_Fi_v_v_", out), 0);
  // at() demangles an empty name, which brings the in-use count back to zero while the old records
  // remain allocated. Index 1 must then fail.
  at("");
  d.status = 0;
  d.lookup_type(1);
  EXPECT_EQ(d.status, 5);
}

TEST_F(Fixture, SuppressVariants) {
  EXPECT_EQ(d.full_demangle("__1cDfoo3Ci_5C6Fi_v_", out), 0);
  EXPECT_EQ(text_of(out), "void foo<int>#Nvariant 2(int)");
  EXPECT_EQ(d.full_demangle("__1cDfoo5C_", out), 0);
  // The space before '#' comes from spaced append after the letter 'o'. After '>' in the earlier
  // text none is needed.
  EXPECT_EQ(text_of(out), "foo #Nvariant 2");
  d.suppress_variants = true;
  EXPECT_EQ(d.full_demangle("__1cDfoo3Ci_5C6Fi_v_", out), 0);
  EXPECT_EQ(text_of(out), "void foo<int>(int)");
}

TEST_F(Fixture, AbbreviateNested) {
  d.abbreviate_nested = true;
  // The outermost name keeps everything; a nested one loses its arguments and parameters.
  EXPECT_EQ(d.full_demangle("__1cBA3CnBB3Ci_6Fi_v__6Fi_v_", out), 0);
  EXPECT_EQ(text_of(out), "void A<void B>(int)");
  d.abbreviate_nested = false;
  EXPECT_EQ(d.full_demangle("__1cBA3CnBB3Ci_6Fi_v__6Fi_v_", out), 0);
  EXPECT_EQ(text_of(out), "void A<void B<int>(int)>(int)");
}

// Without the full prefix, or with a null name, the result is 5. The first call shows that out is
// not even cleared in that case. A questionable character yields 4, and the next good name returns
// to 0 because the flags are reset per call.
TEST_F(Fixture, StatusAndResultOfTheTopLevel) {
  out.assign("old");
  EXPECT_EQ(d.full_demangle("_1cDfoo_", out), 5);
  EXPECT_EQ(text_of(out), "old");  // not begun
  EXPECT_EQ(d.full_demangle(nullptr, out), 5);
  EXPECT_EQ(d.full_demangle("__1c", out), 5);
  EXPECT_EQ(d.full_demangle("__1cDa$b_", out), 4);
  EXPECT_TRUE(d.questionable);
  EXPECT_EQ(d.full_demangle("__1cDfoo_", out), 0);  // flags reset
  EXPECT_FALSE(d.questionable);
  EXPECT_FALSE(d.abandoned());
}

// A report subclass sees where each report came from and one final call.
struct Counting : Dm {
  Counting() : Dm(recording_hook) {}
  int syntax = 0, finals = 0;
  const char* file = nullptr;
  void report_syntax_error(const char* f, int line) override {
    // The base version still runs, so the normal error handling stays in place and this override
    // only adds counting.
    Dm::report_syntax_error(f, line);
    syntax++;
    file = f;
    EXPECT_GT(line, 0);
  }
  void finalize_report() override { finals++; }
};

// The final report comes once per full_demangle, after a failure as well as after a success, so
// the count reaches 2.
TEST(Cxfe1Reports, VirtualReports) {
  Counting c;
  __lcstring_n<20> out;
  EXPECT_EQ(c.full_demangle("__1cDfoo", out), 5);
  EXPECT_EQ(c.syntax, 1);
  EXPECT_EQ(c.finals, 1);
  ASSERT_NE(c.file, nullptr);
  EXPECT_NE(std::strstr(c.file, "cxfe1"), nullptr);
  EXPECT_EQ(c.full_demangle("__1cDfoo_", out), 0);
  EXPECT_EQ(c.finals, 2);
}

// ---------------------------------------------------------------------------------------------
// Worked examples on the object

void run_table(const std::vector<Cx_case>& table) {
  hook_messages.clear();
  for (const Cx_case& c : table) {
    Dm d(recording_hook);
    d.omit_result_types = c.entry == CX_NORET;
    __lcstring_n<200> out;
    EXPECT_EQ(d.full_demangle(c.input.c_str(), out), c.status) << c.input;
    if (c.status == 0 || c.status == 4) {
      EXPECT_EQ(text_of(out), c.text) << c.input;
    }
    EXPECT_FALSE(d.abandoned()) << c.input;
  }
  EXPECT_TRUE(hook_messages.empty());
}

TEST(Cxfe1Tables, Names) { run_table(cxfe1_names); }
TEST(Cxfe1Tables, Types) { run_table(cxfe1_types); }
TEST(Cxfe1Tables, More) { run_table(cxfe1_more); }

// Both arguments print the same text, the second from the recorded one. The space in "> >" keeps
// the closing brackets from reading as a shift operator.
TEST_F(Fixture, BackReferenceFollowedByUnderscoreGivesTheRecordedText) {
  EXPECT_EQ(d.full_demangle("__1cBA3nBB3Ci__c0A___", out), 0);
  EXPECT_EQ(text_of(out), "A<B<int>,B<int> >");
}

TEST_F(Fixture, LongResultGrowsTheHeapBuffer) {
  std::string letters;
  for (int i = 0; i < 300; i++) letters += static_cast<char>('a' + i % 26);
  // "lO" is the length 11*26+14 = 300, which is more than the 200 bytes out holds inline.
  std::string name = "__1clO" + letters + "_";
  EXPECT_EQ(d.full_demangle(name.c_str(), out), 0);
  EXPECT_EQ(text_of(out), letters);
  EXPECT_TRUE(out.heap);
  EXPECT_EQ(out.cap, 2u * 300 + 32);
}

// ---------------------------------------------------------------------------------------------
// Limits: the hook is called, the demangling stops, nothing is written past the tables

struct LimitCase {
  std::string input;
  std::string message;
};

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Each input goes past one limit and must report that one first. Repeating "pi" gives 600 sibling
// pointers and runs out of types, while 600 'p' in a row nest inside each other and hit the depth
// limit before the type limit. The two escapes differ in size: 26^7 does not fit in 32 bits, while
// 7*26^6 = 2162410432 fits but lies above 0x7FFFFFFF. "bdpG" is the length 20000.
std::vector<LimitCase> limit_cases() {
  return {
      {"__1cDfoo6F" + repeat("pi", 600) + "_v_", "maximum number of types exceeded"},
      {"__1cBA3" + repeat("cBB_", 600) + "__", "maximum number of names exceeded"},
      {"__1c" + repeat("BA", 130) + "_", "maximum number of names exceeded"},
      {"__1cBQbaaaaaaA_", "information lost in character quoting"},
      {"__1cBQhaaaaaA_", "ISO 10646 character out of range"},
      {"__1cDfoo6F" + repeat("p", 600) + "i_v_", "maximum nesting depth exceeded"},
      {"__1cBA3" + repeat("cBA3", 600) + "i" + repeat("__", 601) + "_", "maximum nesting depth exceeded"},
      {"__1cbdpG" + std::string(20000, 'x') + "_", "demangled text too long"},
  };
}

// One object runs all cases, so each also shows that the failure before it left no lasting damage.
// Exactly one message means that nothing goes on parsing and reports again after the hook returns.
TEST_F(Fixture, LimitsCallTheHookAndAbandon) {
  for (const LimitCase& c : limit_cases()) {
    hook_messages.clear();
    EXPECT_EQ(d.full_demangle(c.input.c_str(), out), 3) << c.message;
    EXPECT_TRUE(d.abandoned()) << c.message;
    ASSERT_EQ(hook_messages.size(), 1u) << c.message;
    EXPECT_EQ(hook_messages[0], c.message);
    EXPECT_LE(d.types_allocated(), Dm::max_types);
    EXPECT_LE(d.names_allocated(), Dm::max_names);
    EXPECT_EQ(out.len, 0u);
  }
  // The object is fine afterwards.
  EXPECT_EQ(d.full_demangle("__1cDfoo6Fi_v_", out), 0);
  EXPECT_EQ(text_of(out), "void foo(int)");
  EXPECT_FALSE(d.abandoned());
}

TEST_F(Fixture, LimitsAreExact) {
  // 128 components and 512 types are still fine.
  EXPECT_EQ(d.full_demangle(("__1c" + repeat("BA", 128) + "_").c_str(), out), 0);
  EXPECT_EQ(d.full_demangle(("__1cDfoo6F" + repeat("pi", 511) + "_v_").c_str(), out), 0);
  EXPECT_EQ(d.types_in_use(), 512u);  // 511 pointers and the function
  EXPECT_EQ(d.full_demangle(("__1cDfoo6F" + repeat("pi", 512) + "_v_").c_str(), out), 3);
  EXPECT_EQ(d.types_allocated(), 512u);
  // An escape of exactly 32 bits below 0x80000000 is fine.
  EXPECT_EQ(d.full_demangle("__1cBQgytisyX_", out), 0);  // 0x7FFFFFFF
  EXPECT_EQ(text_of(out), "\xFD\xBF\xBF\xBF\xBF\xBF");
  EXPECT_EQ(d.full_demangle("__1cBQgytisyY_", out), 3);  // 0x80000000
  EXPECT_EQ(d.full_demangle("__1cBQnxmrlxW_", out), 3);  // 2^32
  // Only the three failing calls reported: too many types, 0x80000000 and 2^32, in that order. The
  // last has its own message because it no longer fits in 32 bits.
  EXPECT_EQ(hook_messages.size(), 3u);
  EXPECT_EQ(hook_messages[2], "information lost in character quoting");
}

}  // namespace
