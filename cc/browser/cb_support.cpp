// The writer's runtime (see cb_support.h).
#include "cb_support.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "cb_cache.h"
#include "cb_enter.h"
#include "cb_text.h"

// Hands out pool memory, reports failures and ends the program on them, and supplies word arrays,
// a hash table, interned strings, path rewriting and a byte-by-byte check of writes. Failures meet
// in abort_with, which ends in abort, or fatal_with, which exits with status 1; both run the
// registered clean-up hooks and print through output. The hooks, the process-wide pool, the arrays
// made without a pool, the interned strings and the cached current directory are statics used
// without a lock. Array and string pointers given to callers rest on containers whose elements
// stay put as they grow.
struct cb_pool {
    std::size_t block_size;
    // The first block is current only once next is set: an oversized request made on an empty pool
    // puts its own block first while next is still null.
    std::vector<std::unique_ptr<char[]>> blocks;  // blocks[0] is current
    // The unused part of the current block is [next, end); both are null until the first ordinary
    // request.
    char *next = nullptr;
    char *end = nullptr;
    // A deque, because array_create returns the address of an element and adding at the end of a
    // deque does not move the others.
    std::deque<cb_array> arrays;
};

namespace {
void free_pool(cb_pool *pool) { delete pool; }

// Built on first use and destroyed with the other statics at exit, so memory taken with a null
// pool lasts for the rest of the run.
cb_pool *global_pool()
{
    static cb_pool_ptr pool = cb_heap_init(0);
    return pool.get();
}
}

cb_pool_ptr cb_heap_init(std::size_t block_size)
{
    cb_pool_ptr pool(new cb_pool, free_pool);
    // Zero asks for one page, or 8192 bytes when the system gives no page size.
    if (!block_size) {
        long page = sysconf(_SC_PAGESIZE);
        block_size = page > 0 ? static_cast<std::size_t>(page) : 8192;
    }
    pool->block_size = block_size;
    return pool;
}

void *cb_get_memory(std::size_t size, cb_pool *pool)
{
    if (!pool)
        pool = global_pool();
    // Rounding each size to a multiple of 8 keeps next aligned to 8 for the following request; 13
    // bytes take 16.
    size = (size + 7) & ~static_cast<std::size_t>(7);
    if (pool->next && size <= static_cast<std::size_t>(pool->end - pool->next)) {
        void *p = pool->next;
        pool->next += size;
        return p;
    }
    if (size > pool->block_size) {
        // A block of its own, second in the list: the current block stays current.
        auto pos = pool->blocks.empty() ? pool->blocks.end() : pool->blocks.begin() + 1;
        return pool->blocks.insert(pos, std::make_unique<char[]>(size))->get();
    }
    // What is left of the old current block is given up: with 100 bytes free, a request for 200
    // starts a new block and the 100 are not used again. Inserting at the front moves only the
    // owning pointers, so addresses already handed out stay valid.
    pool->blocks.insert(pool->blocks.begin(), std::make_unique<char[]>(pool->block_size));
    pool->next = pool->blocks.front().get() + size;
    pool->end = pool->blocks.front().get() + pool->block_size;
    return pool->blocks.front().get();
}

void *cb_get_memory_z(std::size_t size, cb_pool *pool)
{
    void *p = cb_get_memory(size, pool);
    // Clears the rounded size, the same number of bytes cb_get_memory set aside, so the padding is
    // zero too.
    std::memset(p, 0, (size + 7) & ~static_cast<std::size_t>(7));
    return p;
}

const char *cb_string_copy(const char *text, cb_pool *pool)
{
    std::size_t n = std::strlen(text);
    // Room for the text and its terminator, rounded up to 4: a length of 5 gives (5 + 4) & ~3 = 8.
    // The terminator comes from the zeroed memory, since only the n characters are copied.
    char *p = static_cast<char *>(cb_get_memory_z((n + 4) & ~static_cast<std::size_t>(3), pool));
    std::memcpy(p, text, n);
    return p;
}

