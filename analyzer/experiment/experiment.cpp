/*
 * Opens an experiment, feeds its journal to the parser and gives bounded access to names and
 * profile packets. open must succeed before process, because it creates the windows and picks the
 * record layouts by version. process hands new journal bytes to the parser, whose actions fill the
 * samples and extents that the readers here use later. File contents are reached through windows
 * locked while their pointers are in use.
 */
#include "experiment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "journal_lexer.h"
#include "pointer_file.h"

namespace {

// Indexed by File, so the order must match that enum.
const char* const file_names[] = {"overview", "profile",
                                  "strings",  "segments", "modules", "functions",
                                  "lines",    "working_set"};

struct File_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Experiment::Experiment()
    : sample_sel_catalog(this),
      system_pagesize(getpagesize()),
      caches{Cache(5), Cache(5), Cache(5), Cache(5), Cache(5), Cache(5), Cache(5), Cache(5)} {}

Experiment::~Experiment() = default;

int Experiment::open(const std::string& path) {
  std::unique_ptr<std::FILE, File_closer> f(std::fopen(path.c_str(), "r"));
  if (!f) return OPEN_NO_FILE;
  pointer_filename = path;
  Pointer_file pf;
  Pointer_file::Stage stage = read_pointer_file(f.get(), pf);
  if (stage == Pointer_file::NO_MAGIC) return OPEN_NOT_EXPERIMENT;
  // The byte order is tested before the version, since a version read in the wrong order would
  // mean nothing.
  if (pf.magic == reversed_magic) return OPEN_REVERSE_BYTE_ORDER;
  if (pf.magic != magic) return OPEN_NOT_EXPERIMENT;
  if (stage == Pointer_file::NO_VERSION || pf.version > newest_version) return OPEN_BAD_VERSION;
  if (stage != Pointer_file::COMPLETE) return OPEN_INCOMPLETE;
  version = pf.version;
  if (!experiment_directory(path, pf.directory, &exp_dir)) return OPEN_NO_FILE;
  struct stat st;
  if (stat(exp_dir.c_str(), &st) != 0) return OPEN_NO_DIRECTORY;
  if (journal.open(exp_dir + "/journal") != 0) return OPEN_NO_JOURNAL;

  // All slots get a plain window, then two are replaced by the derived types that bind_str and
  // working_set_window cast to.
  for (std::size_t i = 0; i < windows.size(); i++) windows[i] = std::make_unique<Data_window>();
  windows[STRINGS] = std::make_unique<Stringfile>();
  windows[WORKING_SET] = std::make_unique<Working_set_window>();
  page_map_layout = PageMap::choose(version);
  page_hdr_layout = PageHdr::choose(version);
  usage_layout = PrUsage::choose(version);
  profile_layout = ProfilePacket::choose(version);
  segment_layout = SegmentPacket::choose(version);
  module_layout = ModulePacket::choose(version);
  function_layout = FunctionPacket::choose(version);
  hex_field_width = version >= 6 ? 16 : 8;
  return OPEN_OK;
}

int Experiment::process(std::int64_t end) {
  if (end < 0) end = journal.file_size();
  // A failed size query yields -1 and is refused here too. The upper limit keeps offsets within 32
  // bits.
  if (end < parsed || end > 0xffffffffLL) return 1;
  // With parsed at 100 and end at 160, the span is offset 100, length 60.
  Span span{parsed, static_cast<std::uint32_t>(end - parsed)};
  int failed;
  {
    Window_lock lock(journal);
    const char* bytes = journal.bind(span);
    if (!bytes) return 1;
    failed = yyparse(bytes, span.length);
    // Advances even after a failed parse, so the next call does not run the same commands again.
    parsed = static_cast<std::uint32_t>(end);
  }
  return failed || samples.size() == 0 ? 1 : 0;
}

int Experiment::yyparse(const char* bytes, std::uint32_t count) {
  Journal_lexer lexer(bytes, count, last_token_);
  Journal_parse jp{*this, lexer};
  int r = jrn_yyparse(jp);
  return r != 0 || jp.errors != 0 ? 1 : 0;
}

// A window that is already open is reused; a failed open is tried again on the next call.
bool Experiment::ensure_open(File f) {
  if (window(f).is_open()) return true;
  if (window(f).open(exp_dir + "/" + file_names[f]) == 0) return true;
  data_error = true;
  return false;
}

const char* Experiment::bind_str(std::uint32_t offset) {
  std::uint64_t end = std::uint64_t(strings_start) + strings_length;
  if (offset < strings_start || offset >= end || !window(STRINGS).is_open()) return nullptr;
  // The span runs to the end of the extent, so the search for the terminator cannot leave it. For
  // an extent at 100 of length 50, offset 120 leaves 30 bytes.
  Span span{offset, static_cast<std::uint32_t>(end - offset)};
  const char* p = static_cast<Stringfile&>(window(STRINGS)).bind(span);
  if (!p || !std::memchr(p, 0, span.length)) return nullptr;
  return p;
}

int Experiment::Iterate_profile_packets(int i,
                                        const std::function<void(const ProfilePacket&)>& fn) {
  if (i < 0 || i >= samples.size() || !profile_layout) return 1;
  if (!window(PROFILE).is_open() && window(PROFILE).open(exp_dir + "/" + file_names[PROFILE]) != 0)
    return 1;
  // The lock is held while fn runs, so fn must not acquire the profile window itself.
  Window_lock lock(window(PROFILE));
  Span span = samples[i]->extents[Sample::PROFILE];
  while (span.length != 0) {
    const ProfilePacket* packet = profile_layout->bind(window(PROFILE).bind(span), span.length);
    // A length beyond the remaining span would make the subtraction below wrap. Packets before a
    // bad one have already been passed to fn.
    if (!packet || packet->stack_count == 0 || packet->length > span.length) return 1;
    span.offset += packet->length;
    span.length -= packet->length;
    fn(*packet);
  }
  return 0;
}
