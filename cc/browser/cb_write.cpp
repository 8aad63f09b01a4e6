// The .bd writer: content hash, layout of the sections, and the write under a temporary name.
#include "cb_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "cb_cache.h"
#include "cb_text.h"
#include "wsk_file.h"

namespace {
// Turns a file record into a .bd image and stores it in a cache directory under a name made from
// its content hash, so a known name saves the write. cb_write_cb_file sorts the include
// references, hashes, looks the name up and on a miss has place_in_cache try the export entries.
// During build the language's section writer calls the focus and edge functions, which reach the
// image through the pointer image. Their order matters: init, add and sort fix the intervals, the
// focus sections use them and record unit offsets, and the edges refer to those offsets.
int write_callback = 1;
int root_check = 0;
std::uint16_t temp_counter = 1;

// These numbers go into the file's directory, so existing ones must keep their values. They do not
// give the order in the file, which build decides.
enum section_id {
    SEC_HEADER = 1, SEC_SRC_NAME, SEC_REFD_FILES, SEC_SYMTAB, SEC_SEMTAB, SEC_LINE_ID, SEC_RELEASE,
    SEC_FOCUS_NAMES, SEC_LINE_RANGE_MAP, SEC_FOCUS_UNIT, SEC_EDGES, SEC_PROTOTYPES
};
constexpr std::size_t header_size = 464;
constexpr std::size_t directory_offset = 68;
// An entry is three 32-bit words, so the directory ends exactly where the header does: 68 + 33 *
// 12 = 464.
constexpr std::size_t directory_entries = 33;

// The file image being built, with its section directory.
struct bd_image {
    std::vector<std::uint8_t> bytes;
    struct entry { std::uint32_t id, start, length; };
    std::vector<entry> directory;
    std::size_t section_start = 0;
    std::uint32_t intervals = 0;
    // First lines of the line intervals; once sorted, interval i runs from boundaries[i] up to but
    // not including boundaries[i + 1].
    std::vector<std::uint32_t> boundaries;
    // Offset of a name already in the image, compared by content. The keys are the callers'
    // pointers, so the strings must live as long as the image.
    std::map<const char *, std::uint32_t, bool (*)(const char *, const char *)> names{
        [](const char *a, const char *b) { return std::strcmp(a, b) < 0; }};
    bool focus_names_open = false;

