// dem_cli [-n] [-l LEN] [NAME...]: demangles each name (the arguments, else one per line of
// standard input) and prints "RESULT\tTEXT" per name. TEXT is the buffer up to its terminator,
// or exactly LEN bytes when there is none. -n uses cplus_demangle_noret. Test-only.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "demangle.h"

namespace {

int usage() {
  std::fputs("usage: dem_cli [-n] [-l LEN] [NAME...]\n", stderr);
  return 2;
}

void demangle_one(const std::string& name, int len, bool noret) {
  std::vector<char> buffer(len > 0 ? static_cast<size_t>(len) : 1, 0);
  int r = noret ? cplus_demangle_noret(name.c_str(), buffer.data(), len)
                : cplus_demangle(name.c_str(), buffer.data(), len);
  size_t n = len > 0 ? strnlen(buffer.data(), static_cast<size_t>(len)) : 0;
  std::printf("%d\t", r);
  std::fwrite(buffer.data(), 1, n, stdout);
  std::putchar('\n');
}

}  // namespace

int main(int argc, char** argv) {
  bool noret = false;
  int len = 8192;
  int c;
  opterr = 0;
  while ((c = getopt(argc, argv, "+nl:")) != -1) {
    switch (c) {
      case 'n':
        noret = true;
        break;
      case 'l': {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(optarg, &end, 10);
        if (errno || end == optarg || *end || v < INT_MIN || v > INT_MAX) return usage();
        len = static_cast<int>(v);
        break;
      }
      default:
        return usage();
    }
  }
  if (optind < argc) {
    for (int i = optind; i < argc; i++) demangle_one(argv[i], len, noret);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) demangle_one(line, len, noret);
  }
  return 0;
}
