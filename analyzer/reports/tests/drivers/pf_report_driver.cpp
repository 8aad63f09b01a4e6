// Test driver of the text reports: opens an experiment, builds one report and writes it.
//   pf_report_driver POINTER REPORT [options]
// REPORT: overview, histogram, pages, statistics or summary. Options:
//   -s A-B[,C-D...]  samples (from 1; default all)    -l LEVEL     histogram level
//   -d TYPE          histogram data type              -c           cumulative
//   -v               sort by value                    -o           descending
//   -n               short names                      -u segment   page report by segment
//   -p               properties                       -f FILE      write into FILE
//   -P PRINTER       spool to PRINTER ("" default)     -C COPIES    copies to spool
// Exit status: 0 written, 1 the report failed, 2 bad usage or the experiment cannot be read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "analyzer_cat.h"
#include "pf_displays.h"

namespace {

int usage() {
  std::cerr << "usage: pf_report_driver POINTER overview|histogram|pages|statistics|summary "
               "[-s samples] [-l level] [-d type] [-c] [-v] [-o] [-n] [-u segment] [-p] "
               "[-f file | -P printer -C copies]\n";
  return 2;
}

// Ranges of sample numbers from 1 to COUNT; false for any other.
bool select_samples(Sample_sel& sel, const std::string& text, int count) {
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    Range r;
    char dash = 0;
    std::stringstream in(item);
    if (!(in >> r.first)) return false;
    r.last = r.first;
    if (in >> dash && (dash != '-' || !(in >> r.last))) return false;
    if (r.first < 1 || r.last < r.first || r.last > count) return false;
    r.first--;
    r.last--;
    sel.include_range(&r);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string pointer = argv[1], kind = argv[2];
  optind = 3;
  Hist_data::Hist_params hp;
  int level = FUNCTION;
  bool properties = false;
  auto unit = pf_print_args::PAGE;
  std::string samples;
  Print_params pp;
  int opt;
  while ((opt = getopt(argc, argv, "s:l:d:cvonu:pf:P:C:")) != -1) {
    switch (opt) {
      case 's': samples = optarg; break;
      case 'l': level = std::atoi(optarg); break;
      case 'd': hp.data_type = std::atoi(optarg); break;
      case 'c': hp.subtype = ON; break;
      case 'v': hp.sort_by_value = 1; break;
      case 'o': hp.descending = 1; break;
      case 'n': hp.short_names = 1; break;
      case 'u': unit = std::string(optarg) == "segment" ? pf_print_args::SEGMENT
                                                         : pf_print_args::PAGE; break;
      case 'p': properties = true; break;
      case 'f': pp.to_file = 1; pp.name = optarg; break;
      case 'P': pp.to_file = 0; pp.name = optarg; break;
      case 'C': pp.copies = std::atoi(optarg); break;
      default: return usage();
    }
  }
  an_catalogue_open();
  Experiment e;
  if (e.open(pointer) != 0 || e.process(-1) != 0) {
    std::cerr << "pf_report_driver: cannot read " << pointer << "\n";
    return 2;
  }
  Sample_sel sel(&e);
  if (samples.empty()) {
    Range all{0, e.size() - 1};
    sel.include_range(&all);
  } else if (!select_samples(sel, samples, e.size())) {
    return usage();
  }
  std::unique_ptr<pf_print_common_display> report;
  if (kind == "overview")
    report = std::make_unique<pf_print_overview>(&e, &sel, nullptr, 0, properties, nullptr);
  else if (kind == "histogram")
    report = std::make_unique<pf_print_histogram>(&e, &sel, nullptr, nullptr, level, &hp, nullptr);
  else if (kind == "pages")
    report = std::make_unique<pf_print_pages>(&e, &sel, nullptr, unit, properties, nullptr);
  else if (kind == "statistics")
    report = std::make_unique<pf_print_statistics>(&e, &sel, nullptr);
  else if (kind == "summary")
    report = std::make_unique<pf_print_summary>(&e, &sel, nullptr, &hp);
  else
    return usage();
  return pf_print(*report, pp, true);
}
