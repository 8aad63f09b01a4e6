// Text reports of the analyzer's data: the overview of process times, the profile histogram,
// the working-set page map, the execution statistics, and a summary of the four. A report is
// opened on a file or on a temporary file for the print spooler, written and closed within
// one print.
#ifndef FORGEBAY_AN_PF_DISPLAYS_H
#define FORGEBAY_AN_PF_DISPLAYS_H

#include <cstdio>
#include <memory>
#include <string>

#include "experiment.h"

struct Print_params {
  int to_file = 1;     // nonzero: write into the file `name`; 0: spool to a printer
  std::string name;    // file path, or printer name (empty: the spooler's default printer)
  int kind = 0;        // copied with the others; no report reads it
  int copies = 1;      // copies asked of the spooler
};

// A computed result held by a report: given back to its cache when the report fetched it.
template <class Data>
class Held_data {
 public:
  explicit Held_data(Data* given) : data_(given) {}
  Held_data(const Held_data&) = delete;
  Held_data& operator=(const Held_data&) = delete;
  ~Held_data() {
    if (fetched_) data_->done();
  }
  Data* get() const { return data_; }
  bool empty() const { return data_ == nullptr; }
  void fetched(Data* d) {
    data_ = d;
    fetched_ = true;
  }

 private:
  Data* data_;
  bool fetched_ = false;
};

class pf_print_common_display {
 public:
  pf_print_common_display(Experiment* experiment, const Sample_sel* sel,
                          const Program_coverage* coverage);
  virtual ~pf_print_common_display();
  pf_print_common_display(const pf_print_common_display&) = delete;
  pf_print_common_display& operator=(const pf_print_common_display&) = delete;

  // Opens the file named in params, or a new temporary file (mode 0600 in TMPDIR, else /tmp)
  // to spool: 0, or 1 when it cannot be opened.
  int open(const Print_params& params);
  void print_header();
  // Fetches the data when none were given: 0, or 1 (status 1) when they are not complete.
  virtual int get_data() = 0;
  // The "not available" text when status is 1.
  virtual void print_status() = 0;
  virtual void data_dump() = 0;
  // Closes the output; spools and removes the temporary file. 1 when every write, the close
  // and the spooler succeeded, else 0.
  int print_output();
  // Writes into another report's open output (the summary's parts); never spools.
  void write_into(std::FILE* out);
  std::FILE* output() const { return out_file; }
  int get_status() const { return status; }

 protected:
  void put(const char* text);
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Status 1 and result 1 unless the data are complete.
  int check_complete(const Cacheable& data);

  Experiment* experiment;
  const Sample_sel* sample_sel;
  const Program_coverage* coverage;
  std::FILE* out_file = nullptr;
  Print_params params;
  std::string temp_path;
  int status = 0;

 private:
  // Runs the spooler on the temporary file: true when it exited with status 0.
  bool spool() const;
  bool owns_file_ = false;
};

class pf_print_overview : public pf_print_common_display {
 public:
  pf_print_overview(Experiment* experiment, const Sample_sel* sel,
                    const Program_coverage* coverage, int level, bool properties,
                    Ovw_data* data);
  int get_data() override;
  void print_status() override;
  void data_dump() override;

 private:
  void overview_item_dump(const Ovw_data::Ovw_item& item, const Ovw_data::Ovw_item& labels,
                          bool sample_header);
  void value_dump(int number, const char* label, const Timespec& time, int tag);

  int level_;
  bool properties_;
  Held_data<Ovw_data> data_;
};

class pf_print_histogram : public pf_print_common_display {
 public:
  pf_print_histogram(Experiment* experiment, const Sample_sel* sel,
                     const Program_coverage* coverage, Stack_coverage* stack, int level,
                     const Hist_data::Hist_params* params, Hist_data* data);
  int get_data() override;
  void print_status() override;
  void data_dump() override;

  // The parameters as the report words them.
  struct Texts {
    std::string unit, cumulative, sort_key, sort_order, name_form, data_kind;
  };
  static Texts params2strings(int level, const Hist_data::Hist_params& params);
  // The 30-column bar of value against the maximum, with its closing "|".
  static std::string draw_histogram(double value, double maximum);

 private:
  Texts texts_;
  Stack_coverage* stack_;
  int level_;
  Hist_data::Hist_params hist_params_;
  Held_data<Hist_data> data_;
};

namespace pf_print_args {
enum working_set_display { PAGE = 0, SEGMENT = 1 };
}

class pf_print_pages : public pf_print_common_display {
 public:
  pf_print_pages(Experiment* experiment, const Sample_sel* sel, const Program_coverage* coverage,
                 pf_print_args::working_set_display unit, bool properties, Page_data* data);
  int get_data() override;
  void print_status() override;
  void data_dump() override;
  // The page counts by state, for the summary.
  void summary_data_dump();

 private:
  class Map_writer;
  void page_properties(const Page_data::Pg_item& item, std::uint64_t start);
  void segment_properties(const Page_data::Pg_item& item);

  Page_data::Pd_type kind_ = Page_data::WORKING_SET;
  Held_data<Page_data> data_;
  pf_print_args::working_set_display unit_;
  bool properties_;
};

class pf_print_statistics : public pf_print_common_display {
 public:
  pf_print_statistics(Experiment* experiment, const Sample_sel* sel, Stats_data* data);
  int get_data() override;
  void print_status() override;
  void data_dump() override;

 private:
  Stats_data::Type kind_ = Stats_data::DEFAULT;
  Held_data<Stats_data> data_;
};

class pf_print_summary : public pf_print_common_display {
 public:
  pf_print_summary(Experiment* experiment, const Sample_sel* sel,
                   const Program_coverage* coverage, const Hist_data::Hist_params* params);
  ~pf_print_summary() override;
  int get_data() override;
  void print_status() override {}
  void data_dump() override;

 private:
  std::unique_ptr<pf_print_overview> overview_;
  std::unique_ptr<pf_print_histogram> histogram_;
  std::unique_ptr<pf_print_pages> pages_;
  std::unique_ptr<pf_print_statistics> statistics_;
  Hist_data::Hist_params hist_params_;
};

// A display's print: open, header, body, output; with fetch, also get_data and print_status
// (reports that fetch their own data). 0 when the report was written (and spooled), else 1.
int pf_print(pf_print_common_display& report, const Print_params& params, bool fetch);

#endif
