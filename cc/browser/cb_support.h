// The writer's runtime: pools, messages, word arrays, lazily split hash tables, interned
// strings, paths and bit vectors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Memory pool: blocks released together with the pool.
struct cb_pool;
std::unique_ptr<cb_pool, void (*)(cb_pool *)> cb_heap_init(std::size_t block_size);
using cb_pool_ptr = std::unique_ptr<cb_pool, void (*)(cb_pool *)>;
// SIZE rounded up to 8 from POOL (a process-wide pool for null).
void *cb_get_memory(std::size_t size, cb_pool *pool);
void *cb_get_memory_z(std::size_t size, cb_pool *pool);
const char *cb_string_copy(const char *text, cb_pool *pool);
// While one is alive, a request for memory that cannot be met is the fatal error "Request for
// N bytes of memory failed. Check your swap space allocation." (clean-up hooks run, status 1).
class cb_memory_scope {
public:
    cb_memory_scope();
    ~cb_memory_scope();
    cb_memory_scope(const cb_memory_scope &) = delete;
    cb_memory_scope &operator=(const cb_memory_scope &) = delete;

private:
    std::new_handler previous_;
};
// The size of the last request for memory the heap could not meet.
std::size_t cb_failed_request();

// Messages: each begins with the program name. cb_abort and cb_fatal do not return.
[[noreturn]] void cb_abort(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void cb_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
void cb_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
int cb_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// cb_message with TEXT as it stands.
int cb_notice(const char *text);
// Hooks run once before a fatal or internal error ends the program (the argument hook first).
void cb_cleanup_intern(void (*function)(void *), void *argument);
void cb_cleanup(void (*function)());
// A failed system call of the writer: a full disk, quota or file size limit is a fatal error,
// anything else an internal one.
[[noreturn]] void cb_io_failed(const char *format, ...) __attribute__((format(printf, 1, 2)));
// SIGSEGV and SIGBUS become internal errors (clean-up hooks run, core dumped).
void cb_initialize_signals();

// Answers the browsing tools' database queries make of the writer.
[[noreturn]] void qr_message_no_database();
int qr_starting_update();
int qr_ending_update();
int qr_state_file_locked();

// Growable array of 32-bit words; a pool's arrays go with the pool.
struct cb_array {
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    std::uint32_t *items = nullptr;
    cb_pool *pool = nullptr;
    std::vector<std::uint32_t> storage;
};
cb_array *array_create(int capacity);
cb_array *array_create(cb_pool *pool);
void array_append(cb_array *array, std::uint32_t word);
std::uint32_t array_fetch(const cb_array *array, int index);
void array_store(cb_array *array, int index, std::uint32_t word);
std::uint32_t array_pop(cb_array *array);
void array_reverse(cb_array *array);
using cb_compare = int (*)(std::uint32_t, std::uint32_t, void *);
void array_sort(cb_array *array, cb_compare compare, void *arg);
void array_reverse_sort(cb_array *array, cb_compare compare, void *arg);
void array_unique(cb_array *array, int (*equal)(std::uint32_t, std::uint32_t));
int array_int_compare(std::uint32_t x, std::uint32_t y, void *);

// The library's merge sort: the left item goes first only when compare(left, right) > 0,
// so the result is in decreasing order with equal items reversed; safe for any comparator.
template <class T, class Compare> void cb_merge_sort(std::vector<T> &items, Compare compare)
{
    if (items.size() < 2)
        return;
    std::vector<T> left(items.begin(), items.begin() + items.size() / 2);
    std::vector<T> right(items.begin() + items.size() / 2, items.end());
    cb_merge_sort(left, compare);
    cb_merge_sort(right, compare);
    std::size_t l = 0, r = 0, o = 0;
    while (l < left.size() && r < right.size())
        items[o++] = compare(left[l], right[r]) > 0 ? left[l++] : right[r++];
    while (l < left.size())
        items[o++] = left[l++];
    while (r < right.size())
        items[o++] = right[r++];
}

// Hash table with lazy splitting: growth doubles the buckets and entries move only when
// their bucket is next looked up. Iteration visits buckets in index order, chains from head.
class cb_hash {
public:
    using hash_fn = std::uint32_t (*)(const void *);
    using equal_fn = bool (*)(const void *, const void *);
    cb_hash(int size, equal_fn equal, hash_fn hash, void *default_value = nullptr);
    // Returns 0 after adding; the present value when KEY is there (nothing changes).
    void *insert(const void *key, void *value);
    void *lookup(const void *key);
    std::size_t bucket_count() const { return buckets_.size(); }
    std::size_t size() const { return count_; }
    template <class F> void iterate(F f) const
    {
        for (const Bucket &b : buckets_)
            for (const Entry *e = b.head; e; e = e->next)
                f(e->key, e->value);
    }

private:
    struct Entry {
        Entry *next;
        std::uint32_t hash;
        const void *key;
        void *value;
    };
    struct Bucket {
        Entry *head = nullptr;
        int level = 0;
        std::uint32_t count = 0;
    };
    Entry *find(const void *key, std::uint32_t h);
    void split(std::uint32_t h);
    equal_fn equal_;
    hash_fn hash_;
    void *default_;
    std::vector<Bucket> buckets_;
    std::deque<Entry> entries_;
    std::size_t count_ = 0, threshold_ = 0;
    std::uint32_t mask_ = 0;
    int level_ = 0;
};
std::uint32_t hsh_string_hash(const void *s);
bool hsh_string_equal(const void *a, const void *b);
std::uint32_t hsh_pointer_string_hash(const void *s);
bool hsh_pointer_equal(const void *a, const void *b);

// Interned copy: equal texts give the same pointer for the life of the process.
const char *cb_string_unique(const char *text);

// Paths.
const std::string &cb_get_cwd(bool fresh);
void cb_make_absolute_path(const char *path, int home, std::string &out);
// PATH relative to the current directory: "../" per level above the common part, "." for
// the directory itself.
void cb_make_relative_path(const char *path, std::string &out);
// Makes PATH (mode 0777 less the umask) where its symbolic links lead; failure is silent.
void cb_create_dir(const char *path);

// Sum of the signed characters of TEXT's first line.
std::uint32_t cb_line_hash_value(const char *text);
// Each "-"-separated part of LIST translated through the writer's catalogue, joined by "-".
std::string cb_gettext_list(const char *list);
// Prints "***BIT_VECTOR: " and members 0 to N - 1 of BITS as 1 and 0.
void bit_dump(const std::uint32_t *bits, int n);

// Shadow check: each write of a .bd is compared with the file "<.bd path>.dm", if any.
struct cb_shadow {
    std::string path;  // of the .bd
    long size = 0;
    std::FILE *stream = nullptr;
    bool ended = false;  // past the shadow's end: reported once, then no more checks
};
void cb_init_shadow(cb_shadow &shadow, const char *bd_path);
// Before writing N bytes of BUFFER at FD's position: every differing byte outside
// [skip_offset, skip_offset + skip_length) of the write is reported.
void cb_check_shadow(int fd, const void *buffer, std::size_t n, cb_shadow &shadow, long skip_offset,
                     long skip_length);
void cb_error_in_shadow(long file_position, long buffer_position, const char *text);
void cb_finalize_shadow(cb_shadow &shadow);

// Sums of characters taken as signed and as unsigned bytes.
std::uint32_t cb_signed_sum(const char *text);
std::uint32_t cb_unsigned_sum(const char *text);

// Bit-vector masks: member i is word i / 32 masked with BIT[i % 32], laid out so that the
// words, stored unconverted on this little-endian machine, read as big-endian words.
extern const std::uint32_t BIT[32];
