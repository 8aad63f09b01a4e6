// What labels, assignments and the pseudo-ops do in pass 1.
#pragma once
#include <cstdint>
#include <string>

#include "actions.h"
#include "expr.h"
#include "fltconv.h"
#include "sect.h"

struct symbol;

void stmt_end();
void deflabel(symbol *sym);
void ps_assign(symbol *sym, const exp_value &v);
void ps_binding(symbol *sym, int binding);
void ps_comm(symbol *sym, const exp_value &size, const exp_value *align);
// .lcomm and .bss with operands; DIRECTIVE names the pseudo-op in messages.
void ps_lcomm(symbol *sym, const exp_value &size, const exp_value *align, const char *directive);
void ps_switch(const char *name, std::uint32_t attributes, std::uint32_t type);
void ps_section(symbol *sym, const std::string *flags, std::uint32_t type);
void ps_previous();
void ps_align(const exp_value &n);
void ps_zalign(const exp_value &n, const exp_value &test);
void ps_zero(const exp_value &n);
void ps_version(const std::string &version);
void ps_size(symbol *sym, const exp_value &v);
void ps_type(symbol *sym, int type);
void ps_obsolete_form(const char *text);  // one-operand .size and .type
// The old debugging directives: errors, or under -T the description records.
enum obsolete_directive { OB_LN, OB_DEF, OB_DIM, OB_LINE, OB_SCL, OB_TAG, OB_VAL, OB_ENDEF };
void ps_obsolete(int directive, const exp_value *operand);
// Local storage in ".bss" (.lcomm, .bss, and .comm symbols made local).
void bss(symbol *sym, std::uint32_t size, std::uint32_t alignment);

// .byte (8), .value/.2byte (16), .long/.4byte (32).
void data_begin(int width);
void data_item(const exp_value &v);
void data_field(std::int32_t width, const exp_value &v);
void data_end();
void float_item(flt_value v, bool negative);
