// String table, symbol table with its scopes, pragma name table.
#include "sym.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cpass_msgs.h"
#include "err.h"
#include "open_index.h"

namespace {
// String table: blocks of hashed slots, string bytes in an arena of 8 KB chunks.
constexpr int st_slots = 1023;
// A block stops taking strings at 768 of its 1023 slots, about three quarters, so probe sequences
// in it stay short.
constexpr int st_block_limit = 768;
constexpr std::size_t st_chunk = 8192;

// A null str marks an empty slot. len includes the NUL when the string was saved with one, and
// label is 0 until a literal label is given, then the negated label.
struct St_slot {
    const char *str;
    int len;
    int label;
};
// Blocks are allocated one by one and never move, so the index and callers may keep pointers to
// slots. Each block owns the one after it.
struct St_block {
    St_slot slot[st_slots];
    int count;
    std::unique_ptr<St_block> next;
};
St_block first_block;

// The next free byte of the current chunk; chunk_left counts the bytes from here to its end.
char *chunk = nullptr;
std::size_t chunk_left = 0;

// Where each saved string sits, so a look-up does not probe every full block.
struct St_where {
    St_slot *slot;
    int block;
};
// A key of the index: LENGTH bytes at BYTES, followed by a NUL when TERMINATED is set, so a name
// is looked up in the bytes it was read from. Saved strings are keys without it.
struct St_key {
    const char *bytes;
    std::size_t length;
    bool terminated;
};
// The home slot of a key's bytes in a block, its NUL included.
unsigned st_hash(const St_key &k)
{
    // Each byte shifts the sum left four bits, and bytes above 127 count as negative. For "ab" h
    // goes 0x61, then 0x610 + 0x62 = 0x672 = 1650, so the home slot is 1650 % 1023 = 627; with the
    // NUL it is 0x6720 = 26400, slot 825.
    unsigned h = 0;
    auto step = [&h](char c) {
        h = (h << 4) + static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
        unsigned g = h & 0xf0000000u;
        // The top four bits are folded into bits 4 to 7 and then cleared, so the next shift by
        // four loses nothing.
        if (g) {
            h ^= g >> 24;
            h ^= g;
        }
    };
    for (std::size_t i = 0; i < k.length; ++i)
        step(k.bytes[i]);
    if (k.terminated)
        step('\0');
    return h % st_slots;
}
// A key ending in its NUL hashes as the same bytes with the NUL implied.
struct St_key_hash {
    std::uint64_t operator()(const St_key &k) const
    {
        // The three bytes "abc" with terminated set and the four bytes "abc\0" without it both
        // hash as "abc" plus the constant below. They must agree, because names are sought in the
        // first form and stored in the second.
        std::size_t n = k.length;
        bool terminated = k.terminated || (n && k.bytes[n - 1] == '\0');
        if (!k.terminated && terminated)
            --n;
        std::uint64_t h = Text_hash()(std::string_view(k.bytes, n));
        // The constant separates a string with its NUL from the same bytes without one, which are
        // different entries.
        return terminated ? h ^ 0x5bd1e9955bd1e995ull : h;
    }
};
struct St_key_equal {
    bool operator()(const St_key &a, const St_key &b) const
    {
        // Lengths are compared with the implied NUL counted, so "abc" with terminated set (3 + 1)
        // can equal a stored "abc\0" (4 + 0).
        if (a.length + a.terminated != b.length + b.terminated)
            return false;
        std::size_t common = std::min(a.length, b.length);
        if (std::memcmp(a.bytes, b.bytes, common) != 0)
            return false;
        // at most one byte is left, on the side whose NUL the other one has
        if (a.length > common)
            return a.bytes[common] == '\0';
        if (b.length > common)
            return b.bytes[common] == '\0';
        return true;
    }
};
struct St_table {
    Open_index<St_key, St_where, St_key_hash, St_key_equal> index;
    std::vector<St_block *> blocks{&first_block};
    std::size_t first_open = 0;  // every block before it is full
};
St_table &st_table()
{
    // Built on the first call, so the table is ready whenever a string is first interned.
    static St_table table;
    return table;
}

// Chunks of the arena and strings of their own; nothing is freed.
std::vector<std::unique_ptr<char[]>> &arena()
{
    static std::vector<std::unique_ptr<char[]>> chunks;
    return chunks;
}

char *arena_block(std::size_t size)
{
    // The nothrow form returns null on failure, so running out of memory is reported through
    // ac_cerr and not as an exception.
    char *p = new (std::nothrow) char[size];
    if (!p)
        ac_cerr(E_ST_SAVE_OUT_OF_MEMORY);
    arena().emplace_back(p);
    return p;
}

// LENGTH bytes in the arena: a string as long as a chunk has a block of its own.
char *st_room(std::size_t length)
{
    if (length >= st_chunk)
        return arena_block(length);
    // What is left of the old chunk is given up: with 100 bytes left, a request for 200 opens a
    // new chunk and leaves 7992 in it.
    if (length > chunk_left) {
        chunk = arena_block(st_chunk);
        chunk_left = st_chunk;
    }
    char *p = chunk;
    chunk += length;
    chunk_left -= length;
    return p;
}

// Saves KEY, which is not in the table, in a slot: in the first block, in order, that is not
// full and whose probe sequence from the string's home reaches an empty slot.
St_slot *st_insert(const St_key &key, int *block_number = nullptr)
{
    St_table &t = st_table();
    unsigned home = st_hash(key);
    int length = static_cast<int>(key.length + key.terminated);
    // The walk starts at the first block that may have room. A block below its limit can still
    // fail the probe for this home, and then the next block is tried, so first_open does not move
    // past it.
    for (std::size_t number = t.first_open;; ++number) {
        if (number == t.blocks.size()) {
            St_block *last = t.blocks.back();
            last->next.reset(new (std::nothrow) St_block());
            if (!last->next)
                ac_cerr(E_ST_LOOKUP_OUT_OF_MEMORY);
            t.blocks.push_back(last->next.get());
        }
        St_block *b = t.blocks[number];
        // Only a full block at first_open moves that mark, which keeps every block before it full.
        if (b->count >= st_block_limit) {
            if (number == t.first_open)
                ++t.first_open;
            continue;
        }
        unsigned s = home;
        // The steps 1, 3, 5 add up to squares, so the slots tried are home, home + 1, home + 4,
        // home + 9 and so on, modulo 1023. The search gives up on the block after 512 tries, when
        // step reaches 1023.
        for (int step = 1;; step += 2) {
            St_slot &slot = b->slot[s];
            if (!slot.str) {
                char *saved = st_room(static_cast<std::size_t>(length));
                std::memcpy(saved, key.bytes, key.length);
                if (key.terminated)
                    saved[key.length] = '\0';
                slot.str = saved;
                slot.len = length;
                ++b->count;
                // The index key points at the saved copy, not at the caller's bytes, which may go
                // away. Its length already counts a stored NUL, so terminated is false.
                t.index.insert(St_key{slot.str, static_cast<std::size_t>(length), false},
                               St_where{&slot, static_cast<int>(number)});
                if (block_number)
                    *block_number = static_cast<int>(number);
                return &slot;
            }
            if (step >= st_slots)
                break;
            s = (s + step) % st_slots;
        }
    }
}

// Finds the LENGTH bytes at BYTES; on a miss, INSERT decides whether they are saved.
St_slot *st_probe(const char *bytes, int length, bool insert, int *block_number = nullptr)
{
    St_key key{bytes, static_cast<std::size_t>(length), false};
    // The index covers every block, so a miss here proves the string is not saved and st_insert
    // may add it without checking for a duplicate.
    if (const St_where *found = st_table().index.find(key)) {
        if (block_number)
            *block_number = found->block;
        return found->slot;
    }
    return insert ? st_insert(key, block_number) : nullptr;
}

sym_hooks hooks;
// The last label number given when no new_label hook is set; the first one is 1.
int label_counter = 0;

// Symbol table.
constexpr int stab_initial = 500;
constexpr std::size_t pf_buckets = 511;
// The table starts in this static array and moves to the heap when it first grows, so entries are
// named by index and not by a lasting pointer.
Symbol stab_entries[stab_initial];
// The chains of the names' entries (names are interned, so a name's address is its hash); a
// chain lists its entries in the order of the scope chain, most recent first.
constexpr int initial_chain_bits = 9;
std::vector<int> bucket(std::size_t{1} << initial_chain_bits);
int chain_bits = initial_chain_bits;
std::size_t bucketed = 0;  // entries in the chains
// Heads of three lists of symbol indices, 0 meaning empty: symbols in scope linked by scope_link,
// labels also linked by scope_link, and free entries linked by hash_link.
int scope_head = 0;
int label_head = 0;
int free_head = 0;
int current_level = 0;

std::size_t hash_of(const char *name) { return reinterpret_cast<std::uintptr_t>(name); }
// A name's chain among 2^BITS: the low bits of its address, so names saved one after the
// other have neighbouring chains.
std::size_t chain_number(const char *name, int bits) { return hash_of(name) & ((std::size_t{1} << bits) - 1); }
// The reference points into the bucket vector, so it must not be used after count_bucketed, which
// may replace the vector.
int &chain_of(const char *name) { return bucket[chain_number(name, chain_bits)]; }

// Once there are more entries than chains, twice as many chains, so a look-up walks about one
// entry; every bucketed entry is on the scope chain, so walking it rebuilds each chain in its
// order.
void count_bucketed()
{
    // The entry must already be on the scope chain when this is called, or a rebuild would drop
    // it. With 512 chains, the 513th entry brings the growth to 1024.
    if (++bucketed <= bucket.size())
        return;
    std::vector<int> grown(2 * bucket.size());
    std::vector<int> tail(grown.size());
    for (int s = scope_head; s; s = sy_entry(s).scope_link) {
        std::size_t h = chain_number(sy_entry(s).name, chain_bits + 1);
        // Entries are appended at the tail, because the scope chain is walked most recent first
        // and each chain must keep that order.
        sy_entry(s).hash_link = 0;
        (tail[h] ? sy_entry(tail[h]).hash_link : grown[h]) = s;
        tail[h] = s;
    }
    bucket.swap(grown);
    ++chain_bits;
}

// Returns an entry whose contents may be stale, so the caller must fill it. The table may grow
// here, which ends the validity of any Symbol reference taken earlier.
int new_symbol()
{
    if (free_head) {
        int s = free_head;
        free_head = sy_entry(s).hash_link;
        return s;
    }
    if (td_stab.used >= td_stab.capacity)
        td_enlarge(&td_stab, td_stab.used + 1);
    return td_stab.used++;
}

// The entry must be off its name's chain first, since hash_link is reused for the free list. The
// index can then be handed out again for another symbol.
void free_symbol(int s)
{
    sy_entry(s).name = nullptr;
    sy_entry(s).hash_link = free_head;
    free_head = s;
}

void push_front(int s)
{
    // The name must be set before this call, as it selects the chain. The symbol goes to the front
    // of both lists, so look-ups meet it before older entries of the same name.
    Symbol &e = sy_entry(s);
    int &head = chain_of(e.name);
    e.hash_link = head;
    head = s;
    e.scope_link = scope_head;
    scope_head = s;
    count_bucketed();
}

// Puts S at file scope: in front of the first level-0 entry of its name (for KEPT copies, the
// first one that is a kept copy too), or at the end, in its bucket and in the scope chain.
void insert_file_scope(int s, bool kept)
{
    const char *name = sy_entry(s).name;
    auto matches = [&](int i) {
        const Symbol &e = sy_entry(i);
        return e.name == name && e.level == 0 && (!kept || (e.flags & SY_KEPT));
    };
    // The bucket chain is searched first; the scope chain is then walked to that same entry. Using
    // one neighbour in both keeps their orders alike, which sy_clear and the rebuild in
    // count_bucketed depend on.
    int before = 0;
    int *link = &chain_of(name);
    while (*link && !matches(*link))
        link = &sy_entry(*link).hash_link;
    before = *link;
    sy_entry(s).hash_link = before;
    *link = s;
    // When no entry matched, before is 0 and the walk runs to the end of the scope chain.
    link = &scope_head;
    while (*link && *link != before)
        link = &sy_entry(*link).scope_link;
    sy_entry(s).scope_link = *link;
    *link = s;
    sy_entry(s).level = 0;
    count_bucketed();
}

int copy_symbol(int from, unsigned keep_flags)
{
    // The new entry is obtained before any reference is taken, as getting it may move the table.
    // The copied links still belong to the original until the caller inserts the copy.
    int s = new_symbol();
    Symbol &e = sy_entry(s);
    e = sy_entry(from);
    e.flags &= keep_flags;
    e.ir_leaf = e.ir_extra = 0;
    return s;
}

bool is_function(Type t) { return ty_word(t) & TF_FUNC; }

void clear_labels()
{
    // The label's message is given before free_symbol, which clears its name, and the next link is
    // read before the entry is released.
    for (int l = label_head; l;) {
        int next = sy_entry(l).scope_link;
        const Symbol &e = sy_entry(l);
        if (!(e.flags & SY_DEFINED))
            ulerr(e.line, E_UNDEFINED_LABEL, e.name);
        free_symbol(l);
        l = next;
    }
    label_head = 0;
}

// Pragma name table.
Pf_entry pf_entries[stab_initial];
int pf_bucket[pf_buckets];

// Declaration builder.
const char *const c_names[TY_NBASE] = {
    nullptr,          "char ",          "unsigned char ",      "signed char ",
    "short ",         "unsigned short ", "signed short ",      "int ",
    "unsigned int ",  "signed int ",    "int ",                "unsigned int ",
    "long ",          "unsigned long ", "signed long ",        "long long ",
    "unsigned long long ", "signed long long ", nullptr,       "float ",
    "double ",        "long double ",   "void ",               nullptr,
};

std::string quals_text(Type w)
{
    std::string q;
    if (w & TQ_CONST)
        q += "const ";
    if (w & TQ_VOLATILE)
        q += "volatile ";
    if (w & TQ_RESTRICT)
        q += "_Restrict ";
    return q;
}
}

