// The journal's scanner: tokens of the bound journal bytes for the journal grammar.
#ifndef FORGEBAY_AN_JOURNAL_LEXER_H
#define FORGEBAY_AN_JOURNAL_LEXER_H

#include <cstdint>
#include <deque>
#include <string>

#include "journal_grammar.hpp"
#include "timespec.h"

class Experiment;

class Journal_lexer {
 public:
  // last_token: the last keyword matched, kept from one parse to the next.
  Journal_lexer(const char* data, std::uint32_t count, int& last_token)
      : p_(data), left_(count), last_token_(last_token) {}
  int next(JRN_YYSTYPE* value);

  static constexpr std::size_t text_size = 200;   // token text buffer
  static constexpr std::size_t word_size = 99;

 private:
  int getc();
  void ungetc() { p_--, left_++; }
  int word(int c, JRN_YYSTYPE* value);
  int ll_parse_cstring(JRN_YYSTYPE* value);
  const char* keep(const std::string& s) { return store_.emplace_back(s).c_str(); }

  const char* p_;
  std::uint32_t left_;
  int& last_token_;
  bool ll_firstline = true;
  bool ll_comment = false;
  bool ll_filename = false;
  Timespec ts_;
  std::deque<std::string> store_;   // texts handed out during the parse
};

// What one parse shares between the parser and the experiment.
struct Journal_parse {
  Experiment& exp;
  Journal_lexer& lexer;
  int errors = 0;
  bool exited = false;
};

int jrn_yyparse(Journal_parse& jp);

#endif
