/*
 * Implements a chained hash table over untyped pointers, with string tables, a directory listing
 * and a cache of directory descriptors built on it. The derived tables supply hashing, comparison
 * and deletion of keys and values, while Wsk_hash keeps the chains and doubles them as they fill.
 * Keys and values are released by remove, replace and delete_hash, but the base destructor frees
 * only the entries, so the owner of the contents must call delete_hash before it. The string
 * helpers at the end use malloc and free, and the tables' copies and deletions depend on that
 * pairing.
 */
#include "wsk_hash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "libutil_cat.h"

void wsk_hashbucket_delete_heap() { Wsk_hashbucket::delete_heap(); }

namespace {
// Hashes may be negative, and the unsigned cast makes the mask pick a valid bucket: -3 with mask 7
// gives 5. The mask must be a power of two less one.
unsigned bucket_index(int hash, int mask) { return static_cast<unsigned>(hash) & static_cast<unsigned>(mask); }
}

// Rounds the bucket count up to a power of two but takes the threshold from the hint: a hint of 10
// gives 16 buckets, mask 15 and threshold 8.
Wsk_hash::Wsk_hash(void *default_value, int size_hint) : default_(default_value)
{
    int n = 1;
    while (n < size_hint)
        n *= 2;
    nbuckets_ = n;
    mask_ = n - 1;
    threshold_ = size_hint * 8 / 10;
    if (threshold_ < 1)
        threshold_ = 1;  // a zero threshold would double the table on every insertion
    buckets_.assign(static_cast<std::size_t>(n), nullptr);
}

// Leaves keys and values alone, because the derived class that knows how to delete them is already
// destroyed at this point.
Wsk_hash::~Wsk_hash() { free_entries(false); }

// Returns the link that points to the entry, not the entry, so that remove can unhook it without
// searching for its predecessor. The stored hash is compared first to spare most key comparisons.
Wsk_hashbucket **Wsk_hash::find(const void *key, int hash) const
{
    auto *link = const_cast<Wsk_hashbucket **>(&buckets_[bucket_index(hash, mask_)]);
    for (; *link; link = &(*link)->next)
        if ((*link)->hash == hash && keys_equal((*link)->key, key))
            return link;
    return nullptr;
}

// A stored value equal to the default looks the same as a missing key; contains tells them apart.
void *Wsk_hash::lookup(const void *key) const
{
    Wsk_hashbucket **link = find(key, key_hash(key));
    return link ? (*link)->value : default_;
}

bool Wsk_hash::contains(const void *key) const { return find(key, key_hash(key)) != nullptr; }

// Puts the entry at the head of its chain without looking for a duplicate, so callers must have
// searched first. The count before the addition is tested: with threshold 8 the tenth entry causes
// the doubling.
void Wsk_hash::add(int hash, void *key, void *value)
{
    Wsk_hashbucket *&chain = buckets_[bucket_index(hash, mask_)];
    chain = new Wsk_hashbucket(hash, key, value, chain);
    if (count_++ > threshold_)
        grow();
}

// Returns 1 and stores nothing when the key is present; KEY and VALUE then still belong to the
// caller.
int Wsk_hash::insert(void *key, void *value)
{
    int hash = key_hash(key);
    if (find(key, hash))
        return 1;
    add(hash, key, value);
    return 0;
}

// Returns 1 when an entry was updated. That entry keeps its old key, so KEY is taken over only
// when 0 is returned.
int Wsk_hash::replace(void *key, void *value)
{
    int hash = key_hash(key);
    if (Wsk_hashbucket **link = find(key, hash)) {
        Wsk_hashbucket *entry = *link;
        // Storing the same pointer again must not delete it.
        if (entry->value && entry->value != value)
            value_delete(entry->value);
        entry->value = value;
        return 1;
    }
    add(hash, key, value);
    return 0;
}

int Wsk_hash::remove(const void *key)
{
    Wsk_hashbucket **link = find(key, key_hash(key));
    if (!link)
        return 0;
    Wsk_hashbucket *entry = *link;
    *link = entry->next;
    --count_;
    // Frees the table's own key, so a KEY argument that points to it is dangling after this call.
    if (entry->key)
        key_delete(entry->key);
    if (entry->value)
        value_delete(entry->value);
    delete entry;
    return 1;
}

