/*
 * Builds fuzz inputs from a small set of hand-made experiments. Each starts as the fixture t1, and
 * most then have a data file, the journal, or both edited, because the journal gives the offset
 * and length of the data in the other files. Each experiment is packed into one container, which
 * is added whole, cut short and with single bits flipped. A fixed random start makes the list the
 * same on every run.
 */
#include "exp_fuzz_seeds.h"

#include "exp_fixture.h"

namespace {

using fixture::Experiment_files;

// Changes the first match only. Without a match the text stays as it is, so the patterns below
// must agree with the journal that t1 writes.
void replace(std::string& s, const std::string& from, const std::string& to) {
  std::string::size_type at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

std::vector<Experiment_files> experiments() {
  std::vector<Experiment_files> out;
  for (int v : {2, 4, 5, 6, 7}) out.push_back(fixture::t1(v));

  Experiment_files multi = fixture::t1();
  multi.files["segments"] += fixture::segment_record(4, 0x20000, 0x1000, fixture::PROG) +
                             fixture::segment_record(4, 0x20000, 0x1000, fixture::UTIL_C);
  // Two records join the first one, so the extent grows from 12 to 36 bytes.
  replace(multi.files["journal"], "segment 0 12", "segment 0 36");
  out.push_back(multi);

  Experiment_files unknown = fixture::t1();
  unknown.files["functions"] = fixture::function_record(4, 0x10100, 0x100, fixture::MAIN, 0, 0) +
                               fixture::function_record(4, 0x10200, 0x80, fixture::FOO, 0, 48) +
                               fixture::function_record(4, 0x11000, 0x40, 500, 0, 32);
  out.push_back(unknown);

  Experiment_files closing = fixture::t1();
  replace(closing.files["journal"], "sample_off", "closeseg 1.5 1\nsample_new 1.9 2\nsample_off");
  out.push_back(closing);

  Experiment_files leaf = fixture::t1();
  leaf.files["profile"] = fixture::profile_packet(4, 1, {0x10150, 0xffffffff, 0, 0, 0x11010}) +
                          std::string(40, '\xff');
  replace(leaf.files["journal"], "profile 0 276", "profile 0 192");
  out.push_back(leaf);

  // Working sets for the page data and statistics: a growing stack over both samples, two
  // maps ending at the stack base, a map count the name table cannot hold.
  for (int variant = 0; variant < 3; variant++) {
    Experiment_files pages = fixture::t1();
    std::uint32_t table = 0;
    std::string second = fixture::working_set(
        4, 4096, {{0xefffd000, {1, 2, 3}}, {variant == 1 ? 0xefffe000 : 0x10000, {2, 2}}},
        {fixture::PROG_TEXT, 0}, &table);
    if (variant == 2) second.replace(8, 4, fixture::u32(70000));
    // The size before the append is where the new set will start. The table offset counts from the
    // start of that set, so the journal gets their sum: 100 and 40 would give 140.
    std::size_t first = pages.files["working_set"].size();
    replace(pages.files["journal"], "sample_new 1.0 1\n",
            "sample_new 1.0 1\nworking_set " + std::to_string(first) + " " +
                std::to_string(second.size()) + " " + std::to_string(first + table) + "\n");
    pages.files["working_set"] += second;
    out.push_back(pages);
  }

  Experiment_files broken = fixture::t1();
  broken.files.erase("strings");
  out.push_back(broken);
  Experiment_files huge = fixture::t1();
  // Offset plus length passes 2^32: 4294967000 + 4000 would wrap to 3704 in 32 bits.
  replace(huge.files["journal"], "profile 0 276", "profile 4294967000 4000");
  replace(huge.files["journal"], "function 0 120", "function 4294967290 4294967295");
  out.push_back(huge);
  Experiment_files text = fixture::t1();
  text.files["journal"] = "kerpack\nhostname \"" + std::string(300, 'x') + "\\0x41\n" +
                          "stackbase 0xffffffffffffffff\n:tstamp 1.5\n@file+name\n# " +
                          std::string(250, 'c') + "\nsample_new 4294967295.4294967295 0\nexit 1";
  out.push_back(text);
  return out;
}

}  // namespace

// Each experiment gives 32 seeds: the whole container, seven cuts at eighths of its size, and 24
// copies with one bit flipped.
std::vector<std::string> analyzer_fuzz_seeds() {
  std::vector<std::string> seeds;
  std::uint32_t rng = 12345;
  for (const Experiment_files& e : experiments()) {
    std::string packed = fixture::pack(e);
    seeds.push_back(packed);
    for (std::size_t cut = 1; cut < 8; cut++) seeds.push_back(packed.substr(0, packed.size() * cut / 8));
    for (int flip = 0; flip < 24; flip++) {
      std::string copy = packed;
      // The low three bits choose the bit and the bits from 8 up the byte. The first step gives
      // 3554416254, so a 1000-byte container would have bit 6 of byte 438 flipped.
      rng = rng * 1103515245u + 12345u;
      std::size_t at = (rng >> 8) % copy.size();
      copy[at] = static_cast<char>(copy[at] ^ (1 << (rng % 8)));
      seeds.push_back(copy);
    }
  }
  return seeds;
}
