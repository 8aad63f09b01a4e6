#include "histable.h"

#include <vector>

#include "demangle.h"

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
  if (args_at_ != no_args) name[args_at_] = '\0';
}

void Function::convert_to_long_name() {
  if (args_at_ != no_args) name[args_at_] = '(';
}
