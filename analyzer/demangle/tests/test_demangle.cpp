// The entry points over the tables, the buffer contract, fixed sizes and threads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dem_cfront.h"
#include "dem_cxfe0.h"
#include "dem_tables.h"
#include "dem_run.h"
#include "demangle.h"

namespace {



// Each row's expected values serve both entry points, so a name that the two print differently
// can't be a row here. Rows for the bare cxfe0 parser take another path and compare the return
// code only.
void check_table(const std::vector<Dem_case>& table) {
  for (const Dem_case& c : table) {
    // These rows call the parser without printing, so c.text is not looked at and the rest of the
    // loop body must be skipped.
    if (c.entry == PARSE_CXFE0) {
      EXPECT_EQ(__dem_parse_cxfe0(c.input.c_str()), c.result) << c.input;
      continue;
    }
    for (Entry e : {cplus_demangle, cplus_demangle_noret}) {
      Outcome o = run(e, c.input);
      EXPECT_EQ(o.result, c.result) << c.input;
      EXPECT_EQ(o.text, c.text) << c.input;
    }
  }
}

TEST(Demangle, CfrontExamples) { check_table(cfront_examples); }
TEST(Demangle, CfrontTypes) { check_table(cfront_types); }
TEST(Demangle, CfrontGrammar) { check_table(cfront_grammar); }

TEST(Demangle, CfrontOperators) {
  for (const Op_case& op : cfront_operators) {
    // The 3 counts the letters of Foo and Fv is the argument list, so the expected text is the
    // operator inside Foo with (void) after it.
    std::string name = std::string(op.code) + "__3FooFv";
    for (Entry e : {cplus_demangle, cplus_demangle_noret}) {
      Outcome o = run(e, name);
      EXPECT_EQ(o.result, 0) << name;
      EXPECT_EQ(o.text, std::string("Foo::") + op.text + "(void)") << name;
    }
  }
}
TEST(Demangle, Cxfe0Accepted) { check_table(cxfe0_accepted); }
TEST(Demangle, Cxfe0Rejected) { check_table(cxfe0_rejected); }
TEST(Demangle, Cxfe0Printed) { check_table(cxfe0_printed); }

// Blocks start on multiples of 8 and come zeroed; a release moves the fill pointer back, and
// one larger than what is in use goes back to the arena's start, not before it.
TEST(Demangle, Cxfe0ArenaAllocAndRelease) {
  // Aligned on 8 itself, so an offset that is a multiple of 8 is also an address that is one.
  alignas(8) static char area[DEM_CXFE0_ARENA];
  __startup(nullptr, area);
  struct Step {
    size_t release;
    size_t alloc;
    long at;
  };
  // The fill pointer moves by the bytes asked for, and only the start of a block is rounded up.
  // After 3 bytes at 0 the next block starts at 8 and leaves the pointer at 9; releasing 1 gives
  // 8, so the third block starts at 8 again and ends at 10. The fourth starts at 16 and ends at
  // 21, and releasing 13 leads back to 8. The last step takes the whole arena, which fits only
  // from offset 0.
  const Step steps[] = {
      {0, 3, 0}, {0, 1, 8}, {1, 2, 8}, {0, 5, 16}, {13, 4, 8}, {100, 1, 0},
      {1000, DEM_CXFE0_ARENA, 0},
  };
  for (const Step& s : steps) {
    dem::arena_release(s.release);
    char* p = static_cast<char*>(dem::arena_alloc(s.alloc));
    EXPECT_EQ(p - area, s.at) << "release " << s.release << ", alloc " << s.alloc;
    for (size_t i = 0; i < s.alloc; i++) ASSERT_EQ(p[i], 0) << i;
    // Dirties the block, so when a later step gets the same bytes again, its zero check shows that
    // the allocation cleared them and not merely that static storage began as zeros.
    std::memset(p, 'x', s.alloc);
  }
}

// Runs the parser and the printer by hand to see the kind between them, then expects the entry
// points to give the same text for the same name.
TEST(Demangle, CfrontKinds) {
  alignas(8) static char arena[DEM_CFRONT_ARENA];
  static char text[DEM_CFRONT_BUFSIZE];
  for (const Dem_kind_case& c : cfront_kinds) {
    dem_name n;
    // A failed parse ends the test here, because printing needs a filled record.
    ASSERT_EQ(__dem_parse_cfront(c.input.c_str(), &n, arena), 0) << c.input;
    EXPECT_EQ(n.kind, c.kind) << c.input;
    // The printer is given no length, so text has the full DEM_CFRONT_BUFSIZE bytes.
    ASSERT_EQ(__dem_print_cfront(&n, text), 0) << c.input;
    EXPECT_EQ(std::string(text), c.text) << c.input;
    for (Entry e : {cplus_demangle, cplus_demangle_noret}) {
      Outcome o = run(e, c.input);
      EXPECT_EQ(o.result, 0) << c.input;
      EXPECT_EQ(o.text, c.text) << c.input;
    }
  }
}

// Every parse here is given the same arena, so what a record points to has to be checked before
// the next call.
TEST(Demangle, CfrontRecords) {
  alignas(8) static char arena[DEM_CFRONT_ARENA];
  dem_name n;
  ASSERT_EQ(__dem_parse_cfront("__vtbl__3Foo__3Bar", &n, arena), 0);
  EXPECT_EQ(n.kind, 3);
  EXPECT_STREQ(n.vtname, "3Bar");
  // The number after the two underscores lands in slev, here 12.
  ASSERT_EQ(__dem_parse_cfront("__12x", &n, arena), 0);
  EXPECT_EQ(n.kind, 14);
  EXPECT_EQ(n.slev, 12);
  // Two arguments in one list: PCUc keeps its modifier letters in input order, untranslated, in
  // mods with c as the base, and A3_i puts its bound, 3, in arr of the next argument.
  ASSERT_EQ(__dem_parse_cfront("f__FPCUcA3_i", &n, arena), 0);
  ASSERT_NE(n.args, nullptr);
  EXPECT_STREQ(n.args->mods, "PCU");
  EXPECT_EQ(n.args->base, 'c');
  ASSERT_NE(n.args->next, nullptr);
  EXPECT_EQ(n.args->next->arr[0], 3);
  // The parser accepts 'V'; only printing gives it up.
  ASSERT_EQ(__dem_parse_cfront("f__FVi", &n, arena), 0);
  // An empty or null name, a null record and a null arena are each refused with -1, as is a null
  // record given to the printer. In that last call the arena merely serves as an output buffer.
  EXPECT_EQ(__dem_parse_cfront("", &n, arena), -1);
  EXPECT_EQ(__dem_parse_cfront(nullptr, &n, arena), -1);
  EXPECT_EQ(__dem_parse_cfront("x", nullptr, arena), -1);
  EXPECT_EQ(__dem_parse_cfront("x", &n, nullptr), -1);
  EXPECT_EQ(__dem_print_cfront(nullptr, arena), -1);
}

// The records of one parse: every field the parser fills, and every block taken from the
// arena on a multiple of 8.
TEST(Demangle, CfrontRecordFields) {
  alignas(8) static char arena[DEM_CFRONT_ARENA];
  // Takes the offset from an arena aligned on 8, so a block that passes is both inside the arena
  // and aligned in memory.
  auto in_arena = [&](const void* p) {
    long off = static_cast<const char*>(p) - arena;
    return off >= 0 && off < DEM_CFRONT_ARENA && off % 8 == 0;
  };
  dem_name n;

  // A pointer to a member function of Foo that takes int and returns void. M goes to mods and Foo
  // to mname, a list closed by a null pointer; F is the base, with the argument list in func and
  // the type after the underscore in ret.
  ASSERT_EQ(__dem_parse_cfront("f__FM3FooFi_v", &n, arena), 0);
  const dem_arg* a = n.args;
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->mods, "M");
  ASSERT_NE(a->mname, nullptr);
  EXPECT_STREQ(a->mname[0]->rname, "Foo");
  EXPECT_EQ(a->mname[1], nullptr);
  EXPECT_EQ(a->base, 'F');
  ASSERT_NE(a->func, nullptr);
  EXPECT_EQ(a->func->base, 'i');
  ASSERT_NE(a->ret, nullptr);
  EXPECT_EQ(a->ret->base, 'v');
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(n.cl, nullptr);
  EXPECT_STREQ(n.f, "f");
  EXPECT_EQ(n.sc, 0);
  EXPECT_EQ(n.slev, -1);
  // The name f is among these, which shows that it is a copy in the arena and not a pointer into
  // the input string.
  for (const void* p : {static_cast<const void*>(a), static_cast<const void*>(a->mods),
                        static_cast<const void*>(a->mname), static_cast<const void*>(a->func),
                        static_cast<const void*>(n.f)})
    EXPECT_TRUE(in_arena(p));

