// Experiments written into a scratch directory and loaded, for the reader's tests.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "exp_fixture.h"
#include "experiment.h"
#include "wsk_test_dir.h"

struct Loaded {
  std::unique_ptr<Experiment> exp = std::make_unique<Experiment>();
  int open_result = -1;
  int process_result = -1;
};

// Writes e as dir/p.er and dir/exp, opens it and, when that succeeds, processes it.
inline Loaded load(const Wsk_test_dir& dir, const fixture::Experiment_files& e) {
  fixture::write_experiment(dir.str(), e, "p", "exp");
  Loaded l;
  l.open_result = l.exp->open(dir.path("p.er"));
  if (l.open_result == 0) l.process_result = l.exp->process(-1);
  return l;
}

// An experiment holding only the journal text: kerpack, the lines, one sample and exit.
inline fixture::Experiment_files journal_only(const std::string& lines) {
  fixture::Experiment_files e;
  e.pointer = fixture::pointer_file(4, "host", "exp");
  e.files["journal"] = lines;
  return e;
}

inline void replace(std::string& s, const std::string& from, const std::string& to) {
  std::string::size_type at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

inline std::string extent(const Span& s) {
  return "{" + std::to_string(s.offset) + ", " + std::to_string(s.length) + ", " +
         std::to_string(s.extra) + "}";
}

inline std::string ts(const Timespec& t) {
  return "{" + std::to_string(t.tv_sec) + ", " + std::to_string(t.tv_nsec) + "}";
}
