// Chained hash tables with a power-of-two bucket count that doubles as the table fills,
// a default value for absent keys, and virtual key and value operations. The table owns
// the keys and values it holds; a key or value that insert refuses stays the caller's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <vector>

#include "wsk_err.h"
#include "wsk_heap.h"
#include "wsk_list.h"

class Wsk_hashbucket : public Wsk_pooled<Wsk_hashbucket, 500> {
public:
    Wsk_hashbucket(int hash_value, void *k, void *v, Wsk_hashbucket *nx)
        : hash(hash_value), key(k), value(v), next(nx) {}

    int hash;  // the full key_hash of key
    void *key;
    void *value;
    Wsk_hashbucket *next;
};

// Destroys the chain-entry heap; entries still in use are abandoned.
void wsk_hashbucket_delete_heap();

class Wsk_hash {
public:
    using iter_fn = int (*)(void *key, void *value, void *user);

    Wsk_hash(void *default_value, int size_hint);
    Wsk_hash(const Wsk_hash &) = delete;
    Wsk_hash &operator=(const Wsk_hash &) = delete;
    // Derived destructors call delete_hash(); entries left here are freed without their
    // keys and values.
    virtual ~Wsk_hash();

    virtual int keys_equal(const void *a, const void *b) const = 0;
    virtual int key_hash(const void *key) const = 0;
    virtual void key_delete(void *key) const = 0;      // never given null
    virtual void value_delete(void *value) const = 0;  // never given null

    void *lookup(const void *key) const;  // the value, or the default value
    bool contains(const void *key) const;
    // 0 after entering KEY and VALUE; 1 when KEY is present (nothing changes).
    int insert(void *key, void *value);
    // 0 after entering them; 1 when KEY was present: the old value is destroyed and VALUE
    // stored under the old key (KEY stays the caller's).
    int replace(void *key, void *value);
    // 1 after destroying the entry's key and value; 0 when absent.
    int remove(const void *key);
    // Calls FN on every entry; the sum of its results. FN may remove the entry it is given.
    int iterate(iter_fn fn, void *user);
    // Destroys every key, value and entry; the table is then empty (and still usable).
    void delete_hash();

    int item_count() const { return count_; }
    int growth_threshold() const { return threshold_; }
    int index_mask() const { return mask_; }
    int bucket_count() const { return nbuckets_; }
    void *default_value() const { return default_; }

private:
    Wsk_hashbucket **find(const void *key, int hash) const;
    void add(int hash, void *key, void *value);
    void grow();
    void free_entries(bool destroy_contents);

    std::vector<Wsk_hashbucket *> buckets_;
    int count_ = 0;
    int threshold_;
    int mask_;
    int nbuckets_;
    void *default_;
};

// Integers stored as table values.
inline void *wsk_int_value(int v) { return reinterpret_cast<void *>(static_cast<std::intptr_t>(v)); }
inline int wsk_value_int(const void *v) { return static_cast<int>(reinterpret_cast<std::intptr_t>(v)); }

// Heap-string keys (malloc'd, see wsk_strdup) to integers.
class Wsk_str_int_hash : public Wsk_hash {
public:
    Wsk_str_int_hash() : Wsk_hash(nullptr, 50) {}
    explicit Wsk_str_int_hash(int default_value) : Wsk_hash(wsk_int_value(default_value), 50) {}
    ~Wsk_str_int_hash() override { delete_hash(); }

    int keys_equal(const void *a, const void *b) const override;
    int key_hash(const void *key) const override;
    void key_delete(void *key) const override;
    void value_delete(void *value) const override;

    int lookup(const char *key) const { return wsk_value_int(Wsk_hash::lookup(key)); }
    int insert(char *key, int value) { return Wsk_hash::insert(key, wsk_int_value(value)); }
    int replace(char *key, int value) { return Wsk_hash::replace(key, wsk_int_value(value)); }
    int remove(const char *key) { return Wsk_hash::remove(key); }
    // Enters a copy of KEY with VALUE, or stores VALUE under the present key.
    void set(const char *key, int value);
};

// Heap-string keys to heap-string values; both freed by the table.
class Wsk_str_str_hash : public Wsk_hash {
public:
    Wsk_str_str_hash() : Wsk_hash(nullptr, 50) {}
    ~Wsk_str_str_hash() override { delete_hash(); }

    int keys_equal(const void *a, const void *b) const override;
    int key_hash(const void *key) const override;
    void key_delete(void *key) const override;
    void value_delete(void *value) const override;

    const char *lookup(const char *key) const { return static_cast<const char *>(Wsk_hash::lookup(key)); }
    int insert(char *key, char *value) { return Wsk_hash::insert(key, value); }
    int replace(char *key, char *value) { return Wsk_hash::replace(key, value); }
    int remove(const char *key) { return Wsk_hash::remove(key); }
    // Enters copies of KEY and VALUE, or replaces the present value with a copy of VALUE.
    void set(const char *key, const char *value);
};

// Called around the directory read of every Wsk_dir_hash when set (the directory-reading
// stopwatch fills them in).
struct Wsk_rddir_timing_hooks {
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
};
extern Wsk_rddir_timing_hooks wsk_rddir_timing_hooks;

// The names of one directory that begin with "s.", "p." or "x." (the SCCS files a
// transaction asks for, and the copy a killed SCCS command may have left of a missing
// s-file), each with the value 1.
// A directory that cannot be opened gives an empty table.
class Wsk_dir_hash : public Wsk_str_int_hash {
public:
    explicit Wsk_dir_hash(const char *dir_path);
    ~Wsk_dir_hash() override;

    const char *path() const { return path_; }

private:
    char *path_;
    DIR *dir_ = nullptr;  // the stream it read, or null
};

// Open descriptors of directories by path, at most CAPACITY of them: entering one more
// closes the oldest. A directory that does not exist is remembered as -2.
class Wsk_dirfd_cache : public Wsk_str_int_hash {
public:
    explicit Wsk_dirfd_cache(int capacity);
    ~Wsk_dirfd_cache() override;

    // *FD gets the descriptor of PATH (opened read-only on first use), or -2 when PATH or
    // one of its directories does not exist. Any other open failure is error 1001 and *FD -1.
    Wsk_errp get_dir_fd(const char *path, int *fd);

    int capacity() const { return capacity_; }

private:
    void trim();

    Wsk_strlist order_;  // the table's own key strings, oldest first
    int capacity_;
};

// String helpers; heap strings are malloc'd.
int wsk_str_hash(const char *s);                       // sum of the chars as signed 8-bit values
int wsk_str_compare(const char *a, const char *b);     // 1 when same pointer or equal texts
void wsk_str_delete(char *s);                          // frees a non-null string
char *wsk_strdup(const char *s);                       // copy; null for null
void wsk_char_array_free(char **array);                // frees every string, then the array
