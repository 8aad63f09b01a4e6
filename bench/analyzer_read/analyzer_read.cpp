// Generates an experiment of 1,000 samples and a million profile packets (versions 4 and 6),
// then measures, in one run, the reader (open + process, and Iterate_profile_packets over
// every sample) and the function-level histogram of user time over every sample, each against
// a minimal loop that reads the same files' bytes. Prints the ratios.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "exp_fixture.h"
#include "experiment.h"

namespace {

constexpr int samples = 1000;
constexpr int packets_per_sample = 1000;

// Starts from t1 and replaces its profile, overview and journal; the segment and function files
// stay, so the journal gives their real sizes. The journal locates data by byte offset and length,
// so each line must agree with what is appended to the files here.
fixture::Experiment_files generate(int version) {
  fixture::Experiment_files e = fixture::t1(version);
  std::string profile, overview, journal = "kerpack\nprofile_timer 10000\nprofile_mode stack\n";
  journal += "string 0 53\nsegment 0 " + std::to_string(e.files["segments"].size()) + "\n";
  journal += "module 16 32\nfunction 0 " + std::to_string(e.files["functions"].size()) + "\n";
  // Taken as the length of each overview record, which holds as long as the record size depends on
  // the version alone.
  std::size_t usage = fixture::usage_record(version, {}).size();
  overview += fixture::usage_record(version, {});
  journal += "overview 0 " + std::to_string(usage) + "\n";
  for (int s = 0; s < samples; s++) {
    std::size_t start = profile.size();
    // Ticks run 1, 2, 3 and the first stack address moves over 64 values, so the packets are not
    // all alike.
    for (int p = 0; p < packets_per_sample; p++)
      profile += fixture::profile_packet(version, 1 + p % 3, {0x10150u + p % 64, 0x10210});
    journal += "sample_new " + std::to_string(s) + ".0 " + std::to_string(s) + "\n";
    journal += "profile " + std::to_string(start) + " " + std::to_string(profile.size() - start) + "\n";
    // Must come before the record is appended, because the present size of the overview is the
    // offset at which that record will start. The first sample thus points just past the opening
    // record.
    journal += "overview " + std::to_string(overview.size()) + " " + std::to_string(usage) + "\n";
    overview += fixture::usage_record(version, {s + 1.0, s * 0.5, 0, 0, 0});
  }
  journal += "sample_off " + std::to_string(samples) + ".0\nexit " + std::to_string(samples) + ".0\n";
  e.files["profile"] = profile;
  e.files["overview"] = overview;
  e.files["journal"] = journal;
  return e;
}

// Takes the shortest run, the one least disturbed by other work on the machine and by a cold file
// cache.
double best_of(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, d.count());
  }
  return best;
}

// Opens the experiment anew in each run, so no state is carried over from the one before. The sum
// uses a tick count and the last stack entry of each packet, which keeps the loop from being
// optimised away. The index stack_count - 1 relies on the two stack entries that generate() gives
// every packet.
std::uint64_t reader(const std::string& pointer) {
  Experiment e;
  if (e.open(pointer) != 0 || e.process(-1) != 0) std::abort();
  std::uint64_t ticks = 0;
  for (int i = 0; i < e.size(); i++)
    if (e.Iterate_profile_packets(i, [&](const ProfilePacket& p) {
          ticks += p.ticks[ProfilePacket::USER] + p.getFromStack(p.stack_count - 1);
        }) != 0)
      std::abort();
  return ticks;
}

// The time includes open and process as well as building the histogram, so its ratio contains the
// reader's cost. The data is given back with done() after the last fetch, while the experiment
// still exists.
double histogram(const std::string& pointer) {
  Experiment e;
  if (e.open(pointer) != 0 || e.process(-1) != 0) std::abort();
  Sample_sel all(&e);
  Range r{0, e.size() - 1};
  all.include_range(&r);
  const Hist_data::Hist_params p{OFF, 1, 1, 0, UCPUT};
  Hist_data* h = e.get_hist_data(all, nullptr, nullptr, FUNCTION, &p, nullptr, nullptr);
  if (h->get_status() != Cacheable::VALID) std::abort();
  double total = 0;
  for (int i = 0; i < h->size(); i++) total += h->fetch(i).value.d;
  h->done();
  if (total <= 0) std::abort();   // every packet has user ticks on a function
  return total;
}

// The baseline reads the three generated files in blocks of 1 MiB and adds up each byte, about the
// least work that still looks at all the data.
std::uint64_t byte_loop(const std::string& dir) {
  std::uint64_t sum = 0;
  std::vector<unsigned char> buffer(1 << 20);
  for (const char* name : {"journal", "profile", "overview"}) {
    int fd = open((dir + "/" + name).c_str(), O_RDONLY);
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0)
      for (ssize_t i = 0; i < n; i++) sum += buffer[static_cast<std::size_t>(i)];
    close(fd);
  }
  return sum;
}

}  // namespace

int main() {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/analyzer_read.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  std::printf("%-8s %12s %12s %12s %8s %8s\n", "version", "reader s", "histogram s", "bytes s",
              "ratio", "h ratio");
  for (int version : {4, 6}) {
    fixture::write_experiment(dir, generate(version), "p", "exp");
    std::uint64_t sink = 0;
    double r = best_of(3, [&] { sink += reader(dir + "/p.er"); });
    double total = 0;
    double h = best_of(3, [&] { total += histogram(dir + "/p.er"); });
    double b = best_of(3, [&] { sink += byte_loop(dir + "/exp"); });
    // Both ratios divide by the byte loop's time. The test of sink changes nothing visible but a
    // trailing space; it makes the sums count as used, so that the compiler cannot drop the
    // measured work.
    std::printf("%-8d %12.3f %12.3f %12.3f %8.2f %8.2f%s\n", version, r, h, b, r / b, h / b,
                sink == 42 ? " " : "");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