    std::uint32_t offset() const { return static_cast<std::uint32_t>(bytes.size()); }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    // High byte first on any machine. Only the low 16 bits are kept: 0x12345 is written as 23 45.
    void u16(std::uint32_t v) { u8(static_cast<std::uint8_t>(v >> 8)); u8(static_cast<std::uint8_t>(v)); }
    void u32(std::uint32_t v) { u16(v >> 16); u16(v & 0xffff); }
    void text(const char *s) { bytes.insert(bytes.end(), s, s + std::strlen(s) + 1); }
    // Fills with zeros. Resizing also cuts, so END should not lie before the end of the content.
    void pad_to(std::size_t end) { bytes.resize(end, 0); }
    void pad4() { pad_to((bytes.size() + 3) & ~std::size_t{3}); }
    void begin(std::uint32_t id)
    {
        section_start = bytes.size();
        directory.push_back({id, offset(), 0});
    }
    // Measures from the start of the last entry, so it may be called again after more bytes to
    // lengthen that section, but not once another has begun.
    void end() { directory.back().length = offset() - directory.back().start; }
};
bd_image *image = nullptr;  // of the file being written

// The sign of the wrapping difference.
int wrap_sign(std::uint32_t a, std::uint32_t b)
{
    // Differences are judged across the wrap: 1 against 0xFFFFFFFF gives 2, so 1 counts as the
    // larger.
    auto d = static_cast<std::int32_t>(a - b);
    return (d > 0) - (d < 0);
}

const char *base_name(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Only the base name takes part, as in the hash and in the written section. Two paths in different
// directories are therefore duplicates when hash, base name and line agree.
int compare_refs(const cb_include_ref &a, const cb_include_ref &b)
{
    if (int h = wrap_sign(a.hash, b.hash))
        return h;
    if (int n = std::strcmp(base_name(a.path), base_name(b.path)))
        return n;
    return wrap_sign(a.line, b.line);
}

// Sorted ascending, exact duplicates once.
std::vector<cb_include_ref> sorted_refs(const cb_file_record *f)
{
    std::vector<cb_include_ref> refs(f->includes.begin(), f->includes.end());
    cb_merge_sort(refs, compare_refs);
    std::reverse(refs.begin(), refs.end());
    std::vector<cb_include_ref> unique;
    // After sorting, duplicates are neighbours, so comparing with the last reference kept is
    // enough.
    for (const auto &r : refs)
        if (unique.empty() || compare_refs(unique.back(), r) != 0)
            unique.push_back(r);
    return unique;
}

// The table is indexed by the CB_ACC_ number and must follow the order of that enumeration.
int accumulator_text(int acc)
{
    static const int numbers[CB_ACC_COUNT] = {CB_HEADER,  CB_SRC_NAME, CB_REFD_FILES, CB_SYMTAB,
                                              CB_SEMTAB,  CB_LINE_ID,  CB_LINE_RANGE_MAP,
                                              CB_FOCUS_UNIT, CB_EDGES, CB_PROTOTYPES};
    return numbers[acc];
}

// Fills the referenced-files and header accumulators itself; the others must be complete before
// the call. The parts are added with wraparound, so the order of the references does not affect
// the result. The line range map's accumulator is printed for debugging but not added.
std::uint32_t content_hash(cb_file_record *f, int source_type, const std::vector<cb_include_ref> &refs)
{
    f->acc[CB_ACC_REFD_FILES] = 0;
    for (const auto &r : refs)
        f->acc[CB_ACC_REFD_FILES] += r.hash + cb_signed_sum(base_name(r.path));
    const cb_language *lang = &f->language;
    f->acc[CB_ACC_HEADER] = static_cast<std::uint32_t>(source_type + lang->major + lang->minor + f->line_seen +
                                                       f->case_folded) +
                            0x3C636243u + cb_signed_sum(lang->name);
    std::uint32_t hash = 0;
    for (int a : {CB_ACC_HEADER, CB_ACC_SRC_NAME, CB_ACC_SYMTAB, CB_ACC_SEMTAB, CB_ACC_LINE_ID, CB_ACC_PROTOTYPES,
                  CB_ACC_FOCUS_UNIT, CB_ACC_EDGES})
        hash += f->acc[a];
    // For source type 3 the referenced files normally stay out of the sum, so a new hash of a
    // nested include does not change this file's name. The variable, even when empty, or the
    // language orrel_f77 brings them in.
    bool refd_counts = source_type != 3 || std::getenv("Okapi_hash_refd") || std::strcmp(lang->name, "orrel_f77") == 0;
    if (refd_counts)
        hash += f->acc[CB_ACC_REFD_FILES];
    if (std::getenv("MORVANE_XR_HASH_VALUE_DEBUG") || std::getenv("ORREL_SOURCE_BROWSER_HASH_VALUE_DEBUG")) {
        // The catalogue text is itself the format, so a translation must keep the same conversions
        // in the same order.
        std::fprintf(stderr, cb_ex_string(CB_HASH_DEBUG_FILE), f->path);
        for (int a = 0; a < CB_ACC_COUNT; ++a)
            std::fprintf(stderr, cb_ex_string(CB_HASH_DEBUG_LINE), cb_ex_string(accumulator_text(a)), f->acc[a]);
    }
    return hash;
}

// MASK is the alignment less one, and ADD covers the fixed bytes and the rounding up. For a source
// path of 5 characters (5 + 7) & ~3 = 12, for one of 4 it is 8.
std::uint32_t record_length(std::size_t content, std::size_t add, std::size_t mask)
{
    return static_cast<std::uint32_t>((content + add) & ~mask);
}

// The space is taken first so that later offsets count from the start of the file; the contents
// must wait until the directory and the interval count are known.
void reserve_header(bd_image &b)
{
    b.bytes.assign(header_size, 0);
    b.directory.push_back({SEC_HEADER, 0, header_size});
}

void fill_header(bd_image &b, const cb_file_record *f, int source_type)
{
    // A second image serves as scratch space, so the header can use the same byte-order writers
    // and padding before it is copied over the reserved bytes.
    bd_image w;
    w.u32(0x3C63623E);
    w.u16(5);
    w.u16(0);
    w.u16(static_cast<std::uint32_t>(f->language.major));
    w.u16(static_cast<std::uint32_t>(f->language.minor));
    std::size_t name_at = w.bytes.size();
    w.pad_to(name_at + 32);
    // At most 31 characters go into the 32 zeroed bytes, which leaves a terminator even after a
    // long name.
    std::strncpy(reinterpret_cast<char *>(&w.bytes[name_at]), f->language.name, 31);
    w.u32(static_cast<std::uint32_t>(source_type));
    w.u16(f->line_seen);
    w.u16(f->case_folded);
    w.u16(static_cast<std::uint32_t>(b.directory.size()));
    w.u16(b.intervals);
    // Written in the machine's own byte order, unlike the other header fields: 32 00 on a
    // little-endian machine, 00 32 on a big-endian one. The bit words of the focus records use
    // that same order.
    const std::uint16_t probe = 0x0032;
    w.bytes.insert(w.bytes.end(), reinterpret_cast<const std::uint8_t *>(&probe),
                   reinterpret_cast<const std::uint8_t *>(&probe) + 2);
    w.pad_to(directory_offset);
    // Focus and edge sections can occur several times, so the ids do not bound the count. A 34th
    // entry would be cut off by the padding to the header's size.
    if (b.directory.size() > directory_entries)
        cb_abort("%zu sections do not fit the directory.", b.directory.size());
    for (const auto &e : b.directory) {
        w.u32(e.id);
        w.u32(e.start);
        w.u32(e.length);
    }
    w.pad_to(header_size);
    std::copy(w.bytes.begin(), w.bytes.end(), b.bytes.begin());
}

void write_src_name(bd_image &b, const cb_file_record *f)
{
    b.begin(SEC_SRC_NAME);
    b.u16(f->relative);
    std::size_t start = b.section_start;
    b.text(f->path);
    b.pad_to(start + record_length(std::strlen(f->path), 7, 3));
    b.end();
}

void write_refd_files(bd_image &b, const std::vector<cb_include_ref> &refs)
{
    if (refs.empty())
        return;
    b.begin(SEC_REFD_FILES);
    for (const auto &r : refs) {
        if (!r.path)
            cb_abort("%s", cb_ex_string(CB_NO_SOURCE_NAME));
        std::size_t start = b.bytes.size();
        const char *base = base_name(r.path);
        b.u32(r.hash);
        b.u32(r.line);
        b.text(base);
        b.pad_to(start + record_length(std::strlen(base), 15, 3));
    }
    b.end();
}

// Must agree with what write_symbols puts out, since the offsets are computed from it beforehand.
// For the name "abc" without related symbols it gives 14 & ~3 = 12, with two related symbols 23 &
// ~3 = 20.
std::uint32_t symtab_length(const cb_symbol &s)
{
    std::size_t k = s.related.size();
    return record_length(std::strlen(s.name) + 4 * k + (k > 0 ? 1 : 0), 11, 3);
}

void write_symbols(bd_image &b, cb_file_record *f)
{
    std::vector<cb_symbol *> order;
    f->symbols->iterate([&](const void *, void *v) { order.push_back(static_cast<cb_symbol *>(v)); });
    if (order.empty())
        return;
    // Offsets are assigned in a pass of their own because a symbol may refer to one written later.
    // Nothing may be written between here and the start of the section, or they would be wrong.
    std::uint32_t at = b.offset();
    for (cb_symbol *s : order) {
        s->symtab_offset = at;
        at += symtab_length(*s);
    }
    // The occurrence section follows the symbols directly, so its first offset is where they end.
    std::uint32_t semtab = at;
    b.begin(SEC_SYMTAB);
    for (cb_symbol *s : order) {
        std::size_t start = b.bytes.size();
        b.u32(semtab);
        // Has to equal what is written for the symbol below, four bytes per occurrence and four
        // for the closing word; otherwise the offsets of the following symbols drift.
        semtab += s->occurrence_bytes;
        b.u16(static_cast<std::uint32_t>(s->related.size()));
        // Two filler bytes after the 16-bit count put the related offsets on a multiple of four.
        if (!s->related.empty())
            b.u16(0);
        for (cb_symbol *r : s->related)
            b.u32(r->symtab_offset);
        // The focus records reuse this offset instead of storing the name again; for a repeated
        // name the first offset stays.
        b.names.emplace(s->name, b.offset());
        b.text(s->name);
        b.pad_to(start + symtab_length(*s));
    }
    b.end();
    b.begin(SEC_SEMTAB);
    for (cb_symbol *s : order) {
        // The occurrences are pointers, so the words go out with the values they hold at this
        // moment.
        for (std::uint32_t *w : s->occurrences)
            b.u32(*w);
        b.u32(0xC4000000u);
    }
    b.end();
}

void write_line_ids(bd_image &b, const cb_file_record *f)
{
    if (f->line_id_blocks.empty())
        return;
    b.begin(SEC_LINE_ID);
    for (const auto &[words, count] : f->line_id_blocks)
        for (int i = 0; i < count; ++i)
            b.u32(words[i]);
    b.end();
}

// At least 1, so that the line range map has an entry even when the record has no line ids.
std::uint32_t line_count(const cb_file_record *f)
{
    std::uint32_t n = 0;
    for (const auto &block : f->line_id_blocks)
        n += static_cast<std::uint32_t>(block.second);
    return n ? n : 1;
}

void write_release(bd_image &b)
{
    std::string text = "@(#)RELEASE VERSION Forgebay 5.0 Dev [5.0]";
    utsname u{};
    // The machine's details are in the file but not in the hash, so files of equal name from two
    // hosts can differ in these bytes.
    if (uname(&u) == 0)
        text += std::string(" ") + u.machine + " " + u.release + " " + u.version;
    else
        text += " Unknown ?.? ";
    b.begin(SEC_RELEASE);
    b.text(text.c_str());
    b.pad4();
    b.end();
}

void write_prototypes(bd_image &b, const cb_file_record *f)
{
    if (f->prototypes.empty())
        return;
    b.begin(SEC_PROTOTYPES);
    for (const auto &p : f->prototypes) {
        std::size_t start = b.bytes.size();
        b.u32(static_cast<std::uint32_t>(p.line));
        b.text(p.text);
        // Record lengths are multiples of eight: a text of 3 characters gives (3 + 15) & ~7 = 16.
        b.pad_to(start + record_length(std::strlen(p.text), 15, 7));
    }
    b.end();
}

// The file's image as the sections lay it out.
bd_image build(cb_file_record *f, int source_type, const std::vector<cb_include_ref> &refs)
{
    bd_image b;
    reserve_header(b);
    write_src_name(b, f);
    write_refd_files(b, refs);
    write_symbols(b, f);
    write_line_ids(b, f);
    // The section writer's callbacks take no image argument, so they find it here. It must come
    // after write_symbols, whose names they look up, and be cleared before the local image goes
    // away.
    image = &b;
    if (f->container && f->language.section_writer)
        f->language.section_writer(f, f->container.get());
    image = nullptr;
    write_release(b);
    write_prototypes(b, f);
    // Last, since it writes the finished directory and the interval count set during the section
    // writer's run.
    fill_header(b, f, source_type);
    return b;
}

// ---- placing the file

struct temp_file {
    std::string path;
    int fd = -1;
};
// For the cleanup handler. It points at a local of place_file and so must be null again before
// that returns.
temp_file *open_temp = nullptr;

void remove_temp(void *)
{
    if (open_temp && !open_temp->path.empty())
        unlink(open_temp->path.c_str());
}

std::string host_name()
{
    // The host is part of the temporary's name, which keeps machines sharing a cache apart when
    // their process ids agree.
    static std::string host = [] {
        utsname u{};
        return uname(&u) == 0 ? std::string(u.nodename) : std::string("localhost");
    }();
    return host;
}

std::string path_of(const char *dir, const char *sub, const std::string &name)
{
    return std::string(dir) + "/" + cb_kelvo_cache + "/" + sub + "/" + name;
}

// The cache of DIR and its subdirectory SUB, the latter where its links lead.
void make_subdir(const char *dir, const char *sub)
{
    kelvo_create_dir(dir, 1, nullptr);
    cb_create_dir((std::string(dir) + "/" + cb_kelvo_cache + "/" + sub).c_str());
}

// A new temporary in DIR/cache/SUB, never an existing file.
bool create_temp(temp_file &t, const char *dir, const char *sub)
{
    // The first round assumes that the directory exists; after an error other than a taken name it
    // is created and the second round tries again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (;;) {
            char counter[64];
            // The counter advances with each try and wraps from 65535 to 0. A name met again is
            // harmless, as O_EXCL refuses an existing file and the loop takes the next number.
            std::snprintf(counter, sizeof counter, ".%x.%x.IP", static_cast<unsigned>(getpid()), temp_counter++);
            t.path = path_of(dir, sub, host_name() + counter);
            t.fd = open(t.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (t.fd >= 0)
                return true;
            if (errno != EEXIST)
                break;
        }
        make_subdir(dir, sub);
    }
    t.path.clear();
    return false;
}

// The output buffer's size: the image goes out in writes of this many bytes.
constexpr std::size_t output_buffer = 8192;

// Writes the image, each buffer's worth checked against SHADOW first when one is given.
void write_all(const temp_file &t, const std::vector<std::uint8_t> &bytes, cb_shadow *shadow)
{
    for (std::size_t done = 0; done < bytes.size();) {
        std::size_t n = std::min(output_buffer, bytes.size() - done);
        if (shadow)
            cb_check_shadow(t.fd, bytes.data() + done, n, *shadow, 0, 0);
        for (std::size_t put = 0; put < n;) {
            // A write that returns 0 sets no errno, so an older value would otherwise be left
            // standing when the failure is reported.
            errno = 0;
            ssize_t w = write(t.fd, bytes.data() + done + put, n - put);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                cb_io_failed("fwrite failed.");
            // A write may take only part of the buffer; the rest goes out in the next round.
            put += static_cast<std::size_t>(w);
        }
        done += n;
    }
    // Some file systems report a failed write only on close, so its result counts too.
    if (close(t.fd) != 0)
        cb_io_failed("Could not fclose.");
}
}