// ---- messages

namespace {
void (*cleanup_function)(void *) = nullptr;
void *cleanup_argument = nullptr;
void (*cleanup_plain)() = nullptr;

void run_cleanup()
{
    if (auto f = cleanup_function) {
        // Cleared before the call, so that a hook which itself fails and comes back here is not
        // entered a second time; the plain hook below is treated alike.
        cleanup_function = nullptr;
        f(cleanup_argument);
    }
    if (auto f = cleanup_plain) {
        cleanup_plain = nullptr;
        f();
    }
}

// A message formatted into the writer's buffer (longer text is cut) after an optional lead;
// built without the heap, so that running out of memory can still be reported.
class message_text {
public:
    message_text(const char *lead, const char *format, std::va_list ap)
    {
        // The result is the full length of the lead, not the length stored, so the lead must be
        // shorter than text_ or the subtraction below would wrap. A message_lead has at most 399
        // characters and keeps to this.
        int n = std::snprintf(text_, sizeof text_, "%s", lead);
        // The body is cut at 999 characters, and the joined text once more at 1199.
        char body[1000];
        std::vsnprintf(body, sizeof body, format, ap);
        std::snprintf(text_ + n, sizeof text_ - static_cast<std::size_t>(n), "%s", body);
    }
    const char *c_str() const { return text_; }

private:
    char text_[1200];
};

// "PROGRAM: GRADE", with errno and its text after it when ERR is set.
struct message_lead {
    explicit message_lead(const char *grade, int err = 0)
    {
        // The cut at 150 characters keeps n well below the size of text, so the errno part can be
        // added at text + n.
        int n = std::snprintf(text, sizeof text, "%.150s: %s", cb_program_name, grade);
        // A number the system has no name for has no text either.
        if (err)
            std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "(errno=%d) %s: ", err,
                          strerrorname_np(err) ? std::strerror(err) : "");
    }
    char text[400];
};

