/*
 * Sums module sizes, prepares the shown names of functions and finds the functions on a page of a
 * segment. Switching between short and long names relies on the position of the argument list that
 * set_name records.
 */
#include "histable.h"

#include <vector>

#include "demangle.h"
#include "experiment.h"

int Module::size() const {
  std::uint32_t sum = 0;
  for (const Function* f : functions) sum += static_cast<std::uint32_t>(f->size);
  return static_cast<int>(sum);
}

void Function::set_name(const std::string& mangled) {
  args_at_ = no_args;
  int lang = module ? module->language : 0;
  if (lang == 0 || lang == 1 || lang == 4) {
    std::vector<char> buffer(8192);
    if (cplus_demangle(mangled.c_str(), buffer.data(), static_cast<int>(buffer.size())) == 0) {
      name = buffer.data();
      args_at_ = name.find('(');
      return;
    }
  }
  name = mangled;
}

void Function::convert_to_short_name() {
  // Writing a null in place keeps the full text for convert_to_long_name; name.size() still counts
  // all of it.
  if (args_at_ != no_args) name[args_at_] = '\0';
}

void Function::convert_to_long_name() {
  if (args_at_ != no_args) name[args_at_] = '(';
}

void Segment::get_function_range(int p, int* first, int* last) {
  *first = *last = -1;
  const std::uint64_t page = static_cast<std::uint32_t>(experiment ? experiment->pagesize : 0);
  // With base 0x10000 and 4096-byte pages, page 2 runs from 0x12000 to 0x12fff.
  const std::uint64_t lo = base_address + static_cast<std::uint64_t>(p) * page;
  const std::uint64_t hi = lo + page - 1;
  if (read_symbols() != 0) return;
  int n = 0;
  for (int i = 0; i < functions.size(); i++) {
    const Function* f = functions[i];
    if (f->address <= hi && f->address + f->size >= lo) {
      if (n++ == 0) *first = i;
    }
  }
  // Counting is enough because ascending addresses put the overlapping functions side by side.
  if (n) *last = *first + n - 1;
}
