// Lazy reading of a segment's modules and functions.
#include "experiment.h"

// Reads modules first, because read_functions() looks up each function's module among them. The
// outcome is remembered either way: after a success later calls return 0 at once, and after a
// failure they return 1 without another try.
int Segment::read_symbols() {
  if (symbols_read) return 0;
  if (symbols_failed || !experiment) return 1;
  int r = experiment->read_modules(this);
  if (r == 0) r = experiment->read_functions(this);
  bool settle_shared = shared && !experiment->shared_symbols_read;
  // The first shared segment to be read settles the outcome for all shared text segments, so none
  // of them reads the symbols again and appends the same modules and functions twice.
  if (settle_shared) {
    for (Segment* s : experiment->get_text_space()->segments)
      if (s->kind == TEXT && s->shared) (r == 0 ? s->symbols_read : s->symbols_failed) = true;
    experiment->shared_symbols_read = true;
  }
  (r == 0 ? symbols_read : symbols_failed) = true;
  return r == 0 ? 0 : 1;
}

// Walks the segment's extent one record at a time. The segment_id in a record, not the argument,
// decides which segment gets the module. On bad data the modules already appended stay.
int Experiment::read_modules(Segment* segment) {
  if (data_error && multi_segment) return ACT_NO_FILE;
  if (!ensure_open(MODULES)) return ACT_NO_FILE;
  std::uint32_t record = module_layout->length;
  Span cursor = segment->modules_extent;
  while (cursor.length != 0) {
    Window_lock lock(window(MODULES));
    // The extent must be a whole number of records; a shorter rest is bad data.
    if (cursor.length < record) return bad_data(ACT_BAD_DATA);
    const ModulePacket* r = decode(MODULES, *module_layout, Span{cursor.offset, record});
    if (!r) return bad_data(ACT_BAD_DATA);
    Module* m = make<Module>();
    m->language = r->language;
    m->reorderable = r->reorderable();
    // A module's id is the file offset of its record, which is what a function's module_id is
    // compared with. With an extent at 0 and 48-byte records, the second module has id 48.
    m->id = static_cast<std::int32_t>(cursor.offset);
    // Once a module of language 4 is seen it sticks; until then the last record read decides.
    if (language != 4) language = r->language;
    std::uint32_t file_name_offset = r->file_name_offset;
    std::uint32_t segment_id = r->segment_id;
    if (!name_at(r->name_offset, &m->name)) return bad_data(ACT_BAD_DATA);
    if (file_name_offset != 0 && !name_at(file_name_offset, &m->file_name))
      return bad_data(ACT_BAD_DATA);
    cursor.offset += record;
    cursor.length -= record;
    Segment* s = segment_by_id(segment_id);
    if (!s) return bad_data(ACT_BAD_DATA);
    m->segment = s;
    m->included = s->included;
    s->modules.append(m);
    modules->append(m);
  }
  return ACT_DONE;
}

int Experiment::read_functions(Segment* segment) {
  if (data_error && multi_segment) return ACT_NO_FILE;
  if (!ensure_open(FUNCTIONS)) return ACT_NO_FILE;
  std::uint32_t record = function_layout->length;
  const Span extent = segment->functions_extent;
  if (extent.length == 0) return ACT_DONE;
  // With this check each step of the loop below has a full record inside the extent.
  if (extent.length % record != 0) return bad_data(ACT_BAD_DATA);

  Window_lock lock(window(FUNCTIONS));
  const unsigned char* bytes = window(FUNCTIONS).bind(extent);
  if (!bytes) return bad_data(ACT_BAD_DATA);
  Segment* s = nullptr;
  Module* m = nullptr;
  std::vector<Segment*> filled;
  for (std::uint32_t at = 0; at < extent.length; at += record) {
    const FunctionPacket* r = function_layout->bind(bytes + at, record);
    if (!r) return bad_data(ACT_BAD_DATA);
    // The segment is looked up again only when the id changes, so runs of records for one segment
    // cost one lookup.
    if (!s || static_cast<std::uint32_t>(s->id) != r->segment_id) {
      s = segment_by_id(r->segment_id);
      if (!s) return bad_data(ACT_BAD_DATA);
    }
    Function* f = make<Function>();
    f->address = r->address;
    f->size = r->size;
    f->included = s->included;
    if (version > 2) f->version3_word = r->version3_word;
    f->word0 = r->word0;
    f->word1 = r->word1;
    s->functions.append(f);
    if (filled.empty() || filled.back() != s) filled.push_back(s);

    if (r->module_id != 0) {
      // The last module is reused while it still matches; otherwise the segment's modules are
      // searched from the newest back.
      if (!m || m->segment != s || static_cast<std::uint32_t>(m->id) != r->module_id) {
        m = nullptr;
        for (int i = s->modules.size() - 1; i >= 0 && !m; i--)
          if (static_cast<std::uint32_t>(s->modules[i]->id) == r->module_id) m = s->modules[i];
        if (!m) return bad_data(ACT_BAD_DATA);
      }
      f->module = m;
    } else {
      // Module id 0 means no module. Such functions share one module per segment, made on first
      // need and added to the segment's list but not to the experiment's.
      if (!s->unknown_module) {
        Module* u = make<Module>();
        u->name = u->file_name = "(unknown)";
        u->segment = s;
        u->included = s->included;
        s->modules.append(u);
        s->unknown_module = u;
      }
      f->module = s->unknown_module;
    }
    f->module->functions.append(f);
    std::string mangled;
    if (!name_at(r->name_offset, &mangled)) return bad_data(ACT_BAD_DATA);
    f->mangled_name = mangled;
    f->set_name(mangled);
  }
  // Sorting waits until all records are in. A segment may appear here twice when records alternate
  // between segments, which only sorts it again.
  for (Segment* t : filled)
    t->functions.sort([](const Function* a, const Function* b) { return a->address < b->address; });
  return ACT_DONE;
}