// Entry 0 is never handed out, since used starts at 1; index 0 can therefore mean "no symbol" in
// links and results.
Table_desc td_stab = {stab_initial, 1, sizeof(Symbol), TD_ZERO, stab_entries, "symbol table"};
Table_desc td_pf = {stab_initial, 1, sizeof(Pf_entry), TD_ZERO, pf_entries,
                    "pragma func names table"};

const char *st_lookup(const char *text) { return st_nlookup(text, static_cast<int>(std::strlen(text)) + 1); }

const char *st_nlookup(const char *bytes, int length) { return st_probe(bytes, length, true)->str; }

const char *st_current_file()
{
    // The text is compared, not the pointer, so a file name changed in place is noticed. The
    // interned copy stays valid because the arena is not freed.
    static const char *last = nullptr;
    const char *name = er_curname();
    if (!last || std::strcmp(name, last) != 0)
        last = st_lookup(name);
    return last;
}

const char *st_name(const char *bytes, std::size_t n)
{
    // The key marks the NUL as implied, so a name can be sought straight in the source text
    // without first copying it.
    St_key key{bytes, n, true};
    if (const St_key *found = st_table().index.find_key(key))
        return found->bytes;  // a saved string's key is its slot's string
    return st_insert(key)->str;
}

// The copy is not interned: equal bytes saved twice get two addresses, and no NUL is added.
const char *st_save(const char *bytes, std::size_t length)
{
    char *p = st_room(length);
    std::memcpy(p, bytes, length);
    return p;
}