  // The 12 counts all of Vec__pt__2_i, and the 2 inside it counts _i with its underscore. So sname
  // keeps the whole component, rname stops before __pt__, and the int ends up in clargs. With no
  // function name, f is null.
  ASSERT_EQ(__dem_parse_cfront("__Q2_3Foo12Vec__pt__2_i", &n, arena), 0);
  ASSERT_NE(n.cl, nullptr);
  EXPECT_STREQ(n.cl->rname, "Foo");
  EXPECT_STREQ(n.cl->sname, "Foo");
  EXPECT_EQ(n.cl->clargs, nullptr);
  ASSERT_NE(n.cl->next, nullptr);
  EXPECT_STREQ(n.cl->next->rname, "Vec");
  EXPECT_STREQ(n.cl->next->sname, "Vec__pt__2_i");
  ASSERT_NE(n.cl->next->clargs, nullptr);
  EXPECT_EQ(n.cl->next->clargs->base, 'i');
  EXPECT_EQ(n.cl->next->next, nullptr);
  EXPECT_EQ(n.f, nullptr);
  EXPECT_EQ(n.kind, 15);

  // A conversion operator: f keeps the raw __opPCc, while the type it converts to is parsed into
  // fconv. The C before F, for a const member function, goes to sc.
  ASSERT_EQ(__dem_parse_cfront("__opPCc__3FooCFv", &n, arena), 0);
  EXPECT_STREQ(n.f, "__opPCc");
  ASSERT_NE(n.fconv, nullptr);
  EXPECT_STREQ(n.fconv->mods, "PC");
  EXPECT_EQ(n.fconv->base, 'c');
  EXPECT_EQ(n.sc, 'C');
  EXPECT_EQ(n.kind, 8);

