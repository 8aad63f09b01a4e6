/*
 * Wraps POSIX regcomp and regexec; one flag tells whether a compiled pattern exists to run or
 * free.
 */
#include "regexp.h"

Regexp::~Regexp() {
  if (compiled_) regfree(&re_);
}

bool Regexp::compile(const char* pattern) {
  if (compiled_) regfree(&re_);
  compiled_ = regcomp(&re_, pattern, REG_NOSUB) == 0;
  return compiled_;
}

bool Regexp::step(const char* text) const {
  return compiled_ && regexec(&re_, text, 0, nullptr, 0) == 0;
}
