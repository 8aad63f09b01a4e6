// The ANSI C language record: types, semantic tags and the section writer.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "cb_lang.h"
#include "cb_write.h"

namespace {
// Defines what the browser writer needs to handle C: eleven unit and edge types, a table from tag
// name to number, and the routine that writes a file's units and edges. The constructors at the
// end collect data into a cb_focus_container, and write_sections later walks that container by
// slot. Each type's slot picks its table or vector there, so a slot must be unique and from 1 to
// 11. Callers reach the lookups, the property bytes and the writer through the pointers in
// cb_lang_ansi_c.
cb_type call{"Call", 1, 20, 1, nullptr, nullptr, cb_edge_record, {}};
cb_type directory{"Directory", 48, 16, 2, cb_focus_record, nullptr, nullptr, {}};
// Having both constructors lets a function be recorded with a line range or merely named as the
// end of an edge; both ways lead to the same unit, because they share slot 3.
cb_type function{"Function", 51, 16, 3, cb_focus_record, cb_node_record, nullptr, {}};
cb_type language{"Language", 56, 16, 4, cb_focus_record, nullptr, nullptr, {}};
// With only a node constructor, a unit of this type never receives a line range from the
// constructors here.
cb_type library{"Library", 47, 16, 5, nullptr, cb_node_record, nullptr, {}};
cb_type macro{"Macro", 52, 16, 6, cb_focus_record, nullptr, nullptr, {}};
cb_type obj_src{"Obj_Src", 59, 20, 7, nullptr, nullptr, cb_edge_record, {}};
cb_type object_file{"Object_File", 50, 16, 8, nullptr, cb_node_record, nullptr, {}};
cb_type program{"Program", 46, 16, 9, nullptr, cb_node_record, nullptr, {}};
cb_type source_file{"Source_File", 49, 16, 10, cb_focus_record, cb_node_record, nullptr, {}};
cb_type src_src{"Src_Src", 58, 20, 11, nullptr, nullptr, cb_edge_record, {}};

// Between them these two lists name each type once, split by whether it has an edge constructor. A
// type left out of both would still collect data, but write_sections would not write it.
cb_type *const unit_order[] = {&directory, &function, &language, &library, &macro, &object_file, &program, &source_file};
cb_type *const edge_order[] = {&call, &obj_src, &src_src};

// Compares names exactly, including case, and returns null when nothing matches. EDGES selects the
// kind first, so unit_lookup("Call") gives null while edge_lookup("Call") finds the type.
cb_type *lookup_type(const char *name, bool edges)
{
    for (cb_type *t : cb_aux_ansi_c)
        if ((t->edge != nullptr) == edges && std::strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}
cb_type *unit_lookup(const char *name) { return lookup_type(name, false); }
cb_type *edge_lookup(const char *name) { return lookup_type(name, true); }

// The tag names 1 to 250 in order.
std::vector<std::string> tag_names()
{
    // A name's position is its tag number, so inserting or removing one shifts all that follow.
    // The default_tag values above and the indexes in properties() are plain numbers that rely on
    // this order: 7 + 13 + 25 names come before cb_aux__program, which makes it 46, the default
    // tag of Program.
    std::vector<std::string> n;
    auto add = [&](std::initializer_list<const char *> names) { n.insert(n.end(), names.begin(), names.end()); };
    auto fill = [&](const std::string &prefix, int from, int to) {
        for (int i = from; i <= to; ++i)
            n.push_back(prefix + std::to_string(i));
    };
    add({"cb_base_grep_exact", "cb_base_grep_expr", "cb_base_obsolete_make_run", "cb_base_xrcat",
         "cb_base_xrcheckbd", "cb_base_focus", "cb_base_hidden"});
    // Fillers hold numbers in place so that the next group starts where it should; here they take
    // 8 to 20 and the macro tags begin at 21.
    fill("cb_base_base_fill_", 8, 20);
    add({"cb_cpp_def_macro_w_formal", "cb_cpp_def_macro_wo_formal", "cb_cpp_def_macro_undef",
         "cb_cpp_ref_macro_from_if_defd", "cb_cpp_ref_macro_from_if_undefd", "cb_cpp_ref_macro_from_ifdef_defd",
         "cb_cpp_ref_macro_from_ifdef_undefd", "cb_cpp_ref_macro_from_ifndef_defd",
         "cb_cpp_ref_macro_from_ifndef_undefd", "cb_cpp_ref_macro_w_formal_from_source",
         "cb_cpp_ref_macro_wo_formal_from_source", "cb_cpp_if_block_active", "cb_cpp_if_block_inactive",
         "cb_cpp_def_macro_formal", "cb_cpp_ref_macro_formal", "cb_cpp_ref_macro_actual",
         "cb_cpp_ref_string_macro_actual", "cb_cpp_ref_from_macro_body", "cb_cpp_ref_string_from_macro_body",
         "cb_cpp_included_file_name_local", "cb_cpp_included_file_name_system", "cb_cpp_ident",
         "cb_cpp_numerical_integer", "cb_cpp_numerical_float", "cb_cpp_character"});
    add({"cb_aux__program", "cb_aux__library", "cb_aux__directory", "cb_aux__source_file",
         "cb_aux__object_file", "cb_aux__function_global", "cb_aux__macro", "cb_aux__class", "cb_aux__template",
         "cb_aux__dummy_filler", "cb_aux__lang", "cb_aux__call_graph", "cb_aux__src_src", "cb_aux__obj_src",
         "cb_aux__inheritance", "cb_aux__virtual_inheritance", "cb_aux__friend", "cb_aux__import"});
    // The suffix counts within the group, not from 1 overall: cb_aux__aux__fill_19 is tag 64,
    // because the group starts at 46.
    fill("cb_aux__aux__fill_", 19, 25);
    // Adds seven names by putting X in place of the percent sign; "enum" yields cb_c_def_enum_tag
    // (71) through cb_c_ref_enum_tag_sizeof (77).
    auto tag_group = [&](const std::string &x) {
        for (const char *f : {"def_%_tag", "def_%_tag_hidden", "def_%_tag_anonymous", "ref_%_tag_cast",
                              "ref_%_tag_decl", "ref_%_tag_decl_hidden", "ref_%_tag_sizeof"}) {
            std::string s = std::string("cb_c_") + f;
            n.push_back(s.replace(s.find('%'), 1, x));
        }
    };
    tag_group("enum");
    add({"cb_c_def_enum_member", "cb_c_def_enum_member_hidden", "cb_c_def_enum_member_init",
         "cb_c_def_enum_member_init_hidden", "cb_c_ref_enum_member", "cb_c_ref_enum_member_sizeof"});
    tag_group("struct");
    add({"cb_c_def_struct_field", "cb_c_def_struct_field_hidden", "cb_c_def_struct_field_bitfield",
         "cb_c_def_struct_field_bitfield_hidden", "cb_c_ref_struct_field_read", "cb_c_ref_struct_field_write",
         "cb_c_ref_struct_field_read_write", "cb_c_ref_struct_field_addrof", "cb_c_ref_struct_field_sizeof",
         "cb_c_ref_struct_bitfield_read", "cb_c_ref_struct_bitfield_write", "cb_c_ref_struct_bitfield_read_write",
         "cb_c_ref_struct_bitfield_sizeof"});
    tag_group("union");
    add({"cb_c_def_union_field", "cb_c_def_union_field_hidden", "cb_c_ref_union_field_read",
         "cb_c_ref_union_field_write", "cb_c_ref_union_field_read_write", "cb_c_ref_union_field_addrof",
         "cb_c_ref_union_field_sizeof", "cb_c_def_typedef", "cb_c_def_typedef_hidden", "cb_c_ref_typedef_cast",
         "cb_c_ref_typedef_decl", "cb_c_ref_typedef_decl_hidden", "cb_c_ref_typedef_sizeof",
         "cb_c_ref_builtin_type_cast", "cb_c_ref_builtin_type_decl", "cb_c_ref_builtin_type_decl_hidden",
         "cb_c_ref_builtin_type_sizeof"});
    // Puts each hidden variant directly after its plain name, so its tag is one higher:
    // cb_c_def_var_global is 128 and cb_c_def_var_global_hidden is 129.
    auto pairs = [&](const std::string &prefix, std::initializer_list<const char *> names) {
        for (const char *v : names) {
            n.push_back(prefix + v);
            n.push_back(prefix + v + "_hidden");
        }
    };
    pairs("cb_c_def_var_", {"global", "global_init", "toplevel_static", "toplevel_static_init", "toplevel_extern",
                            "formal_list", "formal_auto", "formal_register", "local", "local_init",
                            "local_register", "local_register_init", "local_static", "local_static_init",
                            "local_extern"});
    add({"cb_c_ref_var_read", "cb_c_ref_var_write", "cb_c_ref_var_read_write", "cb_c_ref_var_addrof",
         "cb_c_ref_var_sizeof"});
    pairs("cb_c_def_", {"global_func_w_body", "global_func_wo_body", "toplevel_static_func_w_body",
                        "toplevel_static_func_wo_body", "global_extern_func_w_body", "toplevel_extern_func_wo_body",
                        "global_func_implicit", "global_proc_implicit", "local_func", "local_extern_func",
                        "local_static_func"});
    pairs("cb_c_ref_", {"func_call", "proc_call", "func_constant", "func_call_using_var", "proc_call_using_var"});
    add({"cb_c_def_label", "cb_c_def_label_hidden", "cb_c_ref_label", "cb_c_regular_string", "cb_c_c_fill_129",
         "cb_c_c_fill_130"});
    add({"cb_ansi_c_def_var_formal_list_auto", "cb_ansi_c_def_var_formal_list_auto_hidden",
         "cb_ansi_c_def_var_formal_list_register", "cb_ansi_c_def_var_formal_list_register_hidden"});
    for (const char *t : {"enum_tag", "struct_tag", "union_tag", "typedef", "builtin"}) {
        n.push_back(std::string("cb_ansi_c_ref_") + t + "_prototype");
        n.push_back(std::string("cb_ansi_c_ref_") + t + "_formals");
    }
    add({"cb_ansi_c_ref_pragma_name", "cb_ansi_c_ref_pragma_arg", "cb_ansi_c_bogus_entry"});
    // Yields 18 names, tags 218 to 235. The underscore appears only when both parts are present,
    // and two empty parts become "integer": 218 is cb_ansi_c_ref_number_integer, 219 ends in
    // "long", 224 in "hexadecimal" and 225 in "hexadecimal_long".
    for (const char *base : {"", "hexadecimal", "octal"})
        for (const char *k : {"", "long", "longlong", "unsigned", "unsignedlong", "unsignedlonglong"}) {
            std::string s = std::string(base) + (*base && *k ? "_" : "") + k;
            n.push_back("cb_ansi_c_ref_number_" + (s.empty() ? std::string("integer") : s));
        }
    add({"cb_ansi_c_ref_number_float", "cb_ansi_c_ref_number_double", "cb_ansi_c_ref_number_longdouble",
         "cb_ansi_c_ref_character", "cb_ansi_c_ref_widecharacter"});
    // Brings the total to exactly 250; suffix 41 is tag 241.
    fill("cb_ansi_c_ansi_c_fill_", 41, 50);
    return n;
}

// The kind table: the language's name and versions, then the tags 1 to 250, each a name and
// its value's text.
std::vector<std::pair<std::string, std::string>> tag_pairs()
{
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"CB_CURRENT_LANGUAGE", "ansi_c"}, {"CB_CURRENT_MAJOR_VERSION", "1"}, {"CB_CURRENT_MINOR_VERSION", "1"}};
    std::vector<std::string> names = tag_names();
    // Indexes start at 0 and tags at 1, hence the added one; 0 stays free to mean that a unit has
    // no tag yet.
    for (std::size_t i = 0; i < names.size(); ++i)
        pairs.emplace_back(names[i], std::to_string(i + 1));
    return pairs;
}