  // The 12 counts _XiL5a__3Foo. A literal argument is stored in lit as finished text, Foo::a,
  // already demangled, and has no modifiers.
  ASSERT_EQ(__dem_parse_cfront("A__pt__12_XiL5a__3Foo", &n, arena), 0);
  ASSERT_NE(n.cl, nullptr);
  ASSERT_NE(n.cl->clargs, nullptr);
  EXPECT_STREQ(n.cl->clargs->lit, "Foo::a");
  EXPECT_EQ(n.cl->clargs->mods, nullptr);

  // The prefix and the trailing _Fv are dropped from f, and sc tells what kind of name it was: i
  // here, b for the __ptbl_vec__ name below, which also loses its last underscore.
  ASSERT_EQ(__dem_parse_cfront("__sti____foo_c_Fv", &n, arena), 0);
  EXPECT_STREQ(n.f, "foo_c");
  EXPECT_EQ(n.sc, 'i');
  ASSERT_EQ(__dem_parse_cfront("__ptbl_vec__foo_h_", &n, arena), 0);
  EXPECT_STREQ(n.f, "foo_h");
  EXPECT_EQ(n.sc, 'b');

  // A parse starts afresh: nothing of the one before is left in the record.
  ASSERT_EQ(__dem_parse_cfront("x", &n, arena), 0);
  EXPECT_STREQ(n.f, "x");
  EXPECT_EQ(n.sc, 0);
  EXPECT_EQ(n.cl, nullptr);
  EXPECT_EQ(n.kind, 12);
  // The parser answers a name with a dot with -1. The entry points report such a name as 1 and
  // copy it, as the foo.bar rows of the buffer test show.
  EXPECT_EQ(__dem_parse_cfront("x.y", &n, arena), -1);
}

TEST(Demangle, MalformedIsCopiedQuietly) {
  for (const std::string& name : malformed) {
    for (Entry e : {cplus_demangle, cplus_demangle_noret}) {
      // The default fatal hook writes to stderr, so the capture is made anew around each call, and
      // any message can be laid to one name and one entry point.
      testing::internal::CaptureStderr();
      Outcome o = run(e, name);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(o.result, 1) << name;
      EXPECT_EQ(o.text, name) << name;
      EXPECT_EQ(err, "") << name;
    }
  }
}

// The buffer contract, with guard bytes after len.
struct Buffer_case {
  // Null is a case of its own, apart from the empty name.
  const char* name;
  bool null_buffer;
  int len;
  int result;
  std::string bytes;  // the first bytes of the buffer afterwards ('#' untouched)
};

