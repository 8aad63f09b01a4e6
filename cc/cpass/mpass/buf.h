// The input buffer and the line tokenizer.
//
// Every open file is read into one buffer; tokens point into it. Lines are joined at
// backslash-newline, trigraphs replaced, comments and literals recognised, and directive lines
// handed to bf_directive. The buffer moves when it grows (adjust_tokens follows it) and, in the
// primary file, its data is moved down at the start of a new line: a token that points into the
// buffer is valid only until the next line is read in mode bf_output or bf_compile. Copy what
// must live longer (ch_saven).
//
// Hooks for the macro and include modules:
// - Output mode watches each identifier of a true group with st_ismacro until the line needs
//   tokens. A macro name starts a call watch: "(" is followed to its matching ")", any other
//   token ends the call before it. The line is cut after the call; the rest is the next piece
//   (restart), written without a marker. When the call runs to the end of the line, the list
//   ends with the line and ex_input completes it with bf_tokenize(nullptr, bf_findparen or
//   bf_inargs, head), which appends the next line's tokens to HEAD's list and returns the first
//   of them (null at the end of the file). The rest of a line cut after a call comes first, so
//   a name that ends an expansion can take its "(" from there. In bf_findparen a directive line
//   ends the search: it is held back, dispatched by the next call, and null is returned. In
//   bf_inargs a directive line is dispatched with mode bf_inargs and the next line is read.
// - Every line's list ends with a whitespace token whose text ends in a newline: the newline
//   itself, or a // comment (-B) running through it.
// - Including a file: fl_next calls bf_push (the new file's data goes above the includer's
//   unread data, line counters start at 0); at the end of an included file bf_tokenize calls
//   fl_prev, which calls bf_pop with the state bf_push returned.
// - gr_truepart decides per line; outside a true group only directive lines are tokenized, and
//   of those whose name is not a conditional only "#", the name and the newline. gr_check is
//   called once per file, when its end is read (before a last line without a newline is
//   processed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct tk_token;

extern long bf_lineno;   // current line of the current file
extern int bf_newlines;  // continued lines joined into the current logical line

// Browser line ids: the sum and length of a physical line not yet ended by a read.
struct bf_lineid {
    std::uint32_t sum = 0;
    std::uint32_t length = 0;
};

struct bf_state {
    std::size_t cur, prev, eod;
    long lineno;
    int newlines;
    bool eof;
    bf_lineid lineid;
};

void bf_init();
// The next list: MODE is bf_output, bf_compile, bf_inargs or bf_findparen. PREVIOUS is returned
// to the pool first. In bf_inargs and bf_findparen the tokens are appended to HEAD's list.
tk_token *bf_tokenize(tk_token *previous, int mode, tk_token *head);
long bf_curline();
char *bf_ptr();
// Pushes the buffer state of the includer; the next reads come from fl_curfile().
bf_state bf_push();
void bf_pop(const bf_state &saved);

// Browser data (-sb). The line-id records of a block of N bytes as read: one word per physical
// line ended in it (bits 0-18 the sum of its bytes, bits 20-31 its length, newline excluded);
// CARRY holds the line that the block leaves open. At the end of a file (null block) the open
// line, if any, gives the last record.
std::vector<std::uint32_t> bf_line_ids(const char *block, std::size_t n, bf_lineid &carry);
// The browser kind of a number or character constant (218 decimal, 224 hexadecimal, 230 octal,
// 236 float with f/F, 237 without suffix, 238 with l/L, 239 character, 240 wide character), or
// 0 for another token.
int bf_constant_kind(unsigned short kind, const char *text, std::size_t length);