// Moves the existing entries into twice as many buckets using their stored hashes, so no key is
// hashed again and no entry is reallocated.
void Wsk_hash::grow()
{
    int n = nbuckets_ * 2;
    std::vector<Wsk_hashbucket *> fresh(static_cast<std::size_t>(n), nullptr);
    for (Wsk_hashbucket *chain : buckets_) {
        while (chain) {
            Wsk_hashbucket *entry = chain;
            chain = entry->next;
            Wsk_hashbucket *&to = fresh[bucket_index(entry->hash, n - 1)];
            entry->next = to;
            to = entry;
        }
    }
    buckets_.swap(fresh);
    nbuckets_ = n;
    mask_ = n - 1;
    threshold_ *= 2;
}

// Returns the sum of FN's results. The next entry is fetched before the call, so FN may remove the
// entry it was given, but it must not add any: a doubling would rearrange the chains during the
// walk.
int Wsk_hash::iterate(iter_fn fn, void *user)
{
    int sum = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        for (Wsk_hashbucket *entry = buckets_[i], *nx; entry; entry = nx) {
            nx = entry->next;
            sum += fn(entry->key, entry->value, user);
        }
    }
    return sum;
}

// Each chain head is a reference and ends up null, so a second call, such as the destructor's
// after delete_hash, finds nothing left to free.
void Wsk_hash::free_entries(bool destroy_contents)
{
    for (Wsk_hashbucket *&chain : buckets_) {
        while (chain) {
            Wsk_hashbucket *entry = chain;
            chain = entry->next;
            if (destroy_contents) {
                if (entry->key)
                    key_delete(entry->key);
                if (entry->value)
                    value_delete(entry->value);
            }
            delete entry;
        }
    }
    count_ = 0;
}

void Wsk_hash::delete_hash()
{
    free_entries(true);
}

// String tables.

int Wsk_str_int_hash::keys_equal(const void *a, const void *b) const
{
    return wsk_str_compare(static_cast<const char *>(a), static_cast<const char *>(b));
}

int Wsk_str_int_hash::key_hash(const void *key) const { return wsk_str_hash(static_cast<const char *>(key)); }

void Wsk_str_int_hash::key_delete(void *key) const { wsk_str_delete(static_cast<char *>(key)); }

void Wsk_str_int_hash::value_delete(void *) const {}

// The key is copied only for a new entry; for a present one replace just searches with it, which
// is why the const_cast does no harm.
void Wsk_str_int_hash::set(const char *key, int value)
{
    if (Wsk_hash::contains(key))
        Wsk_hash::replace(const_cast<char *>(key), wsk_int_value(value));
    else
        Wsk_hash::insert(wsk_strdup(key), wsk_int_value(value));
}

int Wsk_str_str_hash::keys_equal(const void *a, const void *b) const
{
    return wsk_str_compare(static_cast<const char *>(a), static_cast<const char *>(b));
}

int Wsk_str_str_hash::key_hash(const void *key) const { return wsk_str_hash(static_cast<const char *>(key)); }

void Wsk_str_str_hash::key_delete(void *key) const { wsk_str_delete(static_cast<char *>(key)); }

void Wsk_str_str_hash::value_delete(void *value) const { wsk_str_delete(static_cast<char *>(value)); }

void Wsk_str_str_hash::set(const char *key, const char *value)
{
    // VALUE is copied before replace frees the old text, so it may point to the text stored now.
    if (Wsk_hash::contains(key))
        Wsk_hash::replace(const_cast<char *>(key), wsk_strdup(value));
    else
        Wsk_hash::insert(wsk_strdup(key), wsk_strdup(value));
}

// Directory tables.

Wsk_rddir_timing_hooks wsk_rddir_timing_hooks;

// Reads the directory once and keeps the names that begin with "s.", "p." or "x.", each with value
// 1. A directory that cannot be opened gives an empty table and no error. The names are copied
// because readdir may reuse its buffer.
Wsk_dir_hash::Wsk_dir_hash(const char *dir_path) : path_(wsk_strdup(dir_path))
{
    if (wsk_rddir_timing_hooks.start)
        wsk_rddir_timing_hooks.start();
    if (path_)
        dir_ = opendir(path_);
    if (dir_) {
        while (const dirent *d = readdir(dir_)) {
            const char *name = d->d_name;
            if ((name[0] == 's' || name[0] == 'p' || name[0] == 'x') && name[1] == '.')
                Wsk_str_int_hash::insert(wsk_strdup(name), 1);
        }
    }
    if (wsk_rddir_timing_hooks.stop)
        wsk_rddir_timing_hooks.stop();
}

