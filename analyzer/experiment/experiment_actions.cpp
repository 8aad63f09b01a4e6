// The journal's actions: samples, segments, the extents of each sample's records, and the
// identification and collection parameters of the run.
#include <cstring>

#include "experiment.h"

// Sets the error flag and hands the result back, so an action can do both in its return statement.
// No action here clears the flag.
int Experiment::bad_data(int result) {
  data_error = true;
  return result;
}

// An empty extent takes over the piece as it is; otherwise the piece must start exactly at the
// end. An extent at 100 of length 50 accepts offset 150 with length 20 and becomes length 70,
// while offset 160 is refused. On refusal the extent is unchanged.
bool Experiment::extend(Span& extent, std::uint32_t offset, std::uint32_t length) {
  if (extent.length == 0) {
    extent.offset = offset;
    extent.length = length;
    return true;
  }
  std::uint32_t end;
  if (!span_end(extent, &end) || offset != end) return false;
  Span grown{extent.offset, extent.length + length};
  // A sum smaller than one of its parts has wrapped around 32 bits.
  if (grown.length < length || !span_end(grown, &end)) return false;
  extent.length = grown.length;
  return true;
}

// Takes the strings lock itself, so the caller must not hold it. The name is copied because the
// bound pointer is good only under the lock, and on failure the output string is left alone.
bool Experiment::name_at(std::uint32_t offset, std::string* name) {
  if (!window(STRINGS).is_open()) return false;
  Window_lock lock(window(STRINGS));
  const char* s = bind_str(offset);
  if (s) *name = s;
  return s != nullptr;
}

// Needs a text space. The search runs from the back of the list, so the later of two equal ids
// wins.
Segment* Experiment::segment_by_id(std::uint32_t id) const {
  // Only segments of the segment records have ids; the page data's own do not.
  for (int i = text_space->segments.size() - 1; i >= 0; i--) {
    Segment* s = text_space->segments[i];
    if (s->kind == Segment::TEXT && static_cast<std::uint32_t>(s->id) == id) return s;
  }
  return nullptr;
}

// Starts a new text space and resets the cursors and parameters that belong to the one before.
// Earlier text spaces stay in their store because existing samples still point to them. Sample,
// segment, module and function commands are refused until this has run once.
int Experiment::process_kerpack_cmd(const char*) {
  text_spaces_.push_back(std::make_unique<Text_space>());
  module_lists_.push_back(std::make_unique<Vector<Module>>());
  text_space = text_spaces_.back().get();
  modules = module_lists_.back().get();
  text_space->modules = modules;
  previous_overview_ = Span{};
  segment_cursor_ = Span{};
  strings_start = strings_length = 0;
  coll_params = Coll_params{2, 1, 1, 1, 1, 10.0, 10.0};
  return ACT_DONE;
}

int Experiment::process_sample_cmd(const char*, const Timespec* ts, std::uint32_t n) {
  // Sample numbers must follow on without gaps: after samples 0, 1 and 2 only 3 is accepted.
  if (!text_space || n != static_cast<std::uint32_t>(samples.size())) return bad_data(ACT_END_PARSE);
  Sample* last = samples.size() ? samples[samples.size() - 1] : nullptr;
  if (last && tscmp(*ts, last->start_time) < 0) return bad_data(ACT_END_PARSE);

  // sample_store_ owns the object; samples holds the plain pointer.
  sample_store_.push_back(std::make_unique<Sample>(this, static_cast<std::int32_t>(n)));
  Sample* s = sample_store_.back().get();
  s->params = coll_params;
  s->text_space = text_space;
  s->name = "<none>";
  // A sample inherits the segments of the one before it, and the first takes those collected
  // before any sample existed.
  if (last) {
    s->seg_instances = last->seg_instances;
  } else {
    s->seg_instances = std::move(initial_segments);
    initial_segments.clear();
  }
  auto& list = s->seg_instances;
  // Going backwards keeps the indexes still to be visited valid after an erase. Closed segments
  // leave the new sample's list but remain in the previous sample's own copy.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i].segment->closed)
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    else
      list[i].segment->last_seen = s->number;
  }
  s->start_time = *ts;
  // The previous sample ends where this one starts, which replaces an end time set by an earlier
  // sample-off command.
  if (last) last->end_time = *ts;
  samples.append(s);
  return ACT_DONE;
}

int Experiment::process_sample_off_cmd(const char*, const Timespec* ts) {
  if (samples.size()) {
    Sample* last = samples[samples.size() - 1];
    if (tscmp(*ts, last->start_time) < 0) return bad_data(ACT_END_PARSE);
    last->end_time = *ts;
  }
  // Set even when there is no sample to end.
  total_time = *ts;
  return ACT_DONE;
}