TEST(Demangle, BufferContract) {
  // Built from a count and a character, since a string made from the literal "\0" would be empty.
  const std::string z(1, '\0');
  // f(int) is 6 characters, so len 6 holds the text without its terminator and gives -1, while 7
  // gives 0. At len 10 the f__Fi text is padded with zeros to the end, but the __0F text gets one
  // terminator and the bytes after it stay. A copied name gives 1 even when cut, so foo.bar at len
  // 4 leaves foo. with no terminator. A null or empty name gives 1 before the buffer is
  // considered; otherwise a null buffer or a len of 0 or less gives -1 and nothing is written.
  const std::vector<Buffer_case> cases = {
      {"f__Fi", false, 5, -1, "f(int#"},
      {"f__Fi", false, 6, -1, "f(int)#"},
      {"f__Fi", false, 7, 0, "f(int)" + z + "#"},
      {"f__Fi", false, 10, 0, "f(int)" + z + z + z + z + "#"},
      {nullptr, false, 10, 1, "##########"},
      {"", false, 10, 1, "##########"},
      {nullptr, true, 10, 1, ""},
      {"", true, 10, 1, ""},
      {"f__Fi", true, 10, -1, ""},
      {"f__Fi", false, 0, -1, "##########"},
      {"f__Fi", false, -5, -1, "##########"},
      {"__0FEmainv", false, 0, -1, "####"},
      {"foo.bar", false, 4, 1, "foo.#"},
      {"foo.bar", false, 7, 1, "foo.bar#"},
      {"foo.bar", false, 10, 1, "foo.bar" + z + z + z + "#"},
      {"__0FEmainv", false, 9, -1, "main(void#"},
      {"__0FEmainv", false, 10, -1, "main(void)#"},
      {"__0FEmainv", false, 11, 0, "main(void)" + z + "#"},
      {"__0FEmainv", false, 14, 0, "main(void)" + z + "###"},
      {"__0FBf", false, 4, 1, "__0F#"},
  };
  for (const Buffer_case& c : cases) {
    for (Entry e : {cplus_demangle, cplus_demangle_noret}) {
      std::string buf(64, '#');
      int r = e(c.name, c.null_buffer ? nullptr : &buf[0], c.len);
      EXPECT_EQ(r, c.result) << (c.name ? c.name : "(null)") << " len " << c.len;
      // Each expected string for a real buffer ends in at least one # that stands past len, so
      // this comparison also catches a write one byte too far.
      EXPECT_EQ(buf.substr(0, c.bytes.size()), c.bytes) << (c.name ? c.name : "(null)") << " len "
                                                        << c.len;
      // The longest len in the table is 14, so the bytes from 20 to 63 must be untouched in each
      // case.
      EXPECT_EQ(buf.substr(20), std::string(44, '#'));
    }
  }
}

std::string rep(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; i++) r += s;
  return r;
}

