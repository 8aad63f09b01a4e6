// Browser writer (stub): records nothing and starts no program. Arrays, pool memory, interned
// strings and kind words work, so callers behave as with the writer proper.
#include "cb_enter.h"

#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

const cb_language cb_lang_ansi_c = {"ANSI C", "1"};
const std::uint32_t cb_aux_ansi_c[11] = {};
cb_state cb_enter_state = {nullptr};
int cb_flag = 0;

namespace {
struct Arrays {
    std::deque<cb_array> heads;
    std::unordered_map<const cb_array *, std::vector<std::uint32_t>> words;
};
Arrays &arrays()
{
    static Arrays a;
    return a;
}

void sync(cb_array *head, const std::vector<std::uint32_t> &w)
{
    head->count = static_cast<std::uint32_t>(w.size());
    head->capacity = static_cast<std::uint32_t>(w.capacity());
    head->items = const_cast<std::uint32_t *>(w.data());
}
std::deque<std::uint32_t> &kind_words()
{
    static std::deque<std::uint32_t> k;
    return k;
}
std::vector<std::unique_ptr<char[]>> &blocks()
{
    static std::vector<std::unique_ptr<char[]>> b;
    return b;
}
}

cb_array *array_create(int capacity)
{
    Arrays &a = arrays();
    a.heads.emplace_back();
    cb_array *head = &a.heads.back();
    auto &w = a.words[head];
    w.reserve(capacity > 0 ? capacity : 0);
    sync(head, w);
    return head;
}

void array_append(cb_array *array, std::uint32_t word)
{
    auto &w = arrays().words[array];
    w.push_back(word);
    sync(array, w);
}

void *cb_get_memory(std::size_t size, cb_pool *)
{
    std::size_t rounded = (size + 7) & ~static_cast<std::size_t>(7);
    blocks().emplace_back(new char[rounded ? rounded : 8]());
    return blocks().back().get();
}

void cb_enable_xrcleanup(const char *) {}
void cb_kelvo_cache_init() {}
void cb_kelvo_config_init() {}
void cb_enter_start2(int, const cb_language *) { cb_flag = 1; }
void cb_enter_push_file2(const char *, int, int, std::uint32_t, std::uint32_t, std::uint32_t,
                         std::uint32_t, std::uint32_t)
{
}
void cb_enter_pop_file() {}
void cb_enter_line_id_block(const std::uint32_t *, int) {}
void cb_enter_inactive_lines(int, int) {}

std::uint32_t *cb_enter_symbol(const char *, int, int kind)
{
    kind_words().push_back(static_cast<std::uint32_t>(kind) & 0xfff);
    return &kind_words().back();
}

void cb_enter_adjust_tag2(std::uint32_t *kind_word, int new_kind)
{
    if (kind_word)
        *kind_word = (*kind_word & ~0xfffu) | (static_cast<std::uint32_t>(new_kind) & 0xfff);
}

const char *cb_string_unique(const char *text)
{
    static std::set<std::string> strings;
    return strings.insert(text ? text : "").first->c_str();
}

void cb_enter_prototype(const char *, int) {}
void cb_enter_focus_item_start(const char *, int, std::uint32_t) {}
void cb_enter_focus_item_end(int, std::uint32_t) {}
void cb_enter_graph_edge(const char *, const void *, const char *, const void *, const void *, int) {}