std::size_t st_save_room() { return chunk_left; }

int st_label_lookup(const char *bytes, int length)
{
    St_slot *slot = st_probe(bytes, length, false);
    if (!slot)
        return 0;
    if (slot->label)
        return slot->label;
    int n = hooks.new_label ? hooks.new_label() : ++label_counter;
    // The sign tells the caller whether the label is new: the first call returns 7, say, and
    // stores -7, which later calls return.
    slot->label = -n;
    return n;
}

bool st_position(const char *bytes, int length, int *block, int *slot)
{
    St_slot *s = st_probe(bytes, length, false, block);
    if (!s)
        return false;
    *slot = static_cast<int>(s - st_table().blocks[static_cast<std::size_t>(*block)]->slot);
    return true;
}

void sy_set_hooks(const sym_hooks &h) { hooks = h; }

int sy_lookup(const char *name, unsigned name_space, int create)
{
    bool label = name_space == SY_LABEL;
    // NAME must be an interned pointer, since names are compared by address. Only entries with
    // SY_VISIBLE match, and a created entry lacks that flag, so it is not found again until the
    // caller sets it.
    for (int s = label ? label_head : chain_of(name); s;) {
        const Symbol &e = sy_entry(s);
        if (e.name == name && (e.flags & (SY_NAMESPACE | SY_VISIBLE)) == (name_space | SY_VISIBLE))
            return s;
        s = label ? e.scope_link : e.hash_link;
    }
    if (!create)
        return 0;
    int s = new_symbol();
    Symbol &e = sy_entry(s);
    // A recycled entry still holds its old contents, so everything is reset before the fields are
    // filled.
    e = Symbol{};
    e.name = name;
    e.line = er_getline();
    e.file = st_current_file();
    e.flags = name_space;
    e.level = static_cast<unsigned short>(current_level);
    if (label) {
        // Labels stay off the scope chain, so leaving an inner block does not remove them.
        e.scope_link = label_head;
        label_head = s;
    } else {
        push_front(s);
    }
    return s;
}

