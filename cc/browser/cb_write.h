// Writing a file record as a .bd into the cache.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cb_enter.h"

void cb_write_cb_file(cb_file_record *file);
int cb_do_callback(int value);
int cb_check_root_file(int value);
// The six characters that name a hash.
std::string cb_hash2string(std::uint32_t hash);

// Steps the language's section writer drives.
void cb_write_focus_vector_init(cb_file_record *file);
void cb_write_focus_vector_add(cb_file_record *file, cb_hash *units);
void cb_write_focus_vector_sort(cb_file_record *file);
void cb_write_focus_section(cb_file_record *file, const char *type_name, cb_hash *units);
void cb_write_focus_vector_cleanup(cb_file_record *file);
void cb_write_edge_section(cb_file_record *file, const char *type_name, const std::vector<cb_edge> &edges);
