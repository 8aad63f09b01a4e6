// The search-and-replace pattern engine: leftmost, first-found matches in one line of text,
// with 26 registers (a to z) that patterns assign ('$' letter) and replacements read
// ('<' letter '>'). The dialect: . [set] [^set] ^ (first only) | * + {n} {n,m} {n,} {,m}
// $x <x> and column sets <n>, <n-m>, <~k>. Process-wide, single-threaded.
#pragma once

extern "C" {
struct sr_pattern;

// The registers: heap copies of the texts last assigned, or null.
extern char *Sr_assign[26];
// The end-of-line character (0 at start): classes, '.' and searches stop there.
extern char Sr_eol;

// Null for a null or empty pattern, a syntax error or a pattern nested too deeply.
sr_pattern *sr_compile(const char *pattern);
void sr_free_re(sr_pattern *pattern);
// Length of the leftmost match, its start through START; -1 for no match or a null argument.
int sr_search(const sr_pattern *pattern, const char *text, const char **start);
// OUT receives TEXT with the match replaced by REPLACEMENT (registers substituted): 1, or 0
// for a null argument, a negative length or a malformed register item.
int sr_replace(const char *text, const char *match_start, int match_length, char *out, const char *replacement);
void sr_free_assign();

// Search (compiled or not) and, with a replacement, replace in TEXT (a buffer of 1000 bytes):
// sr_s/sr_cs give the position after the match or null; sr_sr/sr_csr 1 after one replacement;
// sr_srg/sr_csrg the number of replacements, each later search starting after the text put in.
// A result longer than 999 bytes is refused (0, TEXT unchanged).
const char *sr_s(const char *text, const char *pattern);
const char *sr_cs(const char *text, const sr_pattern *pattern);
int sr_sr(char *text, const char *pattern, const char *replacement);
int sr_csr(char *text, const sr_pattern *pattern, const char *replacement);
int sr_srg(char *text, const char *pattern, const char *replacement);
int sr_csrg(char *text, const sr_pattern *pattern, const char *replacement);
}
