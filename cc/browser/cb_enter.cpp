// The entry interface: collection, file stack, facts of the current file, close queue.
#include "cb_enter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cb_cache.h"
#include "cb_text.h"
#include "cb_write.h"

// Each entry that may allocate holds a cb_memory_scope: memory that cannot be had there is the
// writer's fatal error, not the program's.

cb_state cb_enter_state;
// Set while the current state accepts entries: cb_enter_start2 turns it on and cb_enter_pop_state
// restores it from the state it brings back. Only the functions that open and close focus units
// test it here.
int cb_flag = 0;
int shadow_track = 0;
const char *cb_browser_option = "-sb";
int cb_xrcleanup_enabled = 0;
// Name and occurrence word of the latest symbol entered through enter_symbol. Both live in that
// file's pool, so they are of use only as long as its record.
std::pair<const char *, std::uint32_t *> cb_last_enter_symbol;

namespace {
cb_state &st() { return cb_enter_state; }

// Gives null for a negative number, for one past the end, and for a file whose slot
// close_queue_flush has emptied.
cb_file_record *file_numbered(int number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= st().files.size())
        return nullptr;
    return st().files[static_cast<std::size_t>(number)];
}

// The static flag limits the warning to once per process, however many files and states run into
// it.
void warn_written_file()
{
    static bool warned = false;
    if (!warned) {
        warned = true;
        std::fprintf(stderr, cb_ex_string(CB_INCLUDE_TOO_COMPLICATED), cb_browser_option);
        std::fflush(stderr);
    }
}

std::uint32_t occurrence_word(int line, int tag)
{
    return 0x40000000u | ((static_cast<std::uint32_t>(line) & 0x3ffff) << 12) | (static_cast<std::uint32_t>(tag) & 0xfff);
}

// Finds the symbol of that name in the file or makes it. Only a new symbol adds to the sums, so
// repeated names are counted once. The table keeps the pool copy as its key because the caller's
// string may not last.
cb_symbol *symbol_of(cb_file_record *f, const char *name)
{
    if (auto *s = static_cast<cb_symbol *>(f->symbols->lookup(name)))
        return s;
    // The table and the related lists hold this address, so symbol_store must not move its
    // elements as it grows.
    cb_symbol *s = &f->symbol_store.emplace_back();
    s->name = cb_string_copy(name, f->pool.get());
    f->symbols->insert(s->name, s);
    f->acc[CB_ACC_SYMTAB] += cb_unsigned_sum(name);
    f->acc[CB_ACC_SEMTAB] += 7;
    return s;
}

// Each occurrence is its own pool allocation, which lets callers keep the returned pointer and
// change the tag later while the symbol's list goes on growing.
std::uint32_t *add_occurrence(cb_file_record *f, cb_symbol *s, int line, int tag)
{
    auto *word = static_cast<std::uint32_t *>(cb_get_memory(sizeof(std::uint32_t), f->pool.get()));
    *word = occurrence_word(line, tag);
    s->occurrences.push_back(word);
    s->occurrence_bytes += 4;
    f->acc[CB_ACC_SEMTAB] += (static_cast<std::uint32_t>(line) & 0x3ffff) + 1 + (static_cast<std::uint32_t>(tag) & 0xfff);
    return word;
}

// Links one way only and drops duplicates; enter_symbol calls it twice to link both ways.
void relate(cb_symbol *a, cb_symbol *b)
{
    for (cb_symbol *r : a->related)
        if (r == b)
            return;
    a->related.push_back(b);
}

std::uint32_t *enter_symbol(cb_file_record *f, const char *name, int line, int tag, const char *other, int other_tag)
{
    cb_symbol *s = symbol_of(f, name);
    cb_symbol *o = nullptr;
    // A second name equal to the first counts as none, which avoids a double occurrence and a
    // symbol related to itself.
    if (other && std::strcmp(other, name) != 0) {
        o = symbol_of(f, other);
        add_occurrence(f, o, line, other_tag);
    }
    std::uint32_t *word = add_occurrence(f, s, line, tag);
    if (o) {
        relate(s, o);
        relate(o, s);
    }
    cb_last_enter_symbol = {s->name, word};
    return word;
}

// Replaces the low 12 bits and leaves the line alone. The sum moves by the difference of the tags:
// going from 5 to 9 adds 4.
void adjust(cb_file_record *f, std::uint32_t *word, int tag)
{
    if (!word)
        return;
    std::uint32_t old_tag = *word & 0xfff, new_tag = static_cast<std::uint32_t>(tag) & 0xfff;
    *word = (*word & ~0xfffu) | new_tag;
    if (f)
        f->acc[CB_ACC_SEMTAB] += new_tag - old_tag;
}