// Returns the previous setting so that the caller can restore it.
int cb_do_callback(int value)
{
    int old = write_callback;
    write_callback = value;
    return old;
}

int cb_check_root_file(int value)
{
    int old = root_check;
    root_check = value;
    return old;
}

std::string cb_hash2string(std::uint32_t hash)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-";
    std::string s;
    // Six digits of six bits, highest first, cover 36 bits; the first therefore holds just the top
    // two and is 0 to 3. Example: 65 = 1 * 64 + 1 gives "000011".
    for (int k = 0; k < 6; ++k)
        s += alphabet[(hash >> (6 * (5 - k))) & 63];
    return s;
}

namespace {
// Writes the image of F as NAME into the cache of ENTRY's directory, subdirectory KIND, through
// a temporary; false when the cache cannot be written.
bool place_file(cb_file_record *f, int source_type, const std::vector<cb_include_ref> &refs,
                cb_export_entry &entry, int kind, const std::string &name)
{
    const char *dir = entry.dir->name;
    const char *sub = cb_get_sub_dir_string(kind);
    temp_file t;
    // Nothing has been written yet, so the caller can still go on to another export entry.
    if (!create_temp(t, dir, sub))
        return false;
    // Set before the handler is registered and before any byte is written, so an exit midway can
    // remove the partial file.
    open_temp = &t;
    cb_cleanup_intern(remove_temp, nullptr);
    if (kind == 3 && !entry.new_root_made) {
        entry.new_root_made = true;
        mkdir((std::string(dir) + "/" + cb_kelvo_cache + "/" + cb_get_sub_dir_string(1)).c_str(), 0775);
    }
    cb_directory_mark({entry.dir, kind});
    std::string final_path = path_of(dir, sub, name);
    cb_shadow shadow;
    if (shadow_track)
        cb_init_shadow(shadow, final_path.c_str());
    write_all(t, build(f, source_type, refs).bytes, shadow_track ? &shadow : nullptr);
    cb_finalize_shadow(shadow);
    auto moved = [&] { return !wsk_rename_over(t.path.c_str(), final_path.c_str(), "rename %s %s"); };
    bool placed = moved();
    if (!placed) {
        make_subdir(dir, sub);
        placed = moved();
    }
    cb_cleanup_intern(nullptr, nullptr);
    open_temp = nullptr;
    // The finder scans a directory's files once, so a name added afterwards has to be entered by
    // hand.
    if (placed)
        cb_directory_enter_file(name, entry.dir, kind);
    else
        unlink(t.path.c_str());
    return true;
}

// Writes F into the first export entry that takes its path and can be written.
void place_in_cache(cb_file_record *f, int source_type, const std::vector<cb_include_ref> &refs, cb_init &init,
                    std::uint32_t hash, const std::string &name)
{
    // An included file without an import name goes to kind 3, anything else to kind 1.
    int kind = f->depth != 0 && !f->has_import_name ? 3 : 1;
    const char *import_name = f->has_import_name ? f->import_name.c_str() : nullptr;
    bool matched = false;
    for (cb_export_entry &entry : init.exports) {
        // Compares leading characters only, so the prefix "/" takes any absolute path. The order
        // of the entries decides between several that match.
        if (std::strncmp(f->path, entry.prefix.c_str(), entry.prefix.size()) != 0)
            continue;
        matched = true;
        cb_note_export_used(init, entry);
        cb_db_file *db = cb_file_create(f->path, import_name, hash, entry.dir, kind);
        db->source_type = source_type;
        if (place_file(f, source_type, refs, entry, kind, name))
            return;
        // The warning comes once per entry, however many files fail there; the loop then tries the
        // next one.
        if (!entry.write_failure_reported) {
            entry.write_failure_reported = true;
            cb_warning(cb_ex_string(CB_CANNOT_WRITE_DIRECTORY), entry.dir->name);
        }
    }
    // Fatal only when no prefix took the path. A match whose directory could not be written has
    // already been warned about.
    if (!matched)
        cb_fatal(cb_ex_string(CB_NO_PLACE_TO_WRITE), name.c_str());
}
}

