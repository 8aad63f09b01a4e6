// The experiment's catalogue of named sample sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include "coverage.h"
#include "sample_sel.h"
#include "wsk_test_dir.h"

namespace {

// Exercises the catalogue with real sample sets and with Counter, an entry that stores a single
// word so that a written file can be compared byte for byte. Entries are made by lookup, which
// creates one when the label is not found, or by read, which appends what the file holds. The
// helpers bytes_of, words and put turn lists of integers into file contents and back.
TEST(Catalog, LookupMakesOneEntryPerLabel) {
  Experiment* exp = reinterpret_cast<Experiment*>(0x1000);   // a tag, never dereferenced
  Sample_sel_catalog catalog(exp);
  EXPECT_STREQ(catalog.prototype->get_label(), "<No name>");
  Catalogable* all = catalog.lookup("all");
  EXPECT_EQ(catalog.lookup("all"), all);
  EXPECT_STREQ(all->get_label(), "all");
  EXPECT_EQ(all->experiment, exp);
  EXPECT_EQ(all->owner, &catalog);
  ASSERT_NE(dynamic_cast<Sample_sel*>(all), nullptr);
  Catalogable* other = catalog.lookup("other");
  EXPECT_NE(other, all);
  // Two labels give two entries: neither the prototype nor the repeated lookup of "all" is
  // counted.
  EXPECT_EQ(catalog.size(), 2);
  catalog.remove("all");
  EXPECT_EQ(catalog.size(), 1);
  EXPECT_EQ(catalog.fetch(0), other);
  // The label was removed, so this lookup makes a new entry instead of failing.
  EXPECT_NE(catalog.lookup("all"), nullptr);
}

// An entry with a record of its own: one word.
struct Counter : Catalogable {
  std::int32_t value = 0;
  void read(std::FILE* f) override {
    // A short read leaves -1, a value no test stores, so it cannot pass for a good record.
    if (std::fread(&value, sizeof value, 1, f) != 1) value = -1;
  }
  void write(std::FILE* f) const override { std::fwrite(&value, sizeof value, 1, f); }
  std::unique_ptr<Catalogable> duplicate() const override { return std::make_unique<Counter>(*this); }
};

struct Counter_catalog : Catalog {
  // The prototype is a member of the catalogue itself, so the pointer holds as long as the
  // catalogue's own members do.
  Counter_catalog() { prototype = &proto; }
  Counter proto;
};

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string words(std::initializer_list<std::int32_t> w) {
  std::string s;
  // Words are appended in the machine's own byte order, the same layout that fwrite gives in
  // Counter::write.
  for (std::int32_t x : w) s.append(reinterpret_cast<const char*>(&x), sizeof x);
  return s;
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Catalog, FileRoundTrip) {
  Wsk_test_dir dir("an_catalog");
  Counter_catalog out;
  for (int i = 0; i < 3; i++)
    static_cast<Counter*>(out.lookup("c" + std::to_string(i)))->value = 10 * i + 1;
  ASSERT_TRUE(out.write(dir.path("cat")));
  // A zero word, the count 3, then one word for each entry: 10 * 0 + 1, 10 * 1 + 1 and 10 * 2 + 1.
  EXPECT_EQ(bytes_of(dir.path("cat")), words({0, 3, 1, 11, 21}));

  Counter_catalog in;
  in.lookup("kept");
  ASSERT_TRUE(in.read(dir.path("cat")));
  // read adds to what is there: "kept" stays at index 0 and the three entries follow, hence
  // fetch(i + 1) below.
  ASSERT_EQ(in.size(), 4);
  for (int i = 0; i < 3; i++) {
    auto* e = static_cast<Counter*>(in.fetch(i + 1));
    EXPECT_EQ(e->value, 10 * i + 1);
    EXPECT_EQ(e->get_label(), nullptr);   // the file holds no labels
  }
  // Entries without a label are passed over by lookup.
  EXPECT_EQ(in.lookup("kept"), in.fetch(0));
  // The entry read from the file has no label, so "c0" is not found and a fifth entry is made at
  // index 4.
  Catalogable* c0 = in.lookup("c0");
  EXPECT_EQ(c0, in.fetch(4));
}

TEST(Catalog, FileEdgeCases) {
  Wsk_test_dir dir("an_catalog");
  struct Case {
    const char* name;
    std::string bytes;   // empty: no file
    bool read;
    // Entries gained beyond the "x" made before the read. A count of -5 succeeds and adds none,
    // though two words follow it.
    int added;
  } cases[] = {
      {"count 0", words({7, 0}), true, 0},
      {"negative count", words({0, -5, 1, 2}), true, 0},
      {"header word ignored", words({99, 1, 42}), true, 1},
      {"no file", "", false, 0},
      {"count cut short", words({0}), false, 0},
  };
  for (const Case& c : cases) {
    std::string path = dir.path(std::string("in ") + c.name);
    if (!c.bytes.empty()) put(path, c.bytes);
    Counter_catalog cat;
    cat.lookup("x");
    EXPECT_EQ(cat.read(path), c.read) << c.name;
    EXPECT_EQ(cat.size(), 1 + c.added) << c.name;
  }

  // Entries that write nothing: the zero word and the count.
  Experiment* exp = reinterpret_cast<Experiment*>(0x1000);   // a tag, never dereferenced
  Sample_sel_catalog sets(exp);
  sets.lookup("all");
  sets.lookup("some");
  ASSERT_TRUE(sets.write(dir.path("sets")));
  EXPECT_EQ(bytes_of(dir.path("sets")), words({0, 2}));
  // Reading the file back into the same catalogue doubles it: two entries held plus two read.
  ASSERT_TRUE(sets.read(dir.path("sets")));
  EXPECT_EQ(sets.size(), 4);
  // The directory does not exist, so the file cannot be created and write reports failure.
  EXPECT_FALSE(sets.write(dir.path("missing/sets")));
}

// duplicate gives each entry an object of its own, so labels stay apart.
TEST(Catalog, CoverageDuplicatesAreNewObjects) {
  Program_coverage cov(nullptr);
  cov.select_entry(1, 0, -1, -1);
  std::unique_ptr<Catalogable> d = cov.duplicate();
  ASSERT_NE(d.get(), &cov);
  d->set_label("x");
  EXPECT_EQ(cov.get_label(), nullptr);
  // The choice made before the copy goes along with it, still pending.
  EXPECT_EQ(static_cast<Program_coverage*>(d.get())->pending.size(), 1u);
  Stack_coverage stack;
  EXPECT_NE(stack.duplicate().get(), &stack);
  EXPECT_EQ(stack.copy(), &stack);
}

}  // namespace
