// One experiment of the collector: a pointer file naming a directory with a text journal and
// binary files of fixed records. `open` reads the pointer file, `process` parses the journal
// (again later for what was appended), and the data files are read through their windows.
#ifndef FORGEBAY_AN_EXPERIMENT_H
#define FORGEBAY_AN_EXPERIMENT_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "cache.h"
#include "coverage.h"
#include "data_window.h"
#include "hist_data.h"
#include "histable.h"
#include "page_data.h"
#include "profile_data.h"
#include "program_records.h"
#include "sample.h"
#include "sample_sel.h"
#include "sample_data.h"
#include "span.h"
#include "stats_data.h"
#include "text_space.h"
#include "timespec.h"
#include "usage_page_records.h"
#include "vector.h"

class Experiment {
 public:
  // Results of `open`.
  enum Open_result {
    OPEN_OK = 0, OPEN_NO_FILE = 1, OPEN_NOT_EXPERIMENT = 2, OPEN_BAD_VERSION = 3,
    OPEN_REVERSE_BYTE_ORDER = 4, OPEN_INCOMPLETE = 5, OPEN_NO_DIRECTORY = 6, OPEN_NO_JOURNAL = 7
  };
  // Results of the journal actions; ACT_END_PARSE is a data error that ends any parse.
  enum Action_result { ACT_DONE = 0, ACT_NO_FILE = 1, ACT_BAD_DATA = 2, ACT_END_PARSE = 3 };
  // The data files, each with its window.
  enum File { OVERVIEW, PROFILE, STRINGS, SEGMENTS, MODULES, FUNCTIONS, LINES, WORKING_SET };

  static constexpr std::uint32_t magic = 0x4a6e3c2d;
  static constexpr std::uint32_t reversed_magic = 0x2d3c6e4a;
  static constexpr int newest_version = 7;

  Experiment();
  virtual ~Experiment();
  Experiment(const Experiment&) = delete;
  Experiment& operator=(const Experiment&) = delete;

  int open(const std::string& path);
  // Parses the journal from where the last parse stopped up to end (its size when negative):
  // 0 when the parse succeeded and a sample exists, else 1.
  int process(std::int64_t end);

  int size() const { return samples.size(); }
  Sample* get_sample(int i) const { return samples.fetch(i); }
  Sample_sel_catalog& get_sample_sel_catalog() { return sample_sel_catalog; }
  Text_space* get_text_space() const { return text_space; }
  const std::string& get_pointer_filename() const { return pointer_filename; }
  const std::string& get_exp_filename() const { return exp_dir; }
  int get_version() const { return version; }
  Timespec total_sample_time() const { return total_time; }
  // The NUL-terminated name at offset inside the strings extent, or null; the caller holds
  // the strings window.
  const char* bind_str(std::uint32_t offset);
  // Calls fn with every packet of sample i: 0 when all were visited, else 1.
  int Iterate_profile_packets(int i, const std::function<void(const ProfilePacket&)>& fn);

  // Opens the window of a data file on first use; false (data_error set) when it cannot.
  bool ensure_open(File f);
  Data_window& window(File f) { return *windows[f]; }
  // A copy of the name at offset in the strings file, or false when it cannot be bound.
  bool name_at(std::uint32_t offset, std::string* name);

  // Results of the data engine through the experiment's caches; the holder gives each back
  // with Cacheable::done. A selection must belong to this experiment.
  Ovw_data* get_ovw_data(const Sample_sel& sel, int level);
  Hist_data* get_hist_data(const Sample_sel& sel, const Program_coverage* cov,
                           Stack_coverage* stack, int level, const Hist_data::Hist_params* params,
                           Hist_data::Width_fn width, void* arg);
  Stats_data* get_stats_data(const Sample_sel& sel, int type);
  Page_data* get_page_data(const Sample_sel& sel, const Program_coverage* cov, int type);
  // The user-time exclusive function profile of one sample, for h (null for the experiment's
  // own requests).
  Profile_data* get_profile_data(Sample* s, Hist_data* h);
  // Drops every idle result; results in use stay with their holders.
  void purge();
  // Replaces a cache by an empty one; results held from the old one stay valid.
  void discard_cache(int kind);
  // A new segment owned by the experiment.
  Segment* new_segment() { return make<Segment>(); }