void cb_write_cb_file(cb_file_record *f)
{
    // An included file is type 3 whatever its record says, which also affects the hash.
    int source_type = f->depth != 0 ? 3 : f->source_type;
    std::vector<cb_include_ref> refs = sorted_refs(f);
    std::uint32_t hash = content_hash(f, source_type, refs);
    std::string name = std::string(base_name(f->path)) + "." + cb_hash2string(hash) + ".bd";
    // Named whenever the name is known, also when an identical file is there already.
    if (f->depth == 0 && write_callback)
        cb_callback_write_stab(name.c_str());
    cb_directory *cwd = cb_directory_cwd();
    cb_init_read(cwd);
    cb_init &init = *cwd->init;
    bool old_imports = std::getenv("Okapi_old_imports") != nullptr;
    // The name contains the hash, so a file already there stands for the same content and only the
    // database entry and the marker are needed.
    if (const cb_found_file *found = cb_directory_find_file(&init, name, true, true, true, old_imports)) {
        cb_file_create(f->path, f->has_import_name ? f->import_name.c_str() : nullptr, hash,
                       init.exports.back().dir, 3);
        cb_directory_mark(*found);
    } else {
        place_in_cache(f, source_type, refs, init, hash, name);
    }
    // Includers hash and store this value, so an included file must be written before the file
    // that includes it.
    for (cb_include_ref *r : f->back_refs)
        r->hash = hash;
    // Last, because nothing allocated in the pool may be used afterwards, here or by the caller.
    f->pool.reset();
}

