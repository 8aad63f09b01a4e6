/*
 * Supplies the hooks through which the generic list and hash code copies, prints, compares and
 * frees typed data behind void pointers. Copies are deep, since each datum frees its own texts.
 * The comparing hooks answer equality, 1 or 0, and give no order.
 */
#include "wsk_strpair.h"

#include <cstdio>
#include <cstdlib>

namespace {
// printf of a possibly null text.
const char *shown(const char *text) { return text ? text : "(null)"; }
}  // namespace

Wsk_strint::Wsk_strint(int n, const char *t) : number(n), text(wsk_strdup(t)) {}

// A default-made pair holds null here, which free() accepts.
Wsk_strint::~Wsk_strint() { std::free(text); }

Wsk_strstr::Wsk_strstr(const char *a, const char *b) : first(wsk_strdup(a)), second(wsk_strdup(b)) {}

Wsk_strstr::~Wsk_strstr()
{
    std::free(first);
    std::free(second);
}

void *Wsk_strintlist::copy_data(const void *datum) const
{
    const auto *d = static_cast<const Wsk_strint *>(datum);
    // The constructor duplicates the text again, so the copy and the original can be deleted
    // independently.
    return d ? new Wsk_strint(d->number, d->text) : nullptr;
}

void Wsk_strintlist::print_data(const void *datum) const
{
    if (const auto *d = static_cast<const Wsk_strint *>(datum))
        std::fprintf(stderr, "\t%d %s\n", d->number, shown(d->text));
}

int Wsk_strintlist::compare_datas(const void *a, const void *b) const
{
    const auto *x = static_cast<const Wsk_strint *>(a), *y = static_cast<const Wsk_strint *>(b);
    // Two nulls are equal (1); a null and a datum are not (0).
    if (!x || !y)
        return x == y;
    return x->number == y->number && wsk_str_compare(x->text, y->text);
}

void *Wsk_strstrlist::copy_data(const void *datum) const
{
    const auto *d = static_cast<const Wsk_strstr *>(datum);
    return d ? new Wsk_strstr(d->first, d->second) : nullptr;
}

void Wsk_strstrlist::print_data(const void *datum) const
{
    if (const auto *d = static_cast<const Wsk_strstr *>(datum))
        std::fprintf(stderr, "\t%s %s\n", shown(d->first), shown(d->second));
}

int Wsk_strstrlist::compare_datas(const void *a, const void *b) const
{
    const auto *x = static_cast<const Wsk_strstr *>(a), *y = static_cast<const Wsk_strstr *>(b);
    if (!x || !y)
        return x == y;
    return wsk_str_compare(x->first, y->first) && wsk_str_compare(x->second, y->second);
}

int Wsk_str_strlist_hash::keys_equal(const void *a, const void *b) const
{
    return wsk_str_compare(static_cast<const char *>(a), static_cast<const char *>(b));
}

// Must agree with keys_equal(): keys that compare equal need the same hash, or lookups would miss
// them.
int Wsk_str_strlist_hash::key_hash(const void *key) const { return wsk_str_hash(static_cast<const char *>(key)); }

// The class's own destructor calls delete_hash(), while virtual calls still reach this override
// and value_delete().
void Wsk_str_strlist_hash::key_delete(void *key) const { wsk_str_delete(static_cast<char *>(key)); }

void Wsk_str_strlist_hash::value_delete(void *value) const
{
    if (value)
        Wsk_list_clear_delete()(static_cast<Wsk_strlist *>(value));
}