  // Results of `reorder`.
  enum Reorder_result {
    REORDER_OK = 0, REORDER_NO_PROFILE = 1, REORDER_ALL_ZERO = 2, REORDER_NOT_REORDERABLE = 3,
    REORDER_CANNOT_WRITE = 4
  };
  // Writes a linker mapfile that places the code with the most user time per byte first.
  int reorder(const Sample_sel& sel, const Program_coverage* cov, const std::string& mapfile);
  // Creates dir and writes the page-access name list and one tick list per sample: 0, or 1 at
  // the first failure.
  int pacman(const Sample_sel& sel, const Program_coverage* cov, const std::string& dir);

  int read_modules(Segment* segment);
  int read_functions(Segment* segment);

  // The journal's actions; the first argument is the command keyword.
  virtual int process_kerpack_cmd(const char*);
  virtual int process_sample_cmd(const char*, const Timespec* ts, std::uint32_t n);
  virtual int process_overview_cmd(const char*, std::uint32_t offset, std::uint32_t length);
  virtual int process_closeseg_cmd(const char*, const Timespec* ts, std::uint32_t name);
  virtual int process_segment_cmd(const char*, std::uint32_t offset, std::uint32_t length);
  virtual int process_module_cmd(const char*, std::uint32_t offset, std::uint32_t length);
  virtual int process_function_cmd(const char*, std::uint32_t offset, std::uint32_t length);
  virtual int process_line_cmd(const char*, std::uint32_t offset, std::uint32_t length);
  virtual int process_string_cmd(const char*, std::uint32_t offset, std::uint32_t length);
  virtual int process_profile_cmd(const char*, std::uint32_t offset, std::uint32_t length);
  virtual int process_working_set_cmd(const char*, std::uint32_t offset, std::uint32_t length,
                                      std::uint32_t extra);
  virtual int process_coll_params();
  virtual int process_version_cmd(const char*, std::uint32_t) { return ACT_DONE; }
  virtual int process_hostname_cmd(const char*, const char* text);
  virtual int process_stackbase_cmd(const char*, std::uint64_t base);
  virtual int process_username_cmd(const char*, const char* text);
  virtual int process_pagesize_cmd(const char*, std::uint32_t n);
  virtual int process_dvxpid_cmd(const char*, std::uint32_t n);
  virtual int process_arch_cmd(const char*, const char* text);
  virtual int process_os_cmd(const char*, const char* text);
  virtual int process_memory_cmd(const char*, std::uint32_t n);
  virtual int process_count_mode_cmd(const char*) { return ACT_DONE; }
  virtual int process_trace_mode_cmd(const char*) { return ACT_DONE; }
  virtual int process_working_set_mode_cmd(const char*, int code);
  virtual int process_sample_mode_cmd(const char*, int code);
  virtual int process_profile_timer_cmd(const char*, std::uint32_t n);
  virtual int process_profile_mode_cmd(const char*, int code);
  virtual int process_sample_interval_cmd(const char*, std::uint32_t n);
  virtual int process_run_cmd(const char*, const Timespec*, std::uint32_t) { return ACT_DONE; }
  virtual int process_attach_cmd(const char*, const Timespec*, std::uint32_t) { return ACT_DONE; }
  virtual int process_suspend_cmd(const char*, const Timespec*) { return ACT_DONE; }
  virtual int process_resume_cmd(const char*, const Timespec*, std::uint32_t) { return ACT_DONE; }
  virtual int process_exit_cmd(const char*, const Timespec*) { return ACT_DONE; }
  virtual int process_sample_on_cmd(const char*, const Timespec*) { return ACT_DONE; }
  virtual int process_sample_off_cmd(const char*, const Timespec* ts);
  virtual int process_openseg_cmd(const char*, const Timespec*, std::uint32_t) { return ACT_DONE; }
  virtual int process_counts_cmd(const char*, std::uint32_t, std::uint32_t) { return ACT_DONE; }
  virtual int process_trace_cmd(const char*, std::uint32_t, std::uint32_t) { return ACT_DONE; }
  virtual int process_counts_temp_cmd(const char*, std::uint32_t, std::uint32_t) { return ACT_DONE; }
  virtual int process_comment(const char*, const char*) { return ACT_DONE; }
  virtual int process_hiresticks_cmd(const char*, std::uint32_t) { return ACT_DONE; }