// Made on first need, so a file without focus items or edges keeps a null container.
cb_focus_container *container_of(cb_file_record *f)
{
    if (!f->container)
        f->container = std::make_unique<cb_focus_container>();
    return f->container.get();
}

void apply_inactive(cb_file_record *f)
{
    for (std::size_t i = 0; i + 1 < f->inactive.size(); i += 2) {
        int first = f->inactive[i], last = f->inactive[i + 1];
        int line = 0;
        for (auto &[words, count] : f->line_id_blocks)
            for (int k = 0; k < count; ++k) {
                ++line;
                if (line > first && line < last && !(words[k] & 0x80000u)) {
                    words[k] |= 0x80000u;
                    ++f->acc[CB_ACC_LINE_ID];
                }
            }
    }
}

// Writes the queued files in the order they were closed. Inactive ranges are applied just before
// writing, when the line blocks have been collected.
void close_queue_flush()
{
    while (!st().close_queue.empty()) {
        cb_file_record *f = st().close_queue.front();
        // From here on an entry by this number finds no file and gets the warning instead of
        // touching a record that is being written.
        st().files[static_cast<std::size_t>(f->number)] = nullptr;
        st().close_queue.pop_front();
        apply_inactive(f);
        cb_write_cb_file(f);
    }
    // Once the stack is empty every record of it is written or dropped; file numbers go on.
    if (st().stack.empty())
        st().records.clear();
}
}

void cb_enable_xrcleanup(const char *program_path)
{
    cb_memory_scope memory;
    cb_find_dir_init(program_path);
    cb_xrcleanup_enabled = 1;
}

// Sets the running state aside and starts an empty one. The caller owns the returned state and
// hands it to cb_enter_pop_state to resume it.
std::unique_ptr<cb_state> cb_enter_start2(int parent, const cb_language *language)
{
    cb_memory_scope memory;
    auto previous = std::make_unique<cb_state>(std::move(cb_enter_state));
    cb_enter_state = cb_state();
    st().parent = parent;
    st().language = *language;
    st().language.name = cb_string_unique(language->name);
    st().enabled = true;
    st().root_source_type = 2;
    cb_flag = 1;
    cb_init_read(cb_directory_cwd());
    return previous;
}

// The callback and the root file check must come first, as they take their switches from the state
// that the assignment then replaces.
void cb_enter_pop_state(std::unique_ptr<cb_state> saved)
{
    cb_memory_scope memory;
    cb_do_callback(st().callback_switch);
    cb_check_root_file(st().root_check_switch);
    cb_enter_state = std::move(*saved);
    cb_flag = st().enabled;
}

// Affects only files pushed afterwards, since each push copies the value into its record.
void cb_enter_set_multiple() { st().root_source_type = 5; }
void cb_enter_start_xr_dump() { shadow_track = 1; }
void cb_enter_end_xr_dump() { shadow_track = 0; }

void cb_enter_push_file2(const char *name, int line, int add_units, cb_type *source_type, cb_type *object_type,
                         cb_type *directory_type, cb_type *, cb_type *)
{
    cb_enter_push_file3(name, nullptr, line, add_units, source_type, object_type, directory_type);
}

void cb_enter_push_file3(const char *name, const char *import_name, int line, int add_units, cb_type *source_type,
                         cb_type *, cb_type *directory_type)
{
    cb_memory_scope memory;
    std::string unquoted = name;
    // Strips one pair of enclosing quotes; a lone quote character is kept as the name.
    if (unquoted.size() >= 2 && unquoted.front() == '"' && unquoted.back() == '"')
        unquoted = unquoted.substr(1, unquoted.size() - 2);
    auto owned = std::make_unique<cb_file_record>();
    cb_file_record *f = owned.get();
    st().records.push_back(std::move(owned));
    f->pool = cb_heap_init(0);
    // The includer has to be read before the new record becomes current.
    cb_file_record *includer = st().current_file;
    st().current_file = f;
    // Taken before the push, so the number equals the record's index in the files list, which
    // file_numbered relies on.
    f->number = static_cast<int>(st().files.size());
    st().files.push_back(f);
    f->depth = static_cast<int>(st().stack.size());
    st().stack.push_back(f);
    if (import_name) {
        f->import_name = import_name;
        f->has_import_name = true;
    }
    f->relative = unquoted.empty() || unquoted[0] != '/';
    std::string absolute;
    cb_set_prefix_trans_type(CB_TRANS_AUTOMOUNT);
    cb_make_absolute_path(unquoted.c_str(), 0, absolute);
    f->path = cb_string_unique(absolute.c_str());
    f->acc[CB_ACC_SRC_NAME] = (f->relative ? 1 : 0) + cb_signed_sum(f->path);
    f->symbols = std::make_unique<cb_hash>(512, hsh_string_equal, hsh_string_hash);
    f->language = st().language;
    f->source_type = st().root_source_type;
    const auto include_line = static_cast<std::uint32_t>(line);
    if (f->depth >= 2 && includer) {
        includer->includes.push_back({f->path, 0, include_line});
        f->back_refs.push_back(&includer->includes.back());
    }
    if (f->depth > 0) {
        cb_file_record *main_file = st().stack.front();
        main_file->includes.push_back({f->path, 0, f->depth == 1 ? include_line : 0});
        f->back_refs.push_back(&main_file->includes.back());
    }
    // These items go to the current file, so they can be entered only after the new record has
    // taken that place.
    if (cb_type *lang = f->language.language_unit; lang && !st().no_language_unit)
        cb_enter_focus_item(f->language.name, 0, -1, lang);
    if (add_units && source_type) {
        cb_enter_focus_item(f->path, 0, -1, source_type);
        const char *slash = std::strrchr(f->path, '/');
        if (slash && directory_type) {
            // The directory is the path up to its last slash, without it: "/src/a.c" gives "/src".
            std::string dir(f->path, static_cast<std::size_t>(slash - f->path));
            cb_enter_focus_item(cb_string_unique(dir.c_str()), 0, -1, directory_type);
        }
    }
}