// NAME's value in TABLE, -1 when it has none; an empty TABLE is first filled from the PAIRS
// whose value reads as a decimal number.
int cb_ex_find_semtag_value_engine(const char *name, std::unordered_map<std::string, int> &table,
                                   const std::vector<std::pair<std::string, std::string>> &pairs)
{
    // The caller keeps TABLE between calls, so the pairs are parsed only while it is empty. NAME
    // must not be null, since it is turned into a std::string for the search.
    if (table.empty()) {
        for (const auto &[n, value] : pairs) {
            char *end = nullptr;
            long v = std::strtol(value.c_str(), &end, 10);
            // The whole text must be consumed: "ansi_c" stops strtol at its first letter and is
            // skipped, while both version entries pass and can be looked up as 1. The test for
            // empty text is needed because strtol would also end at the terminator there.
            if (!value.empty() && !*end)
                table.emplace(n, static_cast<int>(v));
        }
    }
    auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

int tag_lookup(const char *name)
{
    // Both statics last for the whole run, so the names are built once, on the first lookup.
    static std::unordered_map<std::string, int> tags;
    static const std::vector<std::pair<std::string, std::string>> pairs = tag_pairs();
    return cb_ex_find_semtag_value_engine(name, tags, pairs);
}

const unsigned char *properties()
{
    // Indexed directly by tag, so 252 entries cover 0 to 250 with one to spare, and tags not set
    // below keep 0. For example, entry 33 belongs to cb_cpp_if_block_inactive. The array is static
    // because the language record keeps the pointer.
    static unsigned char p[252] = {};
    p[21] = p[22] = p[33] = 1;
    p[36] = p[38] = 10;
    p[39] = p[40] = p[41] = p[197] = 8;
    return p;
}

void write_sections(cb_file_record *file, cb_focus_container *c)
{
    // A file without a container has no units or edges to write.
    if (!c)
        return;
    cb_write_focus_vector_init(file);
    // All unit tables go into the vector before the sort, and the sections are written between the
    // sort and the cleanup. A type with no units in this file has no table, so null is passed for
    // it here and in the section loop.
    for (cb_type *t : unit_order)
        cb_write_focus_vector_add(file, c->units[t->slot].get());
    cb_write_focus_vector_sort(file);
    for (cb_type *t : unit_order)
        cb_write_focus_section(file, t->name, c->units[t->slot].get());
    cb_write_focus_vector_cleanup(file);
    for (cb_type *t : edge_order)
        cb_write_edge_section(file, t->name, c->edges[t->slot]);
}
}