  // Identification of the recorded run.
  std::int32_t memory = -1;
  std::string hostname = "<No host name>";
  std::string username = "<no name>";
  std::int32_t dvxpid = -1;
  std::string arch = "<No architecture>";
  std::string os = "<No operating system>";
  std::int32_t pagesize = 4096;
  bool multi_segment = false;
  bool shared_symbols_read = false;
  std::int32_t version = 0;
  std::int32_t hex_field_width = 8;
  Vector<Sample> samples;
  std::vector<Seg_instance> initial_segments;   // segments met before the first sample
  Sample_sel_catalog sample_sel_catalog;
  std::string exp_dir = "<No directory name>";
  std::string pointer_filename;
  std::uint32_t parsed = 0;
  std::int32_t system_pagesize;
  Timespec total_time;
  Text_space* text_space = nullptr;
  Vector<Module>* modules = nullptr;
  std::uint64_t stackbase = 0xf0000000u;
  std::uint32_t strings_start = 0, strings_length = 0;
  std::int32_t language = 0;
  Coll_params coll_params;
  bool data_error = false;
  Segment* last_segment = nullptr;
  Segment* stack_segment = nullptr;   // made by the page data
  bool ws_segments_built = false;     // the page data's segments exist
  std::int32_t page_words[2] = {0, 0};   // kept by the page data

  // Caches of computed results, in purge order.
  enum Cache_kind { OVW_CACHE, HIST_CACHE, PROFILE_CACHE, CACHE_3, CACHE_4, CACHE_5,
                    STATS_CACHE, PAGE_CACHE, CACHE_COUNT };
  std::array<Cache, CACHE_COUNT> caches;

  // Windows: the journal, then the data files by File.
  Journal journal;
  std::array<std::unique_ptr<Data_window>, 8> windows;
  Working_set_window& working_set_window() {
    return static_cast<Working_set_window&>(*windows[WORKING_SET]);
  }

  // Record layouts of the experiment's version.
  std::unique_ptr<PageMap> page_map_layout;
  std::unique_ptr<PageHdr> page_hdr_layout;
  std::unique_ptr<PrUsage> usage_layout;
  std::unique_ptr<ProfilePacket> profile_layout;
  std::unique_ptr<SegmentPacket> segment_layout;
  std::unique_ptr<ModulePacket> module_layout;
  std::unique_ptr<FunctionPacket> function_layout;

 protected:
  // Opens an output file of reorder and pacman for writing.
  virtual std::FILE* create_output(const std::string& path);

 private:
  int yyparse(const char* bytes, std::uint32_t count);
  // Decodes one fixed record of the span's start with layout; null when the span cannot hold it.
  template <class Layout>
  Layout* decode(File f, Layout& layout, const Span& span);
  // Extends the extent by a piece that must start where it ends.
  static bool extend(Span& extent, std::uint32_t offset, std::uint32_t length);
  Segment* segment_by_id(std::uint32_t id) const;
  template <class T, class... Args>
  T* make(Args&&... args);
  int bad_data(int result);
  template <class Kind>
  int locate_extent(File f, Kind& layout, Span Segment::*extent, std::uint32_t offset,
                    std::uint32_t length);

  Span previous_overview_;   // the last usage record met
  Span segment_cursor_;
  int last_token_ = -1;      // the lexer's last keyword, kept between parses
  std::vector<std::unique_ptr<Histable>> objects_;
  std::vector<std::unique_ptr<Sample>> sample_store_;
  std::vector<std::unique_ptr<Text_space>> text_spaces_;
  std::vector<std::unique_ptr<Vector<Module>>> module_lists_;
  std::vector<std::unique_ptr<Cache>> retired_caches_;
};

template <class T, class... Args>
T* Experiment::make(Args&&... args) {
  objects_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
  return static_cast<T*>(objects_.back().get());
}

template <class Kind>
Kind* Experiment::decode(File f, Kind& layout, const Span& span) {
  return layout.bind(window(f).bind(span), span.length);
}

#endif