// ---- focus units and edges

void cb_write_focus_vector_init(cb_file_record *)
{
    // Starts with a single interval for all lines, so there is at least one even without units.
    image->boundaries = {1, 0x7FFFFFFF};
}

void cb_write_focus_vector_add(cb_file_record *, cb_hash *units)
{
    if (!units)
        return;
    bd_image &b = *image;
    std::vector<const char *> missing;
    units->iterate([&](const void *, void *v) {
        auto *u = static_cast<cb_unit *>(v);
        for (const cb_range &r : u->ranges) {
            // A range opens an interval at its start and another just after its end: 5 to 9 yields
            // boundaries 1, 5, 10 and 0x7FFFFFFF, three intervals. A start of 0 and an end of -1
            // are open and add none.
            if (r.start != 0)
                b.boundaries.push_back(static_cast<std::uint32_t>(r.start));
            if (r.end != -1)
                b.boundaries.push_back(static_cast<std::uint32_t>(r.end) + 1);
        }
        // The map is not updated until the loop below, so names repeated within this call are
        // caught by searching the list.
        if (!b.names.count(u->name) && std::find_if(missing.begin(), missing.end(), [&](const char *m) {
                                            return std::strcmp(m, u->name) == 0;
                                        }) == missing.end())
            missing.push_back(u->name);
    });
    if (missing.empty())
        return;
    // Repeated calls extend one section, so no other section may begin between them.
    if (!b.focus_names_open) {
        b.focus_names_open = true;
        b.begin(SEC_FOCUS_NAMES);
    }
    for (const char *n : missing) {
        b.names.emplace(n, b.offset());
        b.text(n);
    }
    b.end();
}