// A file is only queued here; null writes the whole queue. Until then symbols can still be entered
// into a closed file by its number.
void cb_enter_close(cb_file_record *file)
{
    cb_memory_scope memory;
    if (file)
        st().close_queue.push_back(file);
    else
        close_queue_flush();
}

// An included file is queued when popped, and the queue is written when the outermost file goes. A
// cancelled file is not queued.
void cb_enter_pop_file()
{
    cb_memory_scope memory;
    if (st().stack.empty())
        return;
    cb_file_record *top = st().stack.back();
    if (!top->cancelled)
        cb_enter_close(top);
    // Popped before the flush, because close_queue_flush drops the records only when it finds the
    // stack empty.
    st().stack.pop_back();
    if (st().stack.empty())
        cb_enter_close(nullptr);
    st().current_file = st().stack.empty() ? nullptr : st().stack.back();
}

void cb_enter_cancel_file()
{
    if (!st().stack.empty())
        st().stack.back()->cancelled = true;
}

// Makes the top of the stack current and returns it without removing it;
// cb_enter_pop_file_delayed2 does the removal.
cb_file_record *cb_enter_pop_file_delayed()
{
    if (st().stack.empty())
        return nullptr;
    return st().current_file = st().stack.back();
}

// Neither queues the removed file nor flushes, even when the stack becomes empty. To have it
// written, the caller passes it to cb_enter_close and later closes with null.
cb_file_record *cb_enter_pop_file_delayed2()
{
    if (!st().stack.empty())
        st().stack.pop_back();
    return st().current_file = st().stack.empty() ? nullptr : st().stack.back();
}

void cb_enter_view_detail() {}