// Names beyond the fixed sizes: their correct text (or its first len bytes and -1) or 1.
TEST(Demangle, BeyondFixedSizes) {
  struct Case {
    std::string name;
    int len;
    int result;
    std::string text;  // empty: the name itself
  };
  // 9 letters times 111 gives 999, to match the length written before them in the name that uses
  // this.
  std::string letters = rep("abcdefghi", 111);  // 999 letters
  // Eleven nested pointers to functions: the openings pile up on the left and each one closes with
  // its own (int) on the right.
  std::string nested11 = "f(void " + rep("(*", 11) + rep(")(int)", 11) + ")";
  std::string fn150 = "void (int" + rep(",int", 149) + ")";
  // The __0F names join arguments with a comma and a space, the f__F names with a bare comma, so
  // the two expected lists are built apart.
  std::string list401 = "f(int" + rep(", int", 400) + ")";
  // Many rows come in pairs around a limit. The suffix __pt__2_i is 9 characters, so 990 letters
  // make a component of 999, which is read, and 991 make 1000, which is refused. In the same way
  // 400 arguments pass and 401 do not. The rows with a small len expect the first len bytes of the
  // right text and -1, not the copied name.
  std::vector<Case> cases = {
      // A template-class name is read as one component: at most 999 characters.
      {rep("A", 990) + "__pt__2_i", 8192, 0, rep("A", 990) + "<int>"},
      {rep("A", 991) + "__pt__2_i", 8192, 1, ""},
      {rep("A", 995) + "__pt__2_i", 8192, 1, ""},
      {"f__F" + rep("i", 400), 8192, 0, "f(int" + rep(",int", 399) + ")"},
      {"f__F" + rep("i", 401), 8192, 1, ""},
      {"f__F" + rep("P", 99) + "i", 8192, 0, "f(int" + rep("*", 99) + ")"},
      {"f__F" + rep("P", 150) + "i", 8192, 1, ""},
      {"f__F" + rep("A1_", 101) + "i", 8192, 1, ""},
      {"f__F" + rep("M3Foo", 101) + "i", 8192, 1, ""},
      {"f__F999" + letters + rep("N91", 44), 8192, 1, ""},
      {"f__F" + rep("F" + rep("i", 150) + "_v", 2), 8192, 0, "f(" + fn150 + "," + fn150 + ")"},
      {"f__F" + rep("F" + rep("i", 300) + "_v", 3), 8192, 1, ""},  // records beyond the arena
      {"f__F" + rep("F", 1100) + "i" + rep("_v", 1100), 8192, 1, ""},
      {"__0FBfiN0000000kB", 8192, 0, list401},
      {"__0FBfiN0000000kB", 100, -1, list401.substr(0, 100)},
      {"__0FBf" + rep("PFi_", 11) + "v", 8192, 0, nested11},
      {"__0F" + rep("0", 769) + "M" + rep("x", 40000) + "v", 8192, 1, ""},
      {"__0FBfiN" + rep("0", 5000) + "zB", 64, -1, ("f(int" + rep(", int", 20)).substr(0, 64)},
      {"__0FBf" + rep("6DVec7", 100) + "i" + rep("_", 100), 8192, 0,
       "f(" + rep("Vec<", 100) + "int" + rep(">", 100) + ")"},
      {"__0FBf" + rep("6DVec7", 300) + "i" + rep("_", 300), 8192, 1, ""},
      {"__0FBf" + rep("6B" + rep("x", 1) + "7", 2000) + "i" + rep("_", 2000), 8192, 1, ""},
  };
  for (const Case& c : cases) {
    Outcome o = run(cplus_demangle, c.name, c.len);
    std::string want = c.text.empty() ? c.name.substr(0, static_cast<size_t>(c.len)) : c.text;
    EXPECT_EQ(o.result, c.result) << c.name.substr(0, 40);
    // Compares inside EXPECT_TRUE and prints the first 80 characters, because a plain EXPECT_EQ
    // would dump texts of thousands of characters on a failure.
    EXPECT_TRUE(o.text == want) << c.name.substr(0, 40) << ": " << o.text.substr(0, 80);
  }
}

TEST(Demangle, ReaderStopsAfter9999Characters) {
  EXPECT_TRUE(run(cplus_demangle, rep("x", 10005), 16384).text == rep("x", 9999));
  // The suffix __3Foo is 6 characters, so 9993 letters and the suffix make exactly 9999 and the
  // name is read whole.
  Outcome fits = run(cplus_demangle, rep("x", 9993) + "__3Foo", 16384);
  EXPECT_EQ(fits.result, 0);
  EXPECT_TRUE(fits.text == "Foo::" + rep("x", 9993));
  // One letter more makes 10000, so the last o is lost and the suffix promises 3 letters where 2
  // are left. The name then counts as malformed.
  std::string cut = rep("x", 9994) + "__3Foo";
  EXPECT_EQ(run(cplus_demangle, cut, 16384).result, 1);
}

TEST(Demangle, NestedTemplates) {
  // Each level wraps the one inside as the single template argument: A<A<...<int>...> >.
  std::string inner = "i";
  std::string text = "int";
  for (int level = 0; level < 40; level++) {
    // The length after __pt__ includes the underscore that follows it, hence the 1. The first
    // level gives A__pt__2_i, 10 characters, so inner becomes 10A__pt__2_i. That is 12 characters,
    // and the second level is A__pt__13_10A__pt__2_i.
    std::string comp = "A__pt__" + std::to_string(inner.size() + 1) + "_" + inner;
    inner = std::to_string(comp.size()) + comp;
    // The space keeps two closing brackets apart: A<int> becomes A<A<int> >.
    text = "A<" + text + (text.back() == '>' ? " >" : ">");
  }
  // The outermost name stands without a length, so the digits before its A are dropped.
  std::string name = inner.substr(inner.find('A'));
  Outcome o = run(cplus_demangle, name);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.text, text);
}

TEST(Demangle, ThreadsGetTheSequentialResults) {
  std::vector<std::string> names;
  // Pointers to the tables, since an initializer list of the tables themselves would copy them.
  for (const auto* t : {&cfront_examples, &cfront_types, &cxfe0_accepted, &cxfe0_rejected,
                        &cxfe0_printed})
    for (const Dem_case& c : *t) names.push_back(c.input);
  // Malformed names go into the same list, so calls that fail are compared as well as those that
  // succeed.
  for (const std::string& m : malformed) names.push_back(m);
  expect_threads_agree(names, 20);
}

}  // namespace