int sy_hide(int sym)
{
    // The copy keeps the type and storage class but only the name space flags, so look-ups pass
    // over it until SY_VISIBLE is set. Placed at the current level in front of the original, it
    // then takes precedence.
    int s = copy_symbol(sym, SY_NAMESPACE);
    const char *file = st_current_file();
    Symbol &e = sy_entry(s);
    e.level = static_cast<unsigned short>(current_level);
    e.line = er_getline();
    e.file = file;
    push_front(s);
    return s;
}

int sy_hidelev0(int sym)
{
    if (sy_entry(sym).level != 0)
        ac_cerror("hiding non-top-level symbol");
    // Unlike sy_hide, this keeps SY_REFERENCED and puts the copy before the file-scope entries of
    // its name, so inner declarations still come first.
    int s = copy_symbol(sym, SY_REFERENCED | SY_NAMESPACE);
    insert_file_scope(s, false);
    return s;
}

int sy_chkfunext(int sym)
{
    const char *name = sy_entry(sym).name;
    // Starts at SYM itself and goes on to the entries behind it in the chain, passing over other
    // names and classes such as automatics. A static inside a block counts only if it is a
    // function.
    for (int s = sym; s; s = sy_entry(s).hash_link) {
        const Symbol &e = sy_entry(s);
        if (e.name != name)
            continue;
        if (e.sclass == SC_NONE || e.sclass == SC_EXTERN || e.sclass == SC_ASM)
            return s;
        if (e.sclass == SC_STATIC && (e.level == 0 || (e.type && is_function(e.type))))
            return s;
    }
    return 0;
}