void cb_enter_line_id_block(const std::uint32_t *words, int count)
{
    cb_memory_scope memory;
    cb_file_record *f = st().current_file;
    if (!f || count <= 0)
        return;
    // The caller's words may not outlive the call: keep a copy in the file's pool.
    auto *copy = static_cast<std::uint32_t *>(cb_get_memory(sizeof(std::uint32_t) * static_cast<std::size_t>(count), f->pool.get()));
    std::memcpy(copy, words, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
    f->line_id_blocks.emplace_back(copy, count);
    // The sum leaves out bit 0x80000, which apply_inactive counts itself when it sets it.
    for (int i = 0; i < count; ++i)
        f->acc[CB_ACC_LINE_ID] += (copy[i] & 0x7ffff) + (copy[i] >> 20);
}

// Only notes the pair, so ranges may arrive before or after the line blocks they cover.
void cb_enter_inactive_lines(int first, int last)
{
    cb_memory_scope memory;
    if (cb_file_record *f = st().current_file) {
        f->inactive.push_back(first);
        f->inactive.push_back(last);
    }
}

void cb_enter_pound_line_seen2()
{
    cb_file_record *f = st().current_file;
    if (!f)
        return;
    // The message appears once for each file, at its first such line.
    if (!f->line_seen)
        cb_message(cb_ex_string(CB_POUND_LINE_SEEN), cb_program_name, "XrefBrowser");
    f->line_seen = true;
}

void cb_enter_case_was_folded()
{
    if (cb_file_record *f = st().current_file)
        f->case_folded = true;
}

std::uint32_t *cb_enter_symbol(const char *name, int line, int tag)
{
    cb_memory_scope memory;
    cb_file_record *f = st().current_file;
    return f ? enter_symbol(f, name, line, tag, nullptr, 0) : nullptr;
}

std::uint32_t *cb_enter_symbol_xref(const char *name, int line, int tag, const char *other_name, int other_tag)
{
    cb_memory_scope memory;
    cb_file_record *f = st().current_file;
    return f ? enter_symbol(f, name, line, tag, other_name, other_tag) : nullptr;
}

// Enters into any file not yet written, not just the current one. Otherwise it returns a shared
// scratch word, so the caller still gets a pointer it can write through.
std::uint32_t *cb_enter_symbol_in_file(const char *name, int line, int tag, int file_number)
{
    cb_memory_scope memory;
    if (cb_file_record *f = file_numbered(file_number))
        return enter_symbol(f, name, line, tag, nullptr, 0);
    warn_written_file();
    static std::uint32_t scratch;
    return &scratch;
}

void cb_enter_adjust_tag2(std::uint32_t *occurrence, int tag) { adjust(st().current_file, occurrence, tag); }

void cb_enter_adjust_tag(int file_number, std::uint32_t *occurrence, int tag)
{
    cb_file_record *f = file_numbered(file_number);
    if (!f) {
        warn_written_file();
        return;
    }
    adjust(f, occurrence, tag);
}

void cb_enter_prototype(const char *text, int line)
{
    cb_memory_scope memory;
    cb_file_record *f = st().current_file;
    if (!f)
        return;
    f->prototypes.push_back({line, cb_string_copy(text, f->pool.get())});
    f->acc[CB_ACC_PROTOTYPES] += static_cast<std::uint32_t>(line) + cb_unsigned_sum(text);
}

void cb_enter_focus_item(const char *name, int start, int end, cb_type *type)
{
    cb_enter_focus_item2(name, start, end, type, type->default_tag);
}

void cb_enter_focus_item2(const char *name, int start, int end, cb_type *type, int tag)
{
    cb_memory_scope memory;
    cb_file_record *f = st().current_file;
    // Tested before the sum is touched, so an item that no focus function receives leaves no trace
    // in it.
    if (!f || !type || !type->focus)
        return;
    f->acc[CB_ACC_FOCUS_UNIT] += static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(end) + cb_signed_sum(name);
    type->focus(container_of(f), cb_string_unique(name), start, end, type, tag);
}

void cb_enter_focus_item_start(const char *name, int start, cb_type *type)
{
    cb_enter_focus_item_start2(name, start, type, type->default_tag);
}

// Open units stack up per type, so units of one type may nest.
void cb_enter_focus_item_start2(const char *name, int start, cb_type *type, int tag)
{
    cb_memory_scope memory;
    if (!cb_flag || !st().current_file || !type)
        return;
    type->open_units.push_back({cb_string_unique(name), start, tag});
}

// Closes the latest open unit of the type. Starts of A at 1 and B at 3 with ends at 5 and 9 give B
// 3 to 5, then A 1 to 9. The item goes to the file current at the end, and an end without a start
// is ignored.
void cb_enter_focus_item_end(int end, cb_type *type)
{
    if (!cb_flag || !st().current_file || !type || type->open_units.empty())
        return;
    cb_open_unit u = type->open_units.back();
    type->open_units.pop_back();
    cb_enter_focus_item2(u.name, u.start, end, type, u.tag);
}

void cb_enter_graph_edge(const char *from, cb_type *from_type, const char *to, cb_type *to_type,
                         cb_type *edge_type, int line)
{
    cb_enter_graph_edge2(from, from_type, to, to_type, edge_type, 0, line);
}

// Both node types and the edge type need their functions; if one is missing, neither sum nor
// container changes. The two units are obtained first because the edge function takes them as its
// ends.
void cb_enter_graph_edge2(const char *from, cb_type *from_type, const char *to, cb_type *to_type,
                          cb_type *edge_type, int tag, int line)
{
    cb_memory_scope memory;
    cb_file_record *f = st().current_file;
    if (!f || !from_type || !from_type->node || !to_type || !to_type->node || !edge_type || !edge_type->edge)
        return;
    f->acc[CB_ACC_EDGES] += static_cast<std::uint32_t>(line) + cb_signed_sum(from) + cb_signed_sum(to);
    cb_focus_container *c = container_of(f);
    cb_unit *a = from_type->node(c, cb_string_unique(from), from_type);
    cb_unit *b = to_type->node(c, cb_string_unique(to), to_type);
    edge_type->edge(c, edge_type, tag, a, b, line);
}
