// libFuzzer target of the demangler's entry points. Every input is one name; each call must
// give -1, 0 or 1, write nothing past len, and leave a terminator within len on 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demangle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string name(reinterpret_cast<const char*>(data), size);
  for (int len : {1, 7, 64, 8192}) {
    for (auto entry : {cplus_demangle, cplus_demangle_noret}) {
      std::vector<char> buf(static_cast<std::size_t>(len) + 16, '\x5a');
      int r = entry(name.c_str(), buf.data(), len);
      if (r != -1 && r != 0 && r != 1) std::abort();
      for (std::size_t i = static_cast<std::size_t>(len); i < buf.size(); i++)
        if (buf[i] != '\x5a') std::abort();
      if (r == 0 && !std::memchr(buf.data(), 0, static_cast<std::size_t>(len))) std::abort();
    }
  }
  return 0;
}
