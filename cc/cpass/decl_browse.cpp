#include "decl_browse.h"

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "cb_enter.h"
#include "cb_expr.h"
#include "decl_state.h"
#include "stabdebug.h"
#include "sym.h"

namespace dcl {
namespace {
std::uint32_t *pending = nullptr;   // the occurrence of the name a function declarator may follow
std::uint32_t *function = nullptr;  // the occurrence of the function declared last
int definition_line = 0;            // of the function definition begun last
// Symbol -> (its name, the typedef its declaration used); the name tells a reused entry.
std::unordered_map<int, std::pair<const char *, int>> typedefs;

// A kind and its variant for a name from a macro expansion.
struct Kind {
    int plain, expanded;
};
constexpr Kind same(int k) { return {k, k}; }
constexpr Kind pair(int k) { return {k, k + 1}; }

// By storage class: at file scope, among old-style parameter declarations, in a function body.
struct Row {
    int sclass;
    Kind at[3];
};
constexpr Row rows[] = {
    {SC_NONE, {pair(128), pair(140), pair(144)}},
    {SC_AUTO, {same(144), pair(140), pair(144)}},
    {SC_EXTERN, {pair(136), same(144), pair(156)}},
    {SC_REGISTER, {same(144), pair(142), pair(148)}},
    {SC_STATIC, {pair(132), same(144), pair(152)}},
    {SC_TYPEDEF, {pair(118), pair(118), pair(118)}},
    {SC_ASM, {same(144), same(144), same(144)}},
};

Kind declarator_kind()
{
    switch (st.context) {
    case DS_STRUCT: return pair(91);
    case DS_UNION: return pair(111);
    case DS_PROTO: return st.sclass == SC_REGISTER ? pair(142) : pair(140);
    default: break;
    }
    int place = st.context == DS_OLDPARAM ? 1 : getcurrfun() ? 2 : 0;
    for (const Row &r : rows)
        if (r.sclass == st.sclass)
            return r.at[place];
    return pair(128);
}

std::uint32_t *enter(const char *name, int line, Kind k)
{
    if (!cb_flag || !name || !line)
        return nullptr;
    return cb_enter_symbol(name, line < 0 ? -line : line, line < 0 ? k.expanded : k.plain);
}

// A declared object's kind when its declarator turns out to be a function's.
int function_kind(int kind)
{
    static const int adjusted[][2] = {{128, 165}, {129, 166}, {132, 169}, {133, 170}, {136, 173}, {137, 174},
                                      {144, 179}, {145, 180}, {152, 183}, {153, 184}, {156, 181}, {157, 182}};
    for (const auto &a : adjusted)
        if (a[0] == kind)
            return a[1];
    return 0;
}

// Parameters, typedefs and members keep their kind before a function declarator.
bool keeps_kind(int kind)
{
    for (int base : {140, 142, 118, 91, 111})
        if (kind == base || kind == base + 1)
            return true;
    return false;
}
}

namespace {
// A declarator's name that names a typedef where it is declared (the declaration hides it).
bool names_typedef(const char *name)
{
    if (st.context == DS_STRUCT || st.context == DS_UNION)
        return false;
    int s = sy_lookup(name, SY_NORMAL, 0);
    return s && sy_entry(s).sclass == SC_TYPEDEF;
}
}

void cb_declarator(const char *name, int line)
{
    pending = enter(name, line, cb_flag && names_typedef(name) ? same(106) : declarator_kind());
}

void cb_function_declarator()
{
    if (!pending)
        return;
    int kind = static_cast<int>(*pending & 0xfff);
    if (int f = function_kind(kind)) {
        cb_enter_adjust_tag2(pending, f);
        function = pending;
    }
    else if (!keeps_kind(kind))
        cb_enter_symbol("Bad tag C", static_cast<int>(*pending >> 12 & 0x3ffff), 251);
    pending = nullptr;
}

void cb_not_function() { pending = nullptr; }

void cb_function_definition()
{
    // A function declared without a body, when the body follows: 165 to 163 ... 174 to 172.
    if (!function)
        return;
    definition_line = static_cast<int>(*function >> 12 & 0x3ffff);
    int kind = static_cast<int>(*function & 0xfff);
    if (kind >= 165 && kind <= 174 && (kind - 165) % 4 < 2)
        cb_enter_adjust_tag2(function, kind - 2);
    else if (kind >= 179 && kind <= 184)  // a function of a body's kinds (auto, register) defined
        cb_enter_symbol("Bad tag A", definition_line, 251);
    else if (!(kind >= 163 && kind <= 172 && (kind - 163) % 4 < 2))
        cb_enter_symbol("Bad tag D", definition_line, 251);
    function = nullptr;
}

void cb_typedef_use(const char *name, int line)
{
    if (std::uint32_t *word = enter(name, line, pair(121)))
        cb_type_tag = word;
}

void cb_tag(const char *name, int line, int su, bool body)
{
    int base = su == S_UNION ? 104 : su == S_ENUM ? 71 : 84;
    std::uint32_t *word = enter(name, line, body ? pair(base) : pair(base + 4));
    if (word && !body)
        cb_type_tag = word;
}

void cb_enumerator(const char *name, int line, bool has_value) { enter(name, line, pair(has_value ? 80 : 78)); }

void cb_typedef_of(int sym, int typedef_sym)
{
    add_to_assoc_list(sym, typedef_sym);
    if (!cb_flag || sym <= 0)
        return;
    if (typedef_sym)
        typedefs[sym] = {sy_entry(sym).name, typedef_sym};
    else
        typedefs.erase(sym);
}

void cb_bash_tags(int kind, std::uint32_t *a, std::uint32_t *b, std::uint32_t *c)
{
    for (std::uint32_t *word : {a, b, c})
        if (word)
            cb_enter_adjust_tag2(word, kind);
}
}

int dcl_definition_line()
{
    int line = dcl::definition_line;
    dcl::definition_line = 0;
    return line;
}

int dcl_typedef_of(int sym)
{
    auto found = dcl::typedefs.find(sym);
    if (found == dcl::typedefs.end() || found->second.first != sy_entry(sym).name)
        return 0;
    return found->second.second;
}
