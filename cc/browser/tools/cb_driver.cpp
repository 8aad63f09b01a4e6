// Drives the entry interface as the preprocessor does, one call a line of standard input:
//   push NAME LINE | pop | cancel | multiple | poundline | xrdump | endxrdump
//   closetop (the top leaves the stack and is queued) | writequeued
//   sym NAME LINE TAG | occurrences NAME COUNT (on lines 1, 2 ..., tag 158)
//   xref NAME LINE TAG OTHER OTHER_TAG | adjust TAG | adjust_in FILE TAG
//   lineids WORD... | inactive FIRST LAST | proto LINE TEXT
//   focus NAME START END TYPE TAG | fstart NAME LINE TYPE | fend LINE TYPE | edge FROM TO LINE
// TYPE is a unit type name of the C record. The stab callback prints "stab NAME".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cb_enter.h"

const char *cb_program_name = "cpass";
int cb_callback_write_stab(const char *database)
{
    std::printf("stab %s\n", database);
    std::fflush(stdout);
    return 0;
}

int main()
{
    cb_kelvo_cache_init();
    cb_kelvo_config_init();
    cb_enter_start2(0, &cb_lang_ansi_c);
    auto type = [](const std::string &name) { return cb_lang_ansi_c.unit_lookup(name.c_str()); };
    std::uint32_t *last = nullptr;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string op, name, other;
        int a = 0, b = 0, c = 0;
        in >> op;
        if (op == "push") {
            in >> name >> a;
            cb_enter_push_file2(name.c_str(), a, 1, cb_aux_ansi_c[9], cb_aux_ansi_c[7], cb_aux_ansi_c[1],
                                cb_aux_ansi_c[10], cb_aux_ansi_c[6]);
        } else if (op == "pop") {
            cb_enter_pop_file();
        } else if (op == "cancel") {
            cb_enter_cancel_file();
        } else if (op == "multiple") {
            cb_enter_set_multiple();
        } else if (op == "closetop") {
            cb_file_record *top = cb_enter_pop_file_delayed();
            cb_enter_pop_file_delayed2();
            cb_enter_close(top);
        } else if (op == "writequeued") {
            cb_enter_close(nullptr);
        } else if (op == "xrdump") {
            cb_enter_start_xr_dump();
        } else if (op == "endxrdump") {
            cb_enter_end_xr_dump();
        } else if (op == "poundline") {
            cb_enter_pound_line_seen2();
        } else if (op == "sym") {
            in >> name >> a >> b;
            last = cb_enter_symbol(name.c_str(), a, b);
        } else if (op == "occurrences") {
            long count = 0;
            in >> name >> count;
            for (long i = 0; i < count; ++i)  // no heap of the driver's own between the entries
                cb_enter_symbol(name.c_str(), static_cast<int>(i % 100000) + 1, 158);
        } else if (op == "xref") {
            in >> name >> a >> b >> other >> c;
            last = cb_enter_symbol_xref(name.c_str(), a, b, other.c_str(), c);
        } else if (op == "adjust") {
            in >> a;
            cb_enter_adjust_tag2(last, a);
        } else if (op == "adjust_in") {
            in >> a >> b;
            cb_enter_adjust_tag(a, last, b);
        } else if (op == "lineids") {
            std::vector<std::uint32_t> words;
            for (unsigned long w; in >> w;)
                words.push_back(static_cast<std::uint32_t>(w));
            cb_enter_line_id_block(words.data(), static_cast<int>(words.size()));
        } else if (op == "inactive") {
            in >> a >> b;
            cb_enter_inactive_lines(a, b);
        } else if (op == "proto") {
            in >> a;
            std::getline(in >> std::ws, name);
            cb_enter_prototype(name.c_str(), a);
        } else if (op == "focus") {
            in >> name >> a >> b >> other >> c;
            cb_enter_focus_item2(name.c_str(), a, b, type(other), c);
        } else if (op == "fstart") {
            in >> name >> a >> other;
            cb_enter_focus_item_start(name.c_str(), a, type(other));
        } else if (op == "fend") {
            in >> a >> other;
            cb_enter_focus_item_end(a, type(other));
        } else if (op == "edge") {
            in >> name >> other >> a;
            cb_enter_graph_edge(name.c_str(), cb_aux_ansi_c[2], other.c_str(), cb_aux_ansi_c[2], cb_aux_ansi_c[0], a);
        } else if (!op.empty()) {
            std::fprintf(stderr, "cb_driver: unknown call %s\n", op.c_str());
            return 2;
        }
    }
    return 0;
}
