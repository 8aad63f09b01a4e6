// Running an entry point with guard bytes after the buffer, and the same names from many threads.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "demangle.h"

using Entry = int (*)(const char*, char*, int);

struct Outcome {
  int result;
  std::string text;  // up to the terminator, or all len bytes
};

// Calls ENTRY with a LEN-byte buffer followed by guard bytes, which must stay untouched.
inline Outcome run(Entry entry, const std::string& name, int len = 8192) {
  std::vector<char> buf(static_cast<size_t>(len) + 16, '#');
  int r = entry(name.c_str(), buf.data(), len);
  size_t n = strnlen(buf.data(), static_cast<size_t>(len));
  for (size_t i = static_cast<size_t>(len); i < buf.size(); i++)
    EXPECT_EQ(buf[i], '#') << "guard byte " << i - static_cast<size_t>(len) << " for " << name;
  return Outcome{r, std::string(buf.data(), n)};
}

// Eight threads calling both entry points over NAMES, ROUNDS times, get the sequential results.
inline void expect_threads_agree(const std::vector<std::string>& names, int rounds) {
  std::vector<Outcome> plain, noret;
  for (const std::string& n : names) {
    plain.push_back(run(cplus_demangle, n, 64));
    noret.push_back(run(cplus_demangle_noret, n, 64));
  }
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < rounds; round++) {
        for (size_t i = 0; i < names.size(); i++) {
          char buf[64];
          bool use_noret = (i + static_cast<size_t>(t + round)) % 2 == 0;
          const Outcome& want = use_noret ? noret[i] : plain[i];
          int r = (use_noret ? cplus_demangle_noret : cplus_demangle)(names[i].c_str(), buf, 64);
          if (r != want.result || std::string(buf, strnlen(buf, 64)) != want.text) mismatches[t]++;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
