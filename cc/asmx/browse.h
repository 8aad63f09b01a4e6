// asmx's source-browser hooks: its language records, the symbols the lexer reports, the
// files it pushes, the line identifiers of each source line and the preprocessor's protocol.
#pragma once
#include <cstdio>
#include <string>

#include "cb_lang.h"

enum cb_orrel_as_tag {
    cb_orrel_as_decl_symbol = 71,
    cb_orrel_as_ref_symbol = 72,
    cb_orrel_as_ref_other_pseudo_op = 73,
    cb_orrel_as_ref_fp_pseudo_op = 74,
    cb_orrel_as_string = 75,
    cb_orrel_as_instruction = 76,
    cb_orrel_as_register = 77,
    cb_orrel_as_special_op = 78,
};

extern int cb_hidden;  // recording is suspended by the protocol
const cb_language &cb_lang_orrel_as();
const cb_language &cb_lang_cpp();

// Records TEXT at the current line when browsing and not hidden.
void browse_symbol(const std::string &text, int tag);
// Whether symbols are recorded at all (so a caller can skip making their texts).
bool browsing_symbols();
// The lexer's character source while browsing: counts the line, or follows the protocol.
int cb_as_cpp_protocol(std::FILE *in);
void cb_as_flush_line_id();
// Around each input: pushes a named input (without protocol) and pops at its end.
void browse_input_start(const std::string &name, bool from_stdin);
void browse_input_end(bool from_stdin);
void browse_end();
// A line marker of the preprocessor: flag 1 (or none) pushes FILE, flag 2 pops.
void browse_line_marker(const std::string &file, int flag);
void cb_cpp_set_aux_to_use(cb_type *source, cb_type *object, cb_type *directory, cb_type *src_src,
                           cb_type *obj_src);
