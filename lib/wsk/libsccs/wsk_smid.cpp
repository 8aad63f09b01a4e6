/*
 * Turns a delta into four 32-bit words and compares, hashes, prints and reads back those words.
 * Text assembly and hashing are separate steps: wsk_smid_of feeds the output of wsk_smid_text to
 * snefru, so every byte of that text is part of the identity. Equality and the table hash look at
 * the words alone, never at object addresses. One file-wide stopwatch is shared state, and it is
 * handed out only to the thread that created it.
 */
#include "wsk_smid.h"

#include <cinttypes>
#include <cstring>
#include <memory>
#include <thread>

#include "libsccs_cat.h"
#include "snefru.h"
#include "wsk_delta.h"
#include "wsk_timing.h"

namespace {
// Times the SmIDs of the thread that made it; those of other threads go untimed.
std::unique_ptr<Wsk_timing> smid_timer;
std::thread::id smid_timer_thread;

Wsk_timing *smid_timing()
{
    // Null before wsk_smid_init_timing has run, and null on a thread other than the recorded one,
    // so the stopwatch is not updated from several threads at once.
    return smid_timer && std::this_thread::get_id() == smid_timer_thread ? smid_timer.get() : nullptr;
}
}  // namespace

void wsk_smid_init_timing()
{
    smid_timer = std::make_unique<Wsk_timing>("    To compute SmIDs:");
    smid_timer_thread = std::this_thread::get_id();
}

void wsk_smid_print_timing() { wsk_timing_print(smid_timer.get()); }

void wsk_smid_delete_heap() { Wsk_smid::delete_heap(); }

void wsk_smidinfo_delete_heap() { Wsk_smidinfo::delete_heap(); }

// Only the pointer is kept, so the string must outlive the record. Comparison is by content:
// adding "a", "b", "a", "b" to one side leaves "a" as first name and a list holding just "b".
void Wsk_smidinfo::add_name(int side, const char *name)
{
    if (!first_name[side]) {
        first_name[side] = name;
        return;
    }
    if (std::strcmp(first_name[side], name) == 0)
        return;
    if (!more_names[side])
        more_names[side] = std::make_unique<std::vector<const char *>>();
    for (const char *n : *more_names[side])
        if (std::strcmp(n, name) == 0)
            return;
    more_names[side]->push_back(name);
}

Wsk_smidinfo *Wsk_smidinfo::copy() const
{
    auto *c = new Wsk_smidinfo;
    for (int i = 0; i < 2; ++i) {
        c->first_name[i] = first_name[i];
        c->word[i] = word[i];
        // The list has a single owner, so it is cloned; a side without further names stays null,
        // as add_name expects.
        if (more_names[i])
            c->more_names[i] = std::make_unique<std::vector<const char *>>(*more_names[i]);
    }
    for (int i = 0; i < 3; ++i)
        c->flag[i] = flag[i];
    return c;
}

int Wsk_smid_hash_base::keys_equal(const void *a, const void *b) const
{
    return wsk_smid_equal(static_cast<const Wsk_smid *>(a), static_cast<const Wsk_smid *>(b));
}

// Equal words give equal sums, so this agrees with keys_equal, as a hash table requires.
int Wsk_smid_hash_base::key_hash(const void *key) const
{
    return static_cast<int>(wsk_smid_hash(static_cast<const Wsk_smid *>(key)));
}

void Wsk_smid::print() const
{
    std::printf("%s %lx %lx %lx %lx\n", libsccs_text(SCCS_SMID_LABEL), static_cast<unsigned long>(words[0]),
                static_cast<unsigned long>(words[1]), static_cast<unsigned long>(words[2]),
                static_cast<unsigned long>(words[3]));
}

Wsk_errp Wsk_smid::print(FILE *stream, const char *filename) const
{
    return fprintf_N_check(stream, filename, "%lx %lx %lx %lx",
                           static_cast<unsigned long>(words[0]), static_cast<unsigned long>(words[1]),
                           static_cast<unsigned long>(words[2]), static_cast<unsigned long>(words[3]));
}

void Wsk_smid::print(char *buf) const
{
    std::sprintf(buf, "%lx %lx %lx %lx", static_cast<unsigned long>(words[0]),
                 static_cast<unsigned long>(words[1]), static_cast<unsigned long>(words[2]),
                 static_cast<unsigned long>(words[3]));
}

std::string Wsk_smid::text() const
{
    // Each word prints as at most 8 hex digits, so 4 * 8 digits, 3 spaces and the terminator need
    // 36 bytes.
    char buf[40];
    print(buf);
    return buf;
}

namespace {
// Scanning with %lx needs unsigned long targets, which can be wider than the stored words; the
// narrowing keeps the low 32 bits.
void store(std::uint32_t *words, const unsigned long w[4])
{
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<std::uint32_t>(w[i]);
}
}

bool Wsk_smid::scan(FILE *stream)
{
    unsigned long w[4];
    // The words are read into locals first, so a short or malformed input leaves the object
    // unchanged.
    if (std::fscanf(stream, "%lx %lx %lx %lx", &w[0], &w[1], &w[2], &w[3]) != 4)
        return false;
    store(words, w);
    return true;
}

bool Wsk_smid::scan(const char *text)
{
    unsigned long w[4];
    if (std::sscanf(text, "%lx %lx %lx %lx", &w[0], &w[1], &w[2], &w[3]) != 4)
        return false;
    store(words, w);
    return true;
}

bool Wsk_smid::compare(const Wsk_smid &o) const
{
    return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] &&
           words[3] == o.words[3];
}

// Changing a separator or the order here changes the SmID of every delta, and stored SmIDs would
// no longer match.
std::string wsk_smid_text(const Wsk_delta &d)
{
    std::string text;
    text.reserve(d.stats.size() + d.datetime.size() + d.user.size() + 64);
    text += d.stats;
    text += '\n';
    text += d.datetime;
    text += '\n';
    text += d.user;
    text += '\n';
    for (const auto &c : d.comments) {
        text += c;
        text += '\n';
    }
    return text;
}

Wsk_smid wsk_smid_of(const Wsk_delta &delta)
{
    Wsk_timed timed(smid_timing());
    Wsk_smid smid;
    snefru(wsk_smid_text(delta).c_str(), smid.words, 2);
    return smid;
}

Wsk_smid *wsk_smid_from_delta(const Wsk_delta *delta) { return new Wsk_smid(wsk_smid_of(*delta)); }

bool wsk_smid_equal(const Wsk_smid *a, const Wsk_smid *b) { return a->compare(*b); }

std::uint32_t wsk_smid_hash(const Wsk_smid *s)
{
    return s->words[0] + s->words[1] + s->words[2] + s->words[3];
}

// The first differing word decides: 5 against 7 gives -2, and 0xffffffff against 0 gives -1,
// because the unsigned difference is reinterpreted as signed.
int wsk_smid_cmp(const Wsk_smid *a, const Wsk_smid *b)
{
    for (int i = 0; i < 4; ++i)
        if (a->words[i] != b->words[i])
            return static_cast<std::int32_t>(a->words[i] - b->words[i]);
    return 0;
}