// Usage records are boundaries, so each one closes an interval and opens the next. For records A,
// B and C, the first is just remembered, B gives the current sample the pair A and B, and C gives
// the sample current by then the pair B and C.
int Experiment::process_overview_cmd(const char*, std::uint32_t offset, std::uint32_t length) {
  if (!ensure_open(OVERVIEW)) return ACT_NO_FILE;
  Span current{offset, length};
  if (previous_overview_.length == 0) {
    previous_overview_ = current;
    return ACT_DONE;
  }
  if (samples.size() == 0) return bad_data(ACT_BAD_DATA);
  Sample* last = samples[samples.size() - 1];
  last->extents[Sample::USAGE_START] = previous_overview_;
  last->extents[Sample::USAGE_END] = current;

  Window_lock lock(window(OVERVIEW));
  const PrUsage* before = decode(OVERVIEW, *usage_layout, previous_overview_);
  if (!before) return bad_data(ACT_BAD_DATA);
  // Copied out before the second decode, because both go through the one usage_layout object and
  // the next bind overwrites its fields.
  Timespec real_before = before->times[PrUsage::REAL];
  const PrUsage* after = decode(OVERVIEW, *usage_layout, current);
  if (!after) return bad_data(ACT_BAD_DATA);
  if (tscmp(after->times[PrUsage::REAL], real_before) < 0) return bad_data(ACT_BAD_DATA);
  // Reached only by a valid pair; after a bad record the older one remains the start of the next
  // interval.
  previous_overview_ = current;
  return ACT_DONE;
}

// A sample's packets may arrive in several commands, provided each piece starts where the last one
// ended.
int Experiment::process_profile_cmd(const char*, std::uint32_t offset, std::uint32_t length) {
  if (!ensure_open(PROFILE)) return ACT_NO_FILE;
  if (samples.size() == 0) return bad_data(ACT_BAD_DATA);
  Span& extent = samples[samples.size() - 1]->extents[Sample::PROFILE];
  return extend(extent, offset, length) ? ACT_DONE : bad_data(ACT_BAD_DATA);
}

int Experiment::process_string_cmd(const char*, std::uint32_t offset, std::uint32_t length) {
  if (!ensure_open(STRINGS)) return ACT_NO_FILE;
  // Works on a copy, so a refused piece leaves the known strings extent intact.
  Span extent{strings_start, strings_length};
  if (!extend(extent, offset, length)) return bad_data(ACT_BAD_DATA);
  strings_start = extent.offset;
  strings_length = extent.length;
  return ACT_DONE;
}

int Experiment::process_working_set_cmd(const char*, std::uint32_t offset, std::uint32_t length,
                                        std::uint32_t extra) {
  if (!ensure_open(WORKING_SET)) return ACT_NO_FILE;
  if (samples.size() == 0) return bad_data(ACT_BAD_DATA);
  // Replaces the extent instead of extending it, so the last command for a sample counts.
  samples[samples.size() - 1]->extents[Sample::WORKING_SET] = Span{offset, length, extra};
  return ACT_DONE;
}

int Experiment::process_line_cmd(const char*, std::uint32_t, std::uint32_t) {
  return ensure_open(LINES) ? ACT_DONE : ACT_NO_FILE;
}

// Walks the records of the extent, making one segment from each and attaching it to the current
// sample, or to initial_segments before the first sample. The strings extent must already cover
// the names, or the command ends with bad data.
int Experiment::process_segment_cmd(const char*, std::uint32_t offset, std::uint32_t length) {
  if (!text_space) return bad_data(ACT_END_PARSE);
  if (!ensure_open(SEGMENTS)) return ACT_NO_FILE;
  std::uint32_t record = segment_layout->length;
  segment_cursor_ = Span{offset, length};
  // Anything but exactly one record counts as several segments: if a record took 40 bytes, length
  // 120 would give three shared segments. locate_extent later relies on this flag.
  multi_segment = length != record;
  while (segment_cursor_.length != 0) {
    Window_lock lock(window(SEGMENTS));
    Segment* seg = make<Segment>();
    last_segment = seg;
    // A remainder shorter than one record is bad data; segments from the records before it stay in
    // place.
    if (segment_cursor_.length < record) return bad_data(ACT_BAD_DATA);
    const SegmentPacket* r = decode(SEGMENTS, *segment_layout, Span{segment_cursor_.offset, record});
    if (!r) return bad_data(ACT_BAD_DATA);
    seg->shared = multi_segment;
    seg->base_address = r->base;
    seg->size = seg->size_max = seg->size_min = r->size;
    // The id is the record's own offset in the segments file, the value that module and function
    // records are matched against.
    seg->id = static_cast<std::int32_t>(segment_cursor_.offset);
    seg->kind = Segment::TEXT;
    seg->included = 1;
    seg->first_seen = seg->last_seen = samples.size();
    seg->experiment = this;
    Seg_instance instance{static_cast<std::uint32_t>(r->size), r->base, seg};
    std::uint32_t name_offset = r->name_offset;
    if (samples.size() == 0) {
      initial_segments.push_back(instance);
    } else {
      Sample* last = samples[samples.size() - 1];
      last->seg_instances.push_back(instance);
      seg->first_seen = seg->last_seen = last->number;
    }
    std::string name;
    if (!name_at(name_offset, &name)) return bad_data(ACT_BAD_DATA);
    // process_closeseg_cmd appends the same suffix before comparing, so the two must change
    // together.
    seg->name = name + " text";
    segment_cursor_.offset += record;
    segment_cursor_.length -= record;
    text_space->insert_segment(seg);
  }
  return ACT_DONE;
}

