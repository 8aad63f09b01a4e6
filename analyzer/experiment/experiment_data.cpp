// The experiment's requests to the data engine, and the two files it writes from them: the
// linker mapfile (`reorder`) and the page-access name list (`pacman`).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>

#include "experiment.h"
#include "wsk_file.h"

namespace {

// An output file whose every write and the close are checked.
class Output {
 public:
  // Takes over f, which may be null, so callers check is_open() before print() or close().
  explicit Output(std::FILE* f) : f_(f) {}
  ~Output() {
    // Closes the file on an early return. close() sets f_ to null first, so the file is never
    // closed twice.
    if (f_) std::fclose(f_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool is_open() const { return f_ != nullptr; }
  __attribute__((format(printf, 2, 3))) void print(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    if (std::vfprintf(f_, format, ap) < 0) failed_ = true;
    va_end(ap);
  }
  // true when everything was written and the file closed.
  bool close() {
    // Output is buffered, so a full disk may show only at the flush. The fclose() below stands
    // left of && so that it runs even after a failed write.
    bool ok = !failed_ && std::fflush(f_) == 0 && !std::ferror(f_);
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    return ok;
  }

 private:
  std::FILE* f_;
  bool failed_ = false;
};

// Gives a result back when the scope ends.
template <class T>
struct Held {
  explicit Held(T* r) : result(r) {}
  // Runs on each return path of the holder, so done() is called once for each result even when its
  // status is not VALID.
  ~Held() { result->done(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return result; }
  T* result;
};

const Hist_data::Hist_params by_user_time_per_function{OFF, 1, 1, 0, UCPUT};

}  // namespace

// The cast is unchecked: the cache passed in must be the one that holds results of type R. The
// request gets its cache pointer before the lookup takes it over.
template <class R>
static R* looked_up(Cache& cache, std::unique_ptr<R> request) {
  request->cache = &cache;
  return static_cast<R*>(cache.lookup(std::move(request)));
}

Ovw_data* Experiment::get_ovw_data(const Sample_sel& sel, int level) {
  AN_ASSERT(sel.experiment == this);
  return looked_up(caches[OVW_CACHE], std::make_unique<Ovw_data>(sel.copy(), level));
}

// params is dereferenced and must not be null, while cov may be. The selection and coverage are
// copied into the request, but stack and arg go in as the caller's own pointers. The caller ends
// its use with done().
Hist_data* Experiment::get_hist_data(const Sample_sel& sel, const Program_coverage* cov,
                                     Stack_coverage* stack, int level,
                                     const Hist_data::Hist_params* params,
                                     Hist_data::Width_fn width, void* arg) {
  AN_ASSERT(sel.experiment == this);
  return looked_up(caches[HIST_CACHE],
                   std::make_unique<Hist_data>(sel.copy(), cov ? cov->copy() : nullptr, stack,
                                               level, *params, width, arg));
}

Stats_data* Experiment::get_stats_data(const Sample_sel& sel, int type) {
  AN_ASSERT(sel.experiment == this);
  return looked_up(caches[STATS_CACHE], std::make_unique<Stats_data>(sel.copy(), type));
}

Page_data* Experiment::get_page_data(const Sample_sel& sel, const Program_coverage* cov,
                                     int type) {
  AN_ASSERT(sel.experiment == this);
  return looked_up(caches[PAGE_CACHE],
                   std::make_unique<Page_data>(sel.copy(), cov ? cov->copy() : nullptr, type));
}

// The request carries h itself, so pacman() holds the histogram for longer than each profile made
// from it.
Profile_data* Experiment::get_profile_data(Sample* s, Hist_data* h) {
  return looked_up(caches[PROFILE_CACHE], std::make_unique<Profile_data>(s, UCPUT, FUNCTION, OFF, h));
}

void Experiment::purge() {
  for (Cache& c : caches) c.purge();
}

void Experiment::discard_cache(int kind) {
  retired_caches_.push_back(caches[static_cast<std::size_t>(kind)].retire());
}

// Mode "w" empties an existing file. A failure gives null, which the callers find through
// Output::is_open().
std::FILE* Experiment::create_output(const std::string& path) {
  return std::fopen(path.c_str(), "w");
}

// Ranks functions by user time per byte and writes one mapfile line for each. The file is opened
// only after the profile checks, so those failures leave an existing mapfile untouched.
int Experiment::reorder(const Sample_sel& sel, const Program_coverage* cov,
                        const std::string& mapfile) {
  Held<Hist_data> h(get_hist_data(sel, cov, nullptr, FUNCTION, &by_user_time_per_function,
                                  nullptr, nullptr));
  if (h->get_status() != Cacheable::VALID) return REORDER_NO_PROFILE;
  std::vector<Hist_data::Hist_item> hot;
  // Two counts keep two failures apart: no function used any time, or some did but none of them
  // can be placed.
  int nonzero = 0, usable = 0;
  for (int i = 0; i < h->size(); i++) {
    Hist_data::Hist_item item = h->fetch(i);
    if (item.value.d == 0.0) continue;
    nonzero++;
    auto f = static_cast<const Function*>(item.obj);
    const Module* m = f->module;
    // A function without a size has no value per byte.
    if (f->size == 0 || !(m->reorderable || m->functions.size() == 1)) continue;
    usable++;
    // Turns time into time per byte: 3.0 over 256 bytes gives about 0.0117, while 1.0 over 64
    // bytes gives about 0.0156, so the smaller function now has the larger value.
    item.value.d /= static_cast<double>(f->size);
    hot.push_back(item);
  }
  if (nonzero == 0) return REORDER_ALL_ZERO;
  if (usable == 0) return REORDER_NOT_REORDERABLE;
  std::sort(hot.begin(), hot.end(), [](const Hist_data::Hist_item& a, const Hist_data::Hist_item& b) {
    return Hist_data::sort_compare(a, b) < 0;
  });
  Output out(create_output(mapfile));
  if (!out.is_open()) return REORDER_CANNOT_WRITE;
  out.print("text = LOAD ?RXO;\n");
  for (const Hist_data::Hist_item& item : hot) {
    auto f = static_cast<const Function*>(item.obj);
    const Module* m = f->module;
    // This is the name read_functions() gives the module of functions that have none, so there is
    // no object file to put in the map.
    if (m->name == "(unknown)") continue;
    // A reorderable module is placed function by function through its .text%name sections.
    // Otherwise the module has just this one function, and placing its whole .text places the
    // function.
    if (m->reorderable)
      out.print("text: .text%%%s: %s;\n", f->get_mangled_name(), m->get_name());
    else
      out.print("text: .text: %s;\n", m->get_name());
  }
  return out.close() ? REORDER_OK : REORDER_CANNOT_WRITE;
}

int Experiment::pacman(const Sample_sel& sel, const Program_coverage* cov, const std::string& dir) {
  // mkdir() also fails when the directory exists, so each run needs a new one.
  if (mkdir(dir.c_str(), 0744) != 0) return 1;
  Held<Hist_data> h(get_hist_data(sel, cov, nullptr, FUNCTION, &by_user_time_per_function,
                                  nullptr, nullptr));
  if (h->get_status() != Cacheable::VALID) return 1;
  {
    Output out(create_output(dir + "/pacman_namelist"));
    if (!out.is_open()) return 1;
    std::vector<const Function*> fns;
    // Unlike reorder(), this keeps functions whose time is zero.
    for (int i = 0; i < h->size(); i++) fns.push_back(static_cast<const Function*>(h->fetch(i).obj));
    std::sort(fns.begin(), fns.end(),
              [](const Function* a, const Function* b) { return a->address < b->address; });
    for (const Function* f : fns)
      out.print("%" PRIx64 " %s %s\n", f->address, f->get_mangled_name(), f->module->get_name());
    if (!out.close()) return 1;
  }
  for (Sample* s : sel.samples) {
    Held<Profile_data> p(get_profile_data(s, h.result));
    if (p->get_status() != Cacheable::VALID) return 1;
    // File names count from 1: the sample with number 0 goes to sample1.
    const std::string path = dir + "/sample" + std::to_string(s->number + 1);
    Output out(create_output(path));
    if (!out.is_open()) return 1;
    int lines = 0;
    for (const auto& b : p->buckets) {
      if (b->exclusive_ticks == 0) continue;
      out.print("%u %s\n", b->exclusive_ticks,
                static_cast<const Function*>(b->object)->get_mangled_name());
      lines++;
    }
    if (!out.close()) return 1;
    // Removed only after close(), and only when no bucket had ticks, so each sample file left by a
    // successful run has at least one line.
    if (lines == 0) wsk_remove_output(path.c_str());
  }
  return 0;
}
