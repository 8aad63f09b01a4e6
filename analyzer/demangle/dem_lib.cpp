// The demangler's entry points: scheme choice, the buffer contract, hooks and the library lock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "dem_cfront.h"
#include "dem_cxfe0.h"
#include "dem_internal.h"
#include "demangle.h"

extern "C" void __dem_default_fatal_func(const char* message) {
  std::fprintf(stderr, "demangle fatal internal error: %s\n", message ? message : "");
  std::exit(1);
}

namespace dem {

[[noreturn]] void fatal(dem_fatal_hook hook, const char* message) {
  (hook ? hook : __dem_default_fatal_func)(message);
  throw Abandon();
}

namespace {

// Every scheme keeps its parse state in process-wide variables.
std::mutex lib_lock;
bool abandoned = false;

// The hook in force during an entry point: the scheme gives the name up, nothing is printed.
void abandon_hook(const char*) { abandoned = true; }

// Installs the abandoning hooks for one call; the previous ones come back on the way out.
class Hooks {
 public:
  Hooks() : cfront_(__dem_cfront_hook()), cxfe0_(__dem_fatal) {
    abandoned = false;
    __dem_init_cfront(abandon_hook);
    __dem_fatal = abandon_hook;
  }
  ~Hooks() {
    __dem_init_cfront(cfront_);
    __dem_fatal = cxfe0_;
  }
  Hooks(const Hooks&) = delete;
  Hooks& operator=(const Hooks&) = delete;

 private:
  dem_fatal_hook cfront_;
  dem_fatal_hook cxfe0_;
};

bool starts(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

int demangle(const char* name, char* buffer, int len, int noret) {
  if (!name || !*name) return 1;
  if (!buffer || len <= 0) return -1;
  Hooks hooks;

  if (starts(name, "$p") || starts(name, "__0")) {
    if (__dem_parse_cxfe0(name) == 0 && !abandoned) {
      __do_variants = 1;
      return __dem_print_cxfe0(buffer, len);
    }
    return copy_text(name, buffer, len, 1);
  }

  if (starts(name, "__1")) {
    int result = 0;
    // A name the scheme gave up on (too large) comes back copied; a rejected one goes on.
    if (cxfe1_demangle(name, buffer, len, noret, abandon_hook, &result)) return result;
    abandoned = false;
  }

  alignas(8) static char arena[DEM_CFRONT_ARENA];
  static char text[DEM_CFRONT_BUFSIZE];
  dem_name n;
  if (__dem_parse_cfront(name, &n, arena) == 0 && __dem_print_cfront(&n, text) == 0 && !abandoned)
    return copy_text(text, buffer, len, 0);
  return copy_text(name, buffer, len, 1);
}

}  // namespace

int copy_text(const char* text, char* buffer, int len, int status) {
  std::strncpy(buffer, text, static_cast<size_t>(len));
  if (status) return status;
  return std::strlen(text) >= static_cast<size_t>(len) ? -1 : 0;
}

}  // namespace dem

extern "C" {

int cplus_demangle(const char* name, char* buffer, int len) {
  std::lock_guard<std::mutex> guard(dem::lib_lock);
  return dem::demangle(name, buffer, len, 0);
}

int cplus_demangle_noret(const char* name, char* buffer, int len) {
  std::lock_guard<std::mutex> guard(dem::lib_lock);
  return dem::demangle(name, buffer, len, 1);
}

}  // extern "C"