// Marks the last listed instance of that name and stops there. The segment remains in the current
// sample's list, and process_sample_cmd leaves it out of the next one. An unknown name is no
// error.
int Experiment::process_closeseg_cmd(const char*, const Timespec*, std::uint32_t name_offset) {
  if (samples.size() == 0) return bad_data(ACT_BAD_DATA);
  std::string name;
  if (!name_at(name_offset, &name)) return bad_data(ACT_BAD_DATA);
  name += " text";
  auto& list = samples[samples.size() - 1]->seg_instances;
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].segment->name == name) {
      list[i].segment->closed = true;
      break;
    }
  return ACT_DONE;
}

// Stores where a segment's module or function records lie. With one segment, the first record's
// segment id picks the owner; with several, all shared text segments get the same whole extent,
// and no record is read.
template <class Kind>
int Experiment::locate_extent(File f, Kind& layout, Span Segment::*extent, std::uint32_t offset,
                              std::uint32_t length) {
  if (!text_space) return bad_data(ACT_END_PARSE);
  if (!ensure_open(f)) return ACT_NO_FILE;
  if (multi_segment) {
    for (Segment* s : text_space->segments)
      if (s->kind == Segment::TEXT && s->shared) s->*extent = Span{offset, length};
    return ACT_DONE;
  }
  // At least one full record is needed, since the owner is read from the first.
  if (length < layout.length) return bad_data(ACT_BAD_DATA);
  Window_lock lock(window(f));
  const Kind* r = decode(f, layout, Span{offset, layout.length});
  if (!r) return bad_data(ACT_BAD_DATA);
  for (int i = text_space->segments.size() - 1; i >= 0; i--) {
    Segment* s = text_space->segments[i];
    if (s->kind == Segment::TEXT && static_cast<std::uint32_t>(s->id) == r->segment_id) {
      s->*extent = Span{offset, length};
      return ACT_DONE;
    }
  }
  return bad_data(ACT_BAD_DATA);
}

int Experiment::process_module_cmd(const char*, std::uint32_t offset, std::uint32_t length) {
  return locate_extent(MODULES, *module_layout, &Segment::modules_extent, offset, length);
}

int Experiment::process_function_cmd(const char*, std::uint32_t offset, std::uint32_t length) {
  return locate_extent(FUNCTIONS, *function_layout, &Segment::functions_extent, offset, length);
}

// Copies the parameters to the current sample as well, so a change made after a sample began still
// applies to it. Before the first sample they wait in coll_params, from which process_sample_cmd
// takes them.
int Experiment::process_coll_params() {
  if (samples.size()) samples[samples.size() - 1]->params = coll_params;
  return ACT_DONE;
}

int Experiment::process_profile_mode_cmd(const char*, int code) {
  coll_params.profile_mode = code;
  return process_coll_params();
}

int Experiment::process_working_set_mode_cmd(const char*, int code) {
  coll_params.working_set_mode = code;
  return process_coll_params();
}

int Experiment::process_sample_mode_cmd(const char*, int code) {
  coll_params.sample_mode = code;
  return process_coll_params();
}

int Experiment::process_profile_timer_cmd(const char*, std::uint32_t n) {
  // Scales by a million in floating point, so 10000 becomes 0.01.
  coll_params.profile_timer = n / 1000000.0;
  return process_coll_params();
}

int Experiment::process_sample_interval_cmd(const char*, std::uint32_t n) {
  coll_params.sample_interval = n / 1000000.0;
  return process_coll_params();
}

// The text is copied into the member string, so it need only last for the call; it must not be
// null. The three actions below follow the same rule.
int Experiment::process_hostname_cmd(const char*, const char* text) {
  hostname = text;
  return ACT_DONE;
}
int Experiment::process_username_cmd(const char*, const char* text) {
  username = text;
  return ACT_DONE;
}
int Experiment::process_arch_cmd(const char*, const char* text) {
  arch = text;
  return ACT_DONE;
}
int Experiment::process_os_cmd(const char*, const char* text) {
  os = text;
  return ACT_DONE;
}
int Experiment::process_pagesize_cmd(const char*, std::uint32_t n) {
  pagesize = static_cast<std::int32_t>(n);
  return ACT_DONE;
}
int Experiment::process_dvxpid_cmd(const char*, std::uint32_t n) {
  dvxpid = static_cast<std::int32_t>(n);
  return ACT_DONE;
}
int Experiment::process_memory_cmd(const char*, std::uint32_t n) {
  memory = static_cast<std::int32_t>(n);
  return ACT_DONE;
}
int Experiment::process_stackbase_cmd(const char*, std::uint64_t base) {
  stackbase = base;
  return ACT_DONE;
}