// Saved-messages file, or standard error.
void output(const char *text)
{
    std::fflush(stderr);
    const char *save = std::getenv("SAVE_ERROR_MESSAGES");
    // Both variables must be set for saving: one switches it on and the other names the file. The
    // message then goes to the file as it stands and to stderr in a starred frame.
    if (std::getenv("MORVANE_XR_SAVE_ERROR_MESSAGES") && save) {
        // Opened for append at the first saved message and kept open for later ones; the flush
        // after each write gets the text out before the program ends.
        static std::FILE *saved = nullptr;
        if (!saved && !(saved = std::fopen(save, "a"))) {
            std::fprintf(stderr, "Could not open `%s' for append.\n", save);
            std::exit(2);
        }
        std::fputs(text, saved);
        std::fflush(saved);
        std::fprintf(stderr, "***\n*\n* %s.\n*\n**\n\n", text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
    std::fflush(stderr);
}
}

namespace {
// Called by operator new, which has already stored the size that failed, so cb_failed_request
// gives the size of this very request. With the handler cleared first, a further failure makes
// operator new throw std::bad_alloc instead of coming back here.
[[noreturn]] void out_of_memory()
{
    // A failure while reporting is not reported again.
    std::set_new_handler(nullptr);
    cb_fatal("Request for %zu bytes of memory failed. Check your swap space allocation.", cb_failed_request());
}
}

// Keeps the handler it replaces, so scopes can nest; they must end in reverse order for the right
// handler to come back.
cb_memory_scope::cb_memory_scope() : previous_(std::set_new_handler(out_of_memory)) {}

cb_memory_scope::~cb_memory_scope() { std::set_new_handler(previous_); }

void cb_cleanup_intern(void (*function)(void *), void *argument)
{
    // There is one slot for each kind of hook: a later registration replaces the earlier one, and
    // a null function removes it.
    cleanup_function = function;
    cleanup_argument = argument;
}

void cb_cleanup(void (*function)()) { cleanup_plain = function; }

namespace {
[[noreturn]] void abort_with(int err, const char *format, std::va_list ap)
{
    // Formatted before the hooks run, because the arguments may point to things a hook releases or
    // changes.
    message_text text(message_lead("Internal error: ", err).text, format, ap);
    run_cleanup();
    output(text.c_str());
    char cwd[1024];
    if (getcwd(cwd, sizeof cwd))
        std::fprintf(stderr, "Dumping core file at %s\n", cwd);
    else if (errno == ERANGE)
        std::fputs("core file pathname too long to print\n", stderr);
    else
        std::fputs("Unable to get core file pathname\n", stderr);
    std::abort();
}

[[noreturn]] void fatal_with(const char *format, std::va_list ap)
{
    // Unlike abort_with, this prints the message before the hooks run, so anything they print
    // comes after it.
    output(message_text(message_lead("Fatal error: ").text, format, ap).c_str());
    run_cleanup();
    std::exit(1);
}
}

void cb_abort(const char *format, ...)
{
    // Saved before anything else, since the calls that follow may change errno.
    int err = errno;
    std::va_list ap;
    va_start(ap, format);
    abort_with(err, format, ap);
}

void cb_fatal(const char *format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    fatal_with(format, ap);
}

void cb_io_failed(const char *format, ...)
{
    int err = errno;
    std::va_list ap;
    va_start(ap, format);
    // These three mean that there is no room for the output, so the run ends with status 1 and
    // without the errno text; any other error goes to abort_with with its number.
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        fatal_with(format, ap);
    abort_with(err, format, ap);
}

void cb_warning(const char *format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    message_text text(message_lead("Warning: ").text, format, ap);
    va_end(ap);
    output(text.c_str());
}

int cb_message(const char *format, ...)
{
    // Pending standard output goes first, so that the two streams keep their order on a shared
    // terminal. The message is written to stderr directly and so is not put in the saved-messages
    // file.
    std::fflush(stdout);
    std::va_list ap;
    va_start(ap, format);
    message_text text("", format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s: message: %s\n", cb_program_name, text.c_str());
    std::fflush(stderr);
    return 0;
}

// Passing the text as an argument keeps any percent sign in it from being read as a conversion.
int cb_notice(const char *text) { return cb_message("%s", text); }

namespace {
void signal_detected(int)
{
    // cb_abort reads errno, and zero keeps an unrelated error text out of the message.
    errno = 0;
    cb_abort("SIGSEGV or SIGBUS detected.\n"
             "Databases written on machines of different byte order must not be mixed.");
}
}

void cb_initialize_signals()
{
    for (int sig : {SIGSEGV, SIGBUS})
        if (std::signal(sig, signal_detected) == SIG_ERR)
            cb_abort("signal() failed.\n");
}

void qr_message_no_database() { cb_fatal("No %s database in this directory", "XrefBrowser"); }
int qr_starting_update() { return 0; }
int qr_ending_update() { return 0; }
int qr_state_file_locked() { return 0; }

// ---- shadow check

void cb_init_shadow(cb_shadow &shadow, const char *bd_path)
{
    // With a null path the shadow is left as it was; one that is freshly constructed has no
    // stream, so its checks do nothing.
    if (!bd_path) {
        std::fputs("bd_shadow: NULL file and directory\n", stderr);
        return;
    }
    shadow.path = bd_path;
    shadow.ended = false;
    // A missing .dm file is no error: the stream stays null and cb_check_shadow returns at once.
    shadow.stream = std::fopen((shadow.path + ".dm").c_str(), "rb");
    struct stat st {};
    shadow.size = shadow.stream && fstat(fileno(shadow.stream), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

void cb_error_in_shadow(long file_position, long buffer_position, const char *text)
{
    std::fprintf(stderr, "bd diff: %ld=file_position, %ld=buff_position %s", file_position, buffer_position, text);
}

void cb_check_shadow(int fd, const void *buffer, std::size_t n, cb_shadow &shadow, long skip_offset,
                     long skip_length)
{
    if (!shadow.stream || shadow.ended)
        return;
    // Asks for the position without moving it. The call has to come before the write, as
    // afterwards the position would be past the bytes to compare.
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        cb_io_failed("Could not fseek to %d.", 0);
    std::vector<unsigned char> old(n);
    // Stays 0 when the seek fails, which then counts as the end of the shadow at the first byte.
    std::size_t got = 0;
    if (std::fseek(shadow.stream, static_cast<long>(at), SEEK_SET) == 0)
        got = std::fread(old.data(), 1, n, shadow.stream);
    const auto *written = static_cast<const unsigned char *>(buffer);
    for (std::size_t i = 0; i < n; ++i) {
        long pos = static_cast<long>(i);
        // With a write of 8 bytes at 100 and a shadow of 106 bytes, got is 6: bytes 0 to 5 are
        // compared, then position 106 is reported and checking stops for good. The skipped range
        // does not apply to this test.
        if (i >= got) {
            cb_error_in_shadow(static_cast<long>(at) + pos, pos, "until end of file\n");
            shadow.ended = true;
            return;
        }
        if ((old[i] ^ written[i]) != 0 && (pos < skip_offset || pos >= skip_offset + skip_length))
            cb_error_in_shadow(static_cast<long>(at) + pos, pos, "\n");
    }
}

void cb_finalize_shadow(cb_shadow &shadow)
{
    if (shadow.stream)
        std::fclose(shadow.stream);
    // A null stream turns later checks into no-ops and makes a second call harmless.
    shadow.stream = nullptr;
}

// ---- arrays

namespace {
std::deque<cb_array> &heap_arrays()
{
    static std::deque<cb_array> a;
    return a;
}

// Brings the public fields in line with the vector. It must follow each change of size or
// capacity, because a reallocation leaves items pointing at released memory.
void sync(cb_array *a)
{
    a->count = static_cast<std::uint32_t>(a->storage.size());
    a->capacity = static_cast<std::uint32_t>(a->storage.capacity());
    a->items = a->storage.data();
}

void check_index(const cb_array *a, int index, std::uint32_t limit)
{
    // The sign is tested before the cast, which would turn a negative index into a large one. For
    // an empty array the message reads [0:-1].
    if (index < 0 || static_cast<std::uint32_t>(index) >= limit)
        cb_abort("Array package: Bounds error (%d not in [0:%d]).", index, static_cast<int>(a->count) - 1);
}

void sort_items(cb_array *a, cb_compare compare, void *arg)
{
    if (!compare)
        compare = array_int_compare;
    // The sort assigns into the existing elements, so items and count stay right without sync. By
    // the merge rule the order is decreasing: 3, 1, 2 becomes 3, 2, 1 under array_int_compare.
    cb_merge_sort(a->storage, [&](std::uint32_t x, std::uint32_t y) { return compare(x, y, arg); });
}
}

cb_array *array_create(int capacity)
{
    cb_array *a = &heap_arrays().emplace_back();
    // Zero and negative capacities reserve nothing; the first append then makes room.
    a->storage.reserve(capacity > 0 ? static_cast<std::size_t>(capacity) : 0);
    sync(a);
    return a;
}

cb_array *array_create(cb_pool *pool)
{
    // Without a pool the array joins the process-wide list; with one, its pointer is good only as
    // long as the pool lives.
    cb_array *a = pool ? &pool->arrays.emplace_back() : &heap_arrays().emplace_back();
    a->pool = pool;
    sync(a);
    return a;
}

void array_append(cb_array *a, std::uint32_t word)
{
    // Growth is set here and not left to the vector: an array without storage asks for 2 words, a
    // full one for twice its capacity.
    if (a->storage.size() == a->storage.capacity())
        a->storage.reserve(a->storage.empty() ? 2 : 2 * a->storage.capacity());
    a->storage.push_back(word);
    sync(a);
}

std::uint32_t array_fetch(const cb_array *a, int index)
{
    check_index(a, index, a->count);
    return a->items[index];
}

void array_store(cb_array *a, int index, std::uint32_t word)
{
    check_index(a, index, a->count);
    a->items[index] = word;
}

std::uint32_t array_pop(cb_array *a)
{
    // On an empty array the index is -1, so this aborts before back() is reached.
    check_index(a, static_cast<int>(a->count) - 1, a->count);
    std::uint32_t w = a->storage.back();
    a->storage.pop_back();
    sync(a);
    return w;
}

void array_reverse(cb_array *a)
{
    std::vector<std::uint32_t> r(a->storage.rbegin(), a->storage.rend());
    std::copy(r.begin(), r.end(), a->storage.begin());
}

void array_sort(cb_array *a, cb_compare compare, void *arg) { sort_items(a, compare, arg); }

void array_reverse_sort(cb_array *a, cb_compare compare, void *arg)
{
    // Reversing the decreasing result gives increasing order, and equal items, which the merge had
    // reversed, are back in the order they came in.
    sort_items(a, compare, arg);
    array_reverse(a);
}

void array_unique(cb_array *a, int (*equal)(std::uint32_t, std::uint32_t))
{
    std::vector<std::uint32_t> kept;
    // Each word is compared only with the last one kept, so duplicates must be adjacent: 5, 5, 7,
    // 5 becomes 5, 7, 5. Sort first to remove them all.
    for (std::uint32_t w : a->storage)
        if (kept.empty() || !equal(w, kept.back()))
            kept.push_back(w);
    a->storage.assign(kept.begin(), kept.end());
    sync(a);
}

int array_int_compare(std::uint32_t x, std::uint32_t y, void *)
{
    // Compared as signed numbers, so 0xFFFFFFFF is -1 and comes below 1; the two tests avoid the
    // overflow a subtraction could have.
    auto a = static_cast<std::int32_t>(x), b = static_cast<std::int32_t>(y);
    return (a > b) - (a < b);
}

// ---- hash tables

cb_hash::cb_hash(int size, equal_fn equal, hash_fn hash, void *default_value)
    : equal_(equal), hash_(hash), default_(default_value)
{
    // The bucket count is the smallest power of two not below size, so that a mask can pick the
    // bucket: 100 gives 128 buckets, level 7, mask 127 and a threshold of 89. A size of 1 or less
    // gives one bucket and threshold 0, so the first insertion already doubles the table.
    std::size_t n = 1;
    while (static_cast<int>(n) < size)
        n *= 2;
    buckets_.resize(n);
    while ((std::size_t{1} << level_) < n)
        ++level_;
    for (Bucket &b : buckets_)
        b.level = level_;
    mask_ = static_cast<std::uint32_t>(n - 1);
    threshold_ = n * 7 / 10;
}

// A bucket holds entries once it has been split into; a bucket added by growth holds none
// until then, and its entries lie in the nearest ancestor that does.
void cb_hash::split(std::uint32_t h)
{
    // A bucket in use at level L has an index below 1 << L and holds the hashes whose low L bits
    // equal it. Added buckets have level 0, so any index above 0 fails the test and the mask is
    // shortened by one bit. With 4 buckets at level 2 grown to 16, hash 13 tries buckets 13 and 5,
    // then stops at 1.
    std::uint32_t m = mask_;
    while ((h & m) >= (std::uint32_t{1} << buckets_[h & m].level) && m)
        m >>= 1;
    std::uint32_t holder = h & m;
    if (buckets_[holder].level == level_)
        return;
    // The entries are collected first, because both the bucket heads and the next links are
    // rewritten below.
    std::vector<Entry *> moving;
    for (Entry *e = buckets_[holder].head; e; e = e->next)
        moving.push_back(e);
    // The holder's whole subtree is at the table's level afterwards.
    std::uint32_t low = (std::uint32_t{1} << buckets_[holder].level) - 1;
    // Steps through the indices that share the holder's low bits: from bucket 1 at level 2 in a
    // table of 16 these are 1, 5, 9 and 13. All are reset together, so that none is left that
    // would lead a later search back to the emptied holder.
    for (std::uint32_t j = holder; j <= mask_; j += low + 1)
        buckets_[j] = Bucket{nullptr, level_, 0};
    for (Entry *e : moving) {
        Bucket &b = buckets_[e->hash & mask_];
        e->next = b.head;
        b.head = e;
        ++b.count;
    }
}

cb_hash::Entry *cb_hash::find(const void *key, std::uint32_t h)
{
    // The bucket must be split before its chain is read, as the entries may still lie in an
    // ancestor. Even a plain lookup can therefore move entries and change the order iterate sees.
    split(h);
    for (Entry *e = buckets_[h & mask_].head; e; e = e->next)
        if (e->hash == h && equal_(e->key, key))
            return e;
    return nullptr;
}

void *cb_hash::insert(const void *key, void *value)
{
    std::uint32_t h = hash_(key);
    // A null value stored earlier is returned as null here too, which the caller cannot tell from
    // a fresh addition. The key pointer is kept, not its text, so what it points to must outlive
    // the table.
    if (Entry *e = find(key, h))
        return e->value;
    if (count_ >= threshold_) {
        // 14/10 of the old bucket count is 7/10 of the new one: going from 128 to 256 buckets sets
        // it to 179.
        threshold_ = buckets_.size() * 14 / 10;
        buckets_.resize(buckets_.size() * 2);
        mask_ = mask_ * 2 + 1;
        ++level_;
        // find split for the old mask only. Added to a bucket not yet split into, the entry would
        // be lost when a later split resets that bucket.
        split(h);
    }
    Bucket &b = buckets_[h & mask_];
    // A deque keeps entries at fixed addresses, which the chains of raw pointers need.
    b.head = &entries_.emplace_back(Entry{b.head, h, key, value});
    ++b.count;
    ++count_;
    return nullptr;
}

void *cb_hash::lookup(const void *key)
{
    Entry *e = find(key, hash_(key));
    return e ? e->value : default_;
}

std::uint32_t hsh_string_hash(const void *key)
{
    const auto *s = static_cast<const signed char *>(key);
    // The weights are 1, 64 and 1024 for the first three characters and 1 for the rest: "abcd"
    // gives 97 + 6272 + 101376 + 100 = 107845. Characters are signed, so those above 127 subtract
    // modulo 2^32. The nested tests stop at the terminator, and an empty string gives 0.
    std::uint32_t h = static_cast<std::uint32_t>(s[0]);
    if (s[0] && s[1]) {
        h += 64u * static_cast<std::uint32_t>(s[1]);
        if (s[2]) {
            h += 1024u * static_cast<std::uint32_t>(s[2]);
            for (const signed char *p = s + 3; *p; ++p)
                h += static_cast<std::uint32_t>(*p);
        }
    }
    return h;
}

bool hsh_string_equal(const void *a, const void *b)
{
    return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

// Interned names compare by identity but hash by their text, so orders do not depend on
// where the strings happen to lie.
std::uint32_t hsh_pointer_string_hash(const void *s) { return hsh_string_hash(s); }
bool hsh_pointer_equal(const void *a, const void *b) { return a == b; }

// ---- strings and paths

const char *cb_string_unique(const char *text)
{
    static std::set<std::string> strings;
    // Set nodes do not move and nothing is erased, so the pointer stays valid as more strings
    // arrive. Null is taken as the empty string.
    return strings.insert(text ? text : "").first->c_str();
}

std::uint32_t cb_line_hash_value(const char *text)
{
    std::uint32_t sum = 0;
    for (const char *p = text; *p && *p != '\n'; ++p)
        sum += static_cast<std::uint32_t>(static_cast<signed char>(*p));
    return sum;
}

std::string cb_gettext_list(const char *list)
{
    std::string joined, part;
    auto translate = [&] {
        const char *text = part.c_str();
        // The search does not stop at a match, so the last matching row decides; a part without a
        // match is kept as it is.
        for (std::size_t i = 0; i < cb_writer_row_count; ++i)
            if (cb_writer_rows[i].text && part == cb_writer_rows[i].text)
                text = cb_ex_string(cb_writer_rows[i].number);
        joined += text;
        part.clear();
    };
    for (const char *p = list; *p; ++p) {
        if (*p == '-') {
            translate();
            joined += '-';
        } else {
            part += *p;
        }
    }
    // The last part has no dash after it and is translated here.
    translate();
    return joined;
}

void bit_dump(const std::uint32_t *bits, int n)
{
    std::fputs("***BIT_VECTOR: ", stdout);
    for (int i = 0; i < n; ++i)
        std::fputc(bits[i / 32] & BIT[i % 32] ? '1' : '0', stdout);
    std::fputc('\n', stdout);
}

// Newlines are summed too, unlike in cb_line_hash_value. A single byte 0xE9 gives 0xFFFFFFE9 here
// and 0xE9 in cb_unsigned_sum.
std::uint32_t cb_signed_sum(const char *text)
{
    std::uint32_t sum = 0;
    for (const char *p = text; *p; ++p)
        sum += static_cast<std::uint32_t>(static_cast<signed char>(*p));
    return sum;
}

std::uint32_t cb_unsigned_sum(const char *text)
{
    std::uint32_t sum = 0;
    for (const char *p = text; *p; ++p)
        sum += static_cast<unsigned char>(*p);
    return sum;
}

namespace {
void squeeze_slashes(std::string &path)
{
    // Each search starts again at the front, so runs collapse fully: "/a/././b//c" becomes
    // "/a/b/c". The "/./" pass goes first, since it can leave double slashes for the second. A
    // trailing "/." and any ".." stay.
    for (std::size_t p; (p = path.find("/./")) != std::string::npos;)
        path.erase(p, 2);
    for (std::size_t p; (p = path.find("//")) != std::string::npos;)
        path.erase(p, 1);
}
}

const std::string &cb_get_cwd(bool fresh)
{
    static std::string cwd;
    static cb_translation_kind translated_by = CB_TRANS_NONE;
    // The cached name depends on the kind of prefix translation in force, so a change of kind
    // renews it as well. The result refers to the static string; a caller that needs the name
    // beyond a later call must copy it.
    if (cwd.empty() || fresh || translated_by != cb_get_prefix_trans_type()) {
        translated_by = cb_get_prefix_trans_type();
        std::vector<char> buf(256);
        while (!getcwd(buf.data(), buf.size())) {
            // ERANGE means the buffer was too small and is doubled; any other error yields an
            // empty name. While the cached name is empty, each call asks the system again.
            if (errno != ERANGE) {
                buf.assign(1, '\0');
                break;
            }
            buf.resize(buf.size() * 2);
        }
        cwd = buf.data();
        std::string translated;
        if (cb_init_translate_prefix(cwd.c_str(), &translated))
            cwd = translated;
        else if (!cb_init_known() && cwd.compare(0, 9, "/tmp_mnt/") == 0)
            cwd.erase(0, 8);  // the automount prefix that applies before the init file is read
        squeeze_slashes(cwd);
    }
    return cwd;
}

void cb_make_absolute_path(const char *path, int, std::string &out)
{
    // Copied before out is written, so path may point into out itself.
    std::string rest = path;
    while (rest.compare(0, 2, "./") == 0)
        rest.erase(0, 2);
    if (rest == ".") {
        out = cb_get_cwd(false);
    } else if (!rest.empty() && rest[0] == '/') {
        out = rest;
    } else {
        out = cb_get_cwd(false);
        // Only leading ".." parts are resolved: from /home/u/src, "../../lib/x" gives /home/lib/x,
        // while "a/../b" keeps its "..". The test of the third character leaves names such as
        // "..x" alone. Climbing past the root leaves out empty, which becomes "/" below.
        while (rest.compare(0, 2, "..") == 0 && (rest.size() == 2 || rest[2] == '/')) {
            std::size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
            rest.erase(0, rest.size() == 2 ? 2 : 3);
        }
        if (!rest.empty())
            out += "/" + rest;
        if (out.empty())
            out = "/";
    }
    squeeze_slashes(out);
}

void cb_make_relative_path(const char *path, std::string &out)
{
    // Refreshed first, so that the cached name used by cb_make_absolute_path on the next call is
    // this same directory.
    std::string cwd = cb_get_cwd(true);
    std::string target;
    cb_make_absolute_path(path, 0, target);
    auto components = [](const std::string &p) {
        std::vector<std::string> parts;
        for (std::size_t at = 0; at < p.size();) {
            std::size_t slash = p.find('/', at);
            if (slash == std::string::npos)
                slash = p.size();
            if (slash > at)
                parts.push_back(p.substr(at, slash - at));
            at = slash + 1;
        }
        return parts;
    };
    // Whole names are compared, so /a/b and /a/bc have only /a in common. From /a/b/c, the target
    // /a/d/e.c gives "../../d/e.c", and /a gives "../../" with its last slash then removed.
    std::vector<std::string> here = components(cwd), there = components(target);
    std::size_t common = 0;
    while (common < here.size() && common < there.size() && here[common] == there[common])
        ++common;
    out.clear();
    for (std::size_t i = common; i < here.size(); ++i)
        out += "../";
    for (std::size_t i = common; i < there.size(); ++i)
        out += there[i] + (i + 1 < there.size() ? "/" : "");
    if (out.empty())
        out = ".";
    else if (out.back() == '/')
        out.pop_back();
}

void cb_create_dir(const char *path)
{
    std::string p = path;
    // As many links as the system itself follows; a loop of links ends there.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // Stops at the first path that is missing or no link. The links are followed by hand
        // because mkdir fails on a link whose target does not exist yet.
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        char text[1024];
        ssize_t n = readlink(p.c_str(), text, sizeof text);
        // readlink adds no terminator and cuts silently, so a result that fills the buffer counts
        // as a failure. This ends the program, while a failing mkdir below is ignored.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof text)
            cb_io_failed("readlink(%s) failed.", p.c_str());
        std::string link(text, static_cast<std::size_t>(n));
        std::size_t slash = p.rfind('/');
        // A relative target is taken from the directory the link is in: out/db leading to ../store
        // becomes out/../store.
        if (slash == std::string::npos || link.empty() || link[0] == '/')
            p = link;
        else
            p = p.substr(0, slash + 1) + link;
    }
    mkdir(p.c_str(), 0777);
}

// Member 9, for example, is 0x00020000, stored as the bytes 00 00 02 00; read as a big-endian word
// that is 0x200, or 1 << 9.
const std::uint32_t BIT[32] = {
    0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000, 0x20000000, 0x40000000, 0x80000000,
    0x00010000, 0x00020000, 0x00040000, 0x00080000, 0x00100000, 0x00200000, 0x00400000, 0x00800000,
    0x00000100, 0x00000200, 0x00000400, 0x00000800, 0x00001000, 0x00002000, 0x00004000, 0x00008000,
    0x00000001, 0x00000002, 0x00000004, 0x00000008, 0x00000010, 0x00000020, 0x00000040, 0x00000080,
};
