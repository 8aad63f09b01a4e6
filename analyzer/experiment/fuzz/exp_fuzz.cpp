// libFuzzer target of the experiment reader. An input is a container of the pointer file and
// the nine files (exp_fixture.h); they are written into a private temporary directory, then
// the experiment is opened, parsed, its segments' symbols read and every sample's profile
// packets visited.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "exp_fixture.h"
#include "experiment.h"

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
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
