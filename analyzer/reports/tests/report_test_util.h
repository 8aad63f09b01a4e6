// Reports of experiments made by the fixture writer, written into a scratch file and read back.
#pragma once
#include "../../data/tests/engine_test_util.h"

#include <fstream>
#include <sstream>
#include <string>

#include "pf_displays.h"

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the report into dir/report.txt as a display does (fetch: as the driver does):
// the text, or "<failed>" when the print failed.
inline std::string written(const Wsk_test_dir& dir, pf_print_common_display& report,
                           bool fetch = true) {
  Print_params p;
  p.name = dir.path("report.txt");
  if (pf_print(report, p, fetch) != 0) return "<failed>";
  return slurp(p.name);
}

// The text after the common header.
inline std::string body(const std::string& text) {
  std::string::size_type at = text.find("%)\n");
  return at == std::string::npos ? text : text.substr(at + 3);
}

inline std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at++) n++;
  return n;
}