Wsk_dir_hash::~Wsk_dir_hash()
{
    wsk_str_delete(path_);
    if (dir_)
        closedir(dir_);
    // Must be called here, since the base destructor would leave the copied names allocated.
    delete_hash();
}

// The capacity is at least 1, because with 0 trim would close the descriptor that get_dir_fd is
// about to hand out.
Wsk_dirfd_cache::Wsk_dirfd_cache(int capacity) : Wsk_str_int_hash(-1), capacity_(capacity > 0 ? capacity : 1) {}

Wsk_dirfd_cache::~Wsk_dirfd_cache()
{
    // The list holds the table's keys: drop its elements only.
    for (Wsk_listelem *e = order_.first(), *nx; e != order_.end(); e = nx) {
        nx = e->next;
        order_.delete_elem_wrapper(e);
    }
    Wsk_hash::iterate(
        [](void *, void *value, void *) {
            int fd = wsk_value_int(value);
            if (fd >= 0)
                close(fd);
            return 0;
        },
        nullptr);
    delete_hash();
}

// The descriptor stays owned by the cache, so the caller must not close it, and a later call may
// close it through trim. A directory that does not exist is no error: *fd is then -2, and that
// answer is cached too. Other failures give -1 and are not cached, so the next call tries again.
Wsk_errp Wsk_dirfd_cache::get_dir_fd(const char *path, int *fd)
{
    char *key = const_cast<char *>(path);
    if (Wsk_hash::contains(key)) {
        *fd = lookup(path);
        return nullptr;
    }
    int value = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (value < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            *fd = -1;
            return wsk_make_err(WSK_E_OPEN_READ, errno, libutil_text(UTIL_DIRFD_OPEN_FAILED), path);
        }
        value = -2;
    }
    key = wsk_strdup(path);
    // The list and the table share this one copy of the key; the table is the one that frees it.
    order_.add_new_data(key);
    insert(key, value);
    trim();
    *fd = value;
    return nullptr;
}

// Drops entries from the front of the list. A hit in get_dir_fd does not move its entry, so use
// does not protect it from removal.
void Wsk_dirfd_cache::trim()
{
    while (order_.count() > capacity_) {
        Wsk_listelem *oldest = order_.first();
        const char *key = Wsk_strlist::text(oldest);
        // Read before remove, after which neither the entry nor the key text exists.
        int value = lookup(key);
        remove(key);  // frees the key, which is also the list datum
        order_.delete_elem_wrapper(oldest);
        if (value != -2)
            close(value);
    }
}

// String helpers.

int wsk_str_hash(const char *s)
{
    int sum = 0;
    if (s)
        for (; *s; ++s)
            sum += static_cast<signed char>(*s);
    return sum;
}

// Returns 1 for equal, the reverse of strcmp. Null equals only null, not "".
int wsk_str_compare(const char *a, const char *b)
{
    if (a == b)
        return 1;
    return a && b && std::strcmp(a, b) == 0;
}

void wsk_str_delete(char *s)
{
    if (s)
        std::free(s);
}

// Behaves like operator new when memory runs out: it calls the installed new-handler and tries
// again, and throws bad_alloc when there is none. Null gives null.
char *wsk_strdup(const char *s)
{
    if (!s)
        return nullptr;
    std::size_t n = std::strlen(s) + 1;
    void *p;
    while (!(p = std::malloc(n))) {
        std::new_handler h = std::get_new_handler();
        if (!h)
            throw std::bad_alloc();
        h();
    }
    return static_cast<char *>(std::memcpy(p, s, n));
}

// ARRAY must end with a null pointer, and both it and its strings must come from malloc.
void wsk_char_array_free(char **array)
{
    if (!array)
        return;
    for (char **p = array; *p; ++p)
        std::free(*p);
    std::free(array);
}
