// A basic regular expression: `compile` once, then `step` finds it anywhere in a text. A
// pattern that does not compile matches nothing.
#ifndef FORGEBAY_REGEXP_H
#define FORGEBAY_REGEXP_H

#include <regex.h>

class Regexp {
 public:
  Regexp() = default;
  Regexp(const Regexp&) = delete;
  Regexp& operator=(const Regexp&) = delete;
  ~Regexp();

  // false when the pattern does not compile.
  bool compile(const char* pattern);
  // true when the compiled pattern matches somewhere in text.
  bool step(const char* text) const;

 private:
  regex_t re_{};
  bool compiled_ = false;
};

#endif
