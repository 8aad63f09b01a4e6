/*
 * Reads a pointer file field by field in the order the fields are stored, stops at the first one
 * that fails and reports which it was, and turns the directory word found there into a path. The
 * readers share the stream's position: a delimiter that ends a token is pushed back, so the next
 * read starts right after the token.
 */
#include "pointer_file.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <vector>

namespace {

int skip_space(std::FILE* f) {
  int c;
  do c = std::getc(f);
  while (c != EOF && std::isspace(c));
  return c;
}

// A white-space-delimited word of at most limit characters; the rest of a longer word is
// left for the next read.
bool read_word(std::FILE* f, std::size_t limit, std::string* word) {
  int c = skip_space(f);
  if (c == EOF) return false;
  word->clear();
  while (c != EOF && !std::isspace(c)) {
    word->push_back(static_cast<char>(c));
    if (word->size() == limit) return true;
    c = std::getc(f);
  }
  if (c != EOF) std::ungetc(c, f);
  return true;
}

bool read_int(std::FILE* f, int* value) {
  int c = skip_space(f);
  bool negative = c == '-';
  if (c == '-' || c == '+') c = std::getc(f);
  if (c == EOF || !std::isdigit(c)) return false;
  long long v = 0;
  // Digits beyond INT_MAX are consumed but no longer added, so v cannot overflow: 99999999999 is
  // read to its last digit and yields INT_MAX.
  for (; c != EOF && std::isdigit(c); c = std::getc(f))
    if (v <= INT_MAX) v = v * 10 + (c - '0');
  if (c != EOF) std::ungetc(c, f);
  if (v > INT_MAX) v = INT_MAX;
  *value = static_cast<int>(negative ? -v : v);
  return true;
}

}  // namespace

// Fields read before a failure stay set in out.
Pointer_file::Stage read_pointer_file(std::FILE* f, Pointer_file& out) {
  if (std::fread(&out.magic, 1, sizeof out.magic, f) != sizeof out.magic)
    return Pointer_file::NO_MAGIC;
  if (!read_int(f, &out.version)) return Pointer_file::NO_VERSION;
  if (!read_word(f, 256, &out.host)) return Pointer_file::NO_HOST;
  if (!read_word(f, 1023, &out.directory)) return Pointer_file::NO_DIRECTORY;
  return Pointer_file::COMPLETE;
}

bool experiment_directory(const std::string& path, const std::string& word, std::string* dir) {
  if (!word.empty() && word[0] == '/') {
    *dir = word;
    return true;
  }
  std::string pointer_dir;
  std::string::size_type slash = path.rfind('/');
  if (!path.empty() && path[0] == '/') {
    // For "/p.er" the slash is at 0 and pointer_dir is empty; the last assignment then gives "/" +
    // word.
    pointer_dir = path.substr(0, slash);
  } else {
    std::vector<char> cwd(1024);
    if (!getcwd(cwd.data(), cwd.size())) {
      std::perror("getcwd failed");
      return false;
    }
    pointer_dir = cwd.data();
    // With the current directory /w, "a/p.er" and the word "exp" give "/w/a/exp".
    if (slash != std::string::npos) pointer_dir += "/" + path.substr(0, slash);
  }
  *dir = pointer_dir.empty() ? "/" + word : pointer_dir + "/" + word;
  return true;
}
