// Variants of t1 and selections over them, for the data engine's tests.
#pragma once
#include "../../experiment/tests/exp_test_util.h"

#include <string>
#include <vector>

// t1 with its profile packets (sample 1) replaced.
inline fixture::Experiment_files with_profile(const std::vector<std::string>& packets,
                                              int version = 4) {
  fixture::Experiment_files e = fixture::t1(version);
  std::string profile;
  for (const std::string& p : packets) profile += p;
  replace(e.files["journal"], "profile 0 " + std::to_string(e.files["profile"].size()),
          "profile 0 " + std::to_string(profile.size()));
  e.files["profile"] = profile;
  return e;
}

// t1 with the working set of each sample given (an empty list of maps: no working-set line).
struct Sample_pages {
  std::vector<fixture::Page_map> maps;
  std::vector<std::uint32_t> names;
};
inline fixture::Experiment_files with_pages(const Sample_pages& s1, const Sample_pages& s2) {
  fixture::Experiment_files e = fixture::t1();
  std::string& j = e.files["journal"];
  std::string ws, lines[2];
  const Sample_pages* samples[] = {&s1, &s2};
  for (int i = 0; i < 2; i++) {
    if (samples[i]->maps.empty()) continue;
    std::uint32_t table = 0;
    std::string bytes = fixture::working_set(4, 4096, samples[i]->maps, samples[i]->names, &table);
    lines[i] = "working_set " + std::to_string(ws.size()) + " " + std::to_string(bytes.size()) +
               " " + std::to_string(ws.size() + table) + "\n";
    ws += bytes;
  }
  std::string old = "working_set 0 " + std::to_string(e.files["working_set"].size());
  std::string::size_type at = j.find(old);
  std::string::size_type eol = j.find('\n', at);
  j.erase(at, eol + 1 - at);
  j.insert(at, lines[0]);
  replace(j, "sample_new 1.0 1\n", "sample_new 1.0 1\n" + lines[1]);
  e.files["working_set"] = ws;
  return e;
}

// A selection of the given samples (numbers from 0).
inline Sample_sel selection(Experiment& e, const std::vector<int>& numbers) {
  Sample_sel s(&e);
  for (int n : numbers) s.include(n);
  return s;
}

inline Loaded load_ok(const Wsk_test_dir& dir, const fixture::Experiment_files& f) {
  Loaded l = load(dir, f);
  EXPECT_EQ(l.open_result, 0);
  EXPECT_EQ(l.process_result, 0);
  return l;
}