int sy_sumbr(const char *name)
{
    int m = sy_lookup(name, SY_MEMBER, 0);
    if (!m)
        return 0;
    // A member name is usable without its structure only if all its entries agree on value.
    // Members with values 4 and 4 give the first one found; 4 and 8 give 0.
    for (int s = sy_entry(m).hash_link; s; s = sy_entry(s).hash_link) {
        const Symbol &e = sy_entry(s);
        if (e.name == name && (e.flags & SY_NAMESPACE) == SY_MEMBER && e.value != sy_entry(m).value)
            return 0;
    }
    return m;
}

void sy_inclev() { ++current_level; }

void sy_declev()
{
    if (current_level == 0)
        ac_cerror("attempt to leave scope level %d", current_level);
    // Symbols go while the level is still current, as sy_clear removes the level it is given and
    // deeper ones.
    sy_clear(current_level);
    --current_level;
}

int sy_getlev() { return current_level; }

void sy_clear(int level)
{
    std::vector<int> kept;
    // Inner symbols stand at the front of the scope chain, so the loop can stop at the first entry
    // of a shallower level.
    while (scope_head && sy_entry(scope_head).level >= level) {
        int s = scope_head;
        {
            const Symbol &e = sy_entry(s);
            bool variable = e.sclass == SC_AUTO || e.sclass == SC_EXTERN ||
                            e.sclass == SC_STATIC || e.sclass == SC_PARAM;
            if (level != 0 && variable && nerrors == 0 && hooks.map_aliases)
                hooks.map_aliases(s);
        }
        // A symbol leaving scope must have been given a type; type 0 ends in an internal error.
        if (sy_entry(s).type == 0)
            ac_cerror("%s undefined", sy_entry(s).name ? sy_entry(s).name : "");
        scope_head = sy_entry(s).scope_link;
        int &head = chain_of(sy_entry(s).name);
        // Both lists keep the same order, so the first symbol in scope must also head its name's
        // chain. Anything else means the lists disagree.
        if (head != s)
            ac_cerror("removing wrong entry");
        head = sy_entry(s).hash_link;
        --bucketed;
        if (level == 0 && (sy_entry(s).flags & SY_TENTATIVE) && hooks.complete_tentative)
            hooks.complete_tentative(s);
        if (!(sy_entry(s).flags & SY_DEBUGGED) && hooks.scope_debug)
            hooks.scope_debug(s);
        // The entry is looked up again after the hooks, because an earlier reference would not
        // survive a growth of the table.
        Symbol &e = sy_entry(s);
        if (level == 0 && e.sclass == SC_STATIC && is_function(e.type) &&
            (e.flags & (SY_REFERENCED | SY_DEFINED)) == SY_REFERENCED)
            wflerr(e.line, e.file, E_STATIC_FUNC_CALLD_NOT_DEFINED, e.name);
        if (e.flags & SY_MERGE) {
            // A declaration with an outer one passes its reference and merge flags outward and
            // gives the outer entry the combined type. Without an outer one, the entry itself is
            // kept and moved to file scope.
            if (e.outer) {
                Symbol &o = sy_entry(e.outer);
                o.flags |= e.flags & (SY_MERGED | SY_REFERENCED);
                Type merged = ty_mkhidden(e.type, o.type);
                // The outer entry is indexed afresh after ty_mkhidden instead of going through the
                // reference taken before it.
                sy_entry(sy_entry(s).outer).type = merged;
                free_symbol(s);
            } else {
                Type hidden = ty_mkhidden(e.type, 0);
                Symbol &k = sy_entry(s);
                k.level = 0;
                k.flags = (k.flags & ~SY_MERGE) | SY_KEPT;
                k.type = hidden;
                kept.push_back(s);
            }
        } else {
            free_symbol(s);
        }
    }
    // Kept entries are linked in again only after the loop, so it cannot meet them a second time
    // when file scope is being cleared.
    for (int s : kept)
        insert_file_scope(s, true);
    if (level == 1)
        clear_labels();
}

