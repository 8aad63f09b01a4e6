// libFuzzer target of the experiment reader. An input is a container of the pointer file and
// the nine files (exp_fixture.h); they are written into a private temporary directory, then
// the experiment is opened, parsed, its segments' symbols read and every sample's profile
// packets visited; on every input that parses, the data engine computes all its results,
// writes the mapfile and the page-access name list into the temporary directory, and every
// text report is written into /dev/null.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exp_fixture.h"
#include "experiment.h"
#include "pf_displays.h"

namespace {

void write_reports(Experiment& e, const Sample_sel& all) {
  const Hist_data::Hist_params by_value{OFF, 1, 1, 0, UCPUT}, sizes{OFF, 0, 0, 1, SIZES};
  std::vector<std::unique_ptr<pf_print_common_display>> reports;
  for (bool properties : {false, true}) {
    reports.push_back(std::make_unique<pf_print_overview>(&e, &all, nullptr, 0, properties, nullptr));
    for (auto unit : {pf_print_args::PAGE, pf_print_args::SEGMENT})
      reports.push_back(std::make_unique<pf_print_pages>(&e, &all, nullptr, unit, properties,
                                                         nullptr));
  }
  for (const Hist_data::Hist_params* p : {&by_value, &sizes})
    reports.push_back(std::make_unique<pf_print_histogram>(&e, &all, nullptr, nullptr, FUNCTION,
                                                           p, nullptr));
  reports.push_back(std::make_unique<pf_print_statistics>(&e, &all, nullptr));
  reports.push_back(std::make_unique<pf_print_summary>(&e, &all, nullptr, &by_value));
  Print_params to_null;
  to_null.name = "/dev/null";
  for (auto& r : reports) pf_print(*r, to_null, true);
}

void compute_everything(Experiment& e, const std::string& dir) {
  Sample_sel all(&e);
  Range r{0, e.size() - 1};
  all.include_range(&r);
  Ovw_data* o = e.get_ovw_data(all, 0);
  for (int i = 0; i < o->size(); i++) o->fetch(i);
  o->get_maximums();
  int count;
  o->get_totals();
  o->Sample_data::get_maximums(&count);
  o->done();
  for (int level : {FUNCTION, MODULE, SEGMENT, OTHER})
    for (int type = UCPUT; type <= STP; type++)
      for (int subtype : {OFF, ON}) {
        Hist_data::Hist_params p{subtype, 1, 1, 0, type};
        e.get_hist_data(all, nullptr, nullptr, level, &p, nullptr, nullptr)->done();
      }
  Page_data* pages = e.get_page_data(all, nullptr, Page_data::WORKING_SET);
  for (int i = 0; i < pages->size(); i++) {
    Page_data::Pg_item item = pages->fetch(i);
    for (int k = 0; k < item.size(); k++) item.value(k);
  }
  pages->done();
  Stats_data* stats = e.get_stats_data(all, 0);
  for (int i = 0; i < stats->size(); i++) stats->fetch(i);
  stats->done();
  write_reports(e, all);
  e.reorder(all, nullptr, dir + "/mapfile");
  e.pacman(all, nullptr, dir + "/pacman");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fixture::Experiment_files files;
  fixture::unpack(data, size, &files);
  char dir[] = "/tmp/analyzer_fuzz.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  fixture::write_experiment(dir, files, "p", "exp");
  {
    Experiment e;
    if (e.open(std::string(dir) + "/p.er") == 0) {
      e.process(-1);
      if (Text_space* t = e.get_text_space())
        for (Segment* s : t->segments) s->read_symbols();
      for (int i = 0; i < e.size(); i++) {
        e.Iterate_profile_packets(i, [](const ProfilePacket& p) {
          // Every stack word is read; a visited packet's first word is never 0.
          std::uint64_t any = 0;
          for (std::uint32_t k = 0; k < p.stack_count; k++) any |= p.getFromStack(k);
          if (any == 0) std::abort();
        });
      }
      if (e.size() > 0) compute_everything(e, dir);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