// Listed in slot order, slot 1 first. The extern declaration in cb_lang.h gives this const array
// external linkage.
cb_type *const cb_aux_ansi_c[11] = {&call,   &directory,   &function, &language,    &library, &macro,
                                    &obj_src, &object_file, &program,  &source_file, &src_src};

// The initializer calls properties(), so static initializers in other source files should not
// count on this record being ready.
const cb_language cb_lang_ansi_c = {"ansi_c", &language,    1,          1,           write_sections,
                                    properties(), &source_file, &object_file, &directory, unit_lookup,
                                    &src_src, &obj_src,     edge_lookup, tag_lookup};

// ---- constructors

namespace {
// Finds or creates the unit for NAME in the type's slot. NAME must be interned and must outlive
// the container: the table compares pointers and the unit stores the pointer uncopied. The same
// name under two types gives two units, as each slot has its own table.
cb_unit *cb_aux_record(cb_focus_container *c, const char *name, cb_type *type)
{
    auto &table = c->units[type->slot];
    if (!table)
        table = std::make_unique<cb_hash>(10, hsh_pointer_equal, hsh_pointer_string_hash);
    if (auto *u = static_cast<cb_unit *>(table->lookup(name)))
        return u;
    // The deque keeps elements at fixed addresses as it grows, which the table and the edges
    // depend on because they hold plain pointers to units.
    cb_unit *u = &c->unit_store.emplace_back();
    u->name = name;
    table->insert(name, u);
    return u;
}
}