const char *sy_name(int index)
{
    // Index 0 and indices not yet handed out give null; a freed entry does too, as its name was
    // cleared.
    if (index <= 0 || index >= td_stab.used)
        return nullptr;
    return sy_entry(index).name;
}

Pf_entry &pf_entry(int index) { return static_cast<Pf_entry *>(td_pf.storage)[index]; }

int pf_lookup(const char *name, unsigned mask, int create)
{
    // This reference stays good across td_enlarge, because the bucket array is separate from the
    // entries that move.
    int &head = pf_bucket[hash_of(name) % pf_buckets];
    // A mask of 0 accepts any entry of the name; otherwise one shared flag bit is enough. A new
    // entry takes the whole mask as its flags.
    for (int p = head; p; p = pf_entry(p).hash_link)
        if (pf_entry(p).name == name && (mask == 0 || (pf_entry(p).flags & mask)))
            return p;
    if (!create)
        return 0;
    if (td_pf.used >= td_pf.capacity)
        td_enlarge(&td_pf, td_pf.used + 1);
    int p = td_pf.used++;
    pf_entry(p) = Pf_entry{name, mask, nullptr, nullptr, -1, head};
    head = p;
    return p;
}

std::string print_type(Type t, int sym, const char *name, bool promote)
{
    // The declarator grows outward from the name while t steps inward. For a pointer to a function
    // returning int named f, decl goes "f", "(*f)", "(*f)()" and the result is "int (*f)()".
    std::string decl = name ? name : "";
    for (;;) {
        Type w = ty_word(t);
        const char *typedef_name = sym && hooks.is_typedef ? hooks.is_typedef(sym, t) : nullptr;
        // The typedef test runs at every step, so a type that was declared through a typedef is
        // printed by that name and not unfolded further.
        if (typedef_name)
            return quals_text(w) + typedef_name + " " + decl;
        if (w & TF_SUE) {
            Type u = ty_base(t);
            const char *tag = u >= TY_NBASE ? sy_name(ty_suetag(u)) : nullptr;
            const char *word = (w & TF_ENUM) ? "enum " : (w & TF_STRUCT) ? "struct " : "union ";
            return quals_text(w) + word + (tag && tag[0] != '.' ? tag : "anon{}") + " " + decl;
        }
        if (w & (TF_PTR | TF_ARY | TF_FUNC))
            promote = false;  // only the object's own type is promoted
        if ((w & TF_PTR) && t >= TY_NBASE) {
            decl = "*" + quals_text(w) + decl;
            t = ty_word(t, tw::target);
            // Brackets and call parentheses bind tighter than the star, so a pointer to an array
            // or function needs its own parentheses.
            if (ty_word(t) & (TF_ARY | TF_FUNC))
                decl = "(" + decl + ")";
            continue;
        }
        if ((w & TF_ARY) && t >= TY_NBASE) {
            // A count of zero or less prints as empty brackets.
            int count = static_cast<int>(ty_word(t, tw::count));
            decl += " [" + (count > 0 ? std::to_string(count) : std::string()) + "]";
            t = ty_word(t, tw::elem);
            continue;
        }
        if ((w & TF_FUNC) && t >= TY_NBASE) {
            decl += "()";
            t = ty_word(t, tw::ret);
            continue;
        }
        Type b = ty_base(t);
        if (b >= TY_NBASE) {
            char text[48];
            std::snprintf(text, sizeof text, "BAD TYPE %d, (%#x) ", static_cast<int>(t), w);
            return text + decl;
        }
        const char *basic = c_names[b];
        // These are C's default argument promotions: char and short types become int, and float
        // becomes double.
        if (promote && b >= TY_CHAR && b <= TY_SSHORT)
            basic = "int ";
        else if (promote && b == TY_FLOAT)
            basic = "double ";
        return quals_text(w) + (basic ? basic : "BAD BASETYPE") + decl;
    }
}

void dump_prototype(int fsym, const std::vector<int> &params, FILE *out)
{
    const Symbol &f = sy_entry(fsym);
    Type ft = f.type;
    std::string list;
    Type list_index = ty_word(ft, tw::params);
    // A parameter list whose word is 1 stands for no parameters and prints as "void"; otherwise an
    // empty PARAMS gives "()".
    if (list_index && ty_word(list_index) == 1) {
        list = "void";
    } else {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Symbol &p = sy_entry(params[i]);
            if (i)
                list += ", ";
            if (p.name && std::strcmp(p.name, "__builtin_va_alist") == 0) {
                list += "...";
                continue;
            }
            if (p.flags & SY_REGISTER)
                list += "register ";
            list += print_type(p.type, params[i], p.name, true);
        }
    }
    // The name and its parameters are passed to print_type as one declarator, so a return type
    // that wraps around it comes out right, as in "int (*f(int a))()".
    std::string name = std::string(f.name) + "(" + list + ")";
    std::string line = print_type(ty_word(ft, tw::ret), fsym, name.c_str(), false);
    std::fprintf(out, "%s%s;\n", f.sclass == SC_STATIC ? "static " : "", line.c_str());
}
