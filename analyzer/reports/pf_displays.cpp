/*
 * Opens, writes, closes and spools the output that the reports share. pf_print drives a report in
 * a fixed order: open, header, optional fetch with its status text, body, then print_output, which
 * closes the stream and, for a printer, hands the temporary file to lp. The members out_file,
 * owns_file_ and temp_path record what still has to be closed or removed.
 */
#include "pf_displays.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "analyzer_cat.h"
#include "internat.h"

extern char** environ;

pf_print_common_display::pf_print_common_display(Experiment* experiment, const Sample_sel* sel,
                                                 const Program_coverage* coverage)
    : experiment(experiment), sample_sel(sel), coverage(coverage) {}

pf_print_common_display::~pf_print_common_display() {
  // Matters for a report dropped before print_output, which otherwise has already cleared both
  // owns_file_ and temp_path.
  if (owns_file_ && out_file) std::fclose(out_file);
  if (!temp_path.empty()) unlink(temp_path.c_str());
}

int pf_print_common_display::open(const Print_params& p) {
  params = p;
  if (params.to_file) {
    out_file = std::fopen(params.name.c_str(), "w");
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/print.XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return 1;
    // Recorded before fdopen, so the destructor removes the file even when no stream can be made
    // for it.
    temp_path = path;
    out_file = fdopen(fd, "w");
    if (!out_file) close(fd);
  }
  owns_file_ = out_file != nullptr;
  return out_file ? 0 : 1;
}

void pf_print_common_display::write_into(std::FILE* out) {
  out_file = out;
  // The stream stays with the report that opened it: neither the destructor nor print_output
  // closes it here.
  owns_file_ = false;
  params.to_file = 1;
}

void pf_print_common_display::put(const char* text) { std::fputs(text, out_file); }

void pf_print_common_display::print(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(out_file, format, ap);
  va_end(ap);
}

int pf_print_common_display::check_complete(const Cacheable& data) {
  if (data.get_status() == Cacheable::VALID) return 0;
  // Nothing sets status back to 0, so one incomplete result silences the body for the life of the
  // report.
  status = 1;
  return 1;
}

void pf_print_common_display::print_header() {
  print(an_text(an_set_reports, RPT_EXPERIMENT), experiment->get_pointer_filename().c_str());
  print(an_text(an_set_reports, RPT_SAMPLE_SELECTION), sample_sel->get_pattern().c_str());
  std::optional<Timespec> selected = sample_sel->selected_time();
  double p = percent_of(selected ? tstodouble(*selected) : 0.0,
                        tstodouble(experiment->total_sample_time()));
  // Adding 0.0 turns a negative zero into plain zero, which would otherwise print as "-0".
  print(" (%.0f%%)\n", round_half_up(p) + 0.0);
}

int pf_print_common_display::print_output() {
  if (!out_file) return 0;
  // The error flag has to be read before fclose, after which the stream may not be touched.
  bool ok = !std::ferror(out_file);
  if (owns_file_) {
    // Buffered text is flushed here, so a full disk may show up only now; lp also needs the
    // complete file.
    if (std::fclose(out_file) != 0) ok = false;
    owns_file_ = false;
  }
  out_file = nullptr;
  if (params.to_file) return ok ? 1 : 0;
  ok = ok && spool();
  unlink(temp_path.c_str());
  temp_path.clear();
  return ok ? 1 : 0;
}

bool pf_print_common_display::spool() const {
  std::string copies = std::to_string(params.copies);
  std::vector<const char*> args{"lp", "-c"};
  if (!params.name.empty()) {
    args.push_back("-d");
    args.push_back(params.name.c_str());
  }
  args.insert(args.end(), {"-n", copies.c_str(), temp_path.c_str(), nullptr});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Descriptor 1 must already point to /dev/null when it is duplicated onto 2, so both streams of
  // lp are silenced.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  int rc = posix_spawnp(&pid, "lp", &actions, nullptr, const_cast<char* const*>(args.data()),
                        environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int wstatus;
  while (waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

int pf_print(pf_print_common_display& report, const Print_params& params, bool fetch) {
  if (report.open(params) != 0) return 1;
  report.print_header();
  // Incomplete data do not make the print fail: the status text takes the place of the body, and
  // the result depends on the output alone.
  if (fetch) {
    report.get_data();
    report.print_status();
  }
  report.data_dump();
  return report.print_output() == 1 ? 0 : 1;
}