void cb_focus_record(cb_focus_container *c, const char *name, int start, int end, cb_type *type, int tag)
{
    cb_unit *u = cb_aux_record(c, name, type);
    u->type = type;
    // A default tag never replaces one already set, but any other tag does. For Function (default
    // 51), a new unit given 51 takes it, a later 163 replaces it, and another 51 leaves 163 in
    // place.
    if (!(u->tag && tag == type->default_tag))
        u->tag = tag;
    // Ranges add up over repeated calls for the same unit, without merging or removal of
    // duplicates.
    u->ranges.push_back({start, end});
}

cb_unit *cb_node_record(cb_focus_container *c, const char *name, cb_type *type)
{
    cb_unit *u = cb_aux_record(c, name, type);
    u->type = type;
    // Only an untagged unit gets the default, so naming a unit as an edge end does not disturb a
    // tag set by cb_focus_record.
    if (!u->tag)
        u->tag = type->default_tag;
    return u;
}

// Appends without looking for duplicates, so repeated calls between the same two units stay
// separate edges, each with its line. TAG is stored as given, with no fallback to default_tag.
// FROM and TO are borrowed, so their container must live as long as the edge is used.
void cb_edge_record(cb_focus_container *c, cb_type *type, int tag, cb_unit *from, cb_unit *to, int line)
{
    c->edges[type->slot].push_back({type, tag, line, from, to});
}