void cb_write_focus_vector_sort(cb_file_record *f)
{
    bd_image &b = *image;
    std::sort(b.boundaries.begin(), b.boundaries.end());
    // A repeated boundary would make an empty interval and shift the numbers of those after it.
    b.boundaries.erase(std::unique(b.boundaries.begin(), b.boundaries.end()), b.boundaries.end());
    if (b.focus_names_open) {
        b.pad4();
        b.end();
    }
    b.intervals = static_cast<std::uint32_t>(b.boundaries.size() - 1);
    // With one interval the map would hold nothing but zeros, so it is left out.
    if (b.intervals < 2)
        return;
    b.begin(SEC_LINE_RANGE_MAP);
    std::uint32_t lines = line_count(f), interval = 0;
    for (std::uint32_t line = 1; line <= lines; ++line) {
        while (interval + 1 < b.intervals && line >= b.boundaries[interval + 1])
            ++interval;
        b.u16(interval);
    }
    // An odd number of 16-bit entries gets a filler to keep the next section on a multiple of
    // four.
    if (lines % 2)
        b.u16(0);
    b.end();
}

void cb_write_focus_section(cb_file_record *, const char *type_name, cb_hash *units)
{
    if (!units || !units->size())
        return;
    bd_image &b = *image;
    b.begin(SEC_FOCUS_UNIT);
    b.text(type_name);
    b.pad4();
    std::size_t words = (b.intervals + 31) / 32;
    units->iterate([&](const void *, void *v) {
        auto *u = static_cast<cb_unit *>(v);
        std::vector<std::uint32_t> bits(words, 0);
        // Testing an interval's first line is enough, as ranges start and end at boundaries. This
        // holds only for units that went through cb_write_focus_vector_add before the sort.
        for (std::uint32_t i = 0; i < b.intervals; ++i)
            for (const cb_range &r : u->ranges)
                if (static_cast<std::uint32_t>(r.start) <= b.boundaries[i] &&
                    (r.end == -1 || b.boundaries[i] <= static_cast<std::uint32_t>(r.end)))
                    bits[i / 32] |= BIT[i % 32];
        // Edges refer to a unit by this offset, so the units of both ends must be written before
        // them.
        u->first_record = b.offset();
        auto record = [&](std::uint32_t start, std::uint32_t end) {
            b.u32(start);
            // The end takes the top 18 bits, the tag the next 12, and the low two stay zero: end 9
            // and tag 5 give 0x24014. An end of -1 becomes 0x3ffff.
            b.u32(((end & 0x3ffff) << 14) | ((static_cast<std::uint32_t>(u->tag) & 0xfff) << 2));
            b.u32(b.names.at(u->name));
            for (std::uint32_t w : bits)
                b.bytes.insert(b.bytes.end(), reinterpret_cast<const std::uint8_t *>(&w),
                               reinterpret_cast<const std::uint8_t *>(&w) + 4);
        };
        // A unit without ranges still gets one record, so that its offset points at something.
        if (u->ranges.empty())
            record(0, 0);
        for (auto r = u->ranges.rbegin(); r != u->ranges.rend(); ++r)
            record(static_cast<std::uint32_t>(r->start), static_cast<std::uint32_t>(r->end));
    });
    b.end();
}

// The interval count stays, because fill_header needs it later.
void cb_write_focus_vector_cleanup(cb_file_record *) { image->boundaries.clear(); }

void cb_write_edge_section(cb_file_record *, const char *type_name, const std::vector<cb_edge> &edges)
{
    if (edges.empty())
        return;
    bd_image &b = *image;
    b.begin(SEC_EDGES);
    std::size_t start = b.bytes.size();
    b.text(type_name);
    // The type name has a fixed field of 16 bytes, so the edge records start at the same distance
    // in each edge section.
    b.pad_to(start + 16);
    for (auto e = edges.rbegin(); e != edges.rend(); ++e) {
        b.u32(e->from->first_record);
        b.u32(e->to->first_record);
        b.u32(static_cast<std::uint32_t>(e->line));
        // A tag of 0 means none was given, and the edge type's default is written.
        b.u32(static_cast<std::uint32_t>(e->tag ? e->tag : e->type->default_tag));
    }
    b.end();
}
