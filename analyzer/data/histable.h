// The objects a histogram lists: load objects (segments), source files (modules), functions.
#ifndef FORGEBAY_AN_HISTABLE_H
#define FORGEBAY_AN_HISTABLE_H

#include <cstdint>
#include <string>

#include "span.h"
#include "vector.h"

class Experiment;
class Function;
class Module;

enum Histable_type { FUNCTION = 0, MODULE = 1, SEGMENT = 2, OTHER = 3 };

class Histable {
 public:
  virtual ~Histable() = default;
  virtual Histable_type get_type() const = 0;
  virtual int get_size() const { return 0; }
  const char* get_name() const { return name.c_str(); }

  std::int32_t included = 0;
  std::int32_t id = 0;
  std::string name;
  std::int32_t generation = 0;
  void* bucket = nullptr;
};

class Segment : public Histable {
 public:
  // Kinds: 0 a text segment with symbol tables, 1 another mapping, 4 the stack.
  enum { TEXT = 0, MAPPING = 1, STACK = 4, NEW = 6 };

  Histable_type get_type() const override { return SEGMENT; }
  int get_size() const override { return static_cast<int>(static_cast<std::uint32_t>(size)); }
  // 0 when the modules and functions are read (now or before), 1 when reading failed.
  int read_symbols();
  // The indexes of the first and last function overlapping page p of the segment, or -1
  // and -1.
  void get_function_range(int p, int* first, int* last);

  std::int32_t kind = NEW;
  std::uint64_t base_address = 0;
  std::uint64_t size = 0;
  std::uint64_t size_max = 0;   // largest mapping length the page data saw
  std::uint64_t size_min = 0;   // smallest one
  std::int32_t first_seen = 0;
  std::int32_t last_seen = 0;
  Vector<Function> functions;   // ascending address once the symbols are read
  Vector<Module> modules;
  Experiment* experiment = nullptr;
  Module* unknown_module = nullptr;
  bool closed = false;
  bool symbols_failed = false;
  bool symbols_read = false;
  bool shared = false;          // made by a command covering several segment records
  Span functions_extent;
  Span modules_extent;
};

class Module : public Histable {
 public:
  Histable_type get_type() const override { return MODULE; }
  int get_size() const override { return size(); }
  // The sum of the low 32 bits of the functions' sizes.
  int size() const;

  std::int32_t kind = 0;
  std::int32_t language = 0;    // 4 marks C++
  std::string file_name;
  Vector<Function> functions;
  Segment* segment = nullptr;
  bool reorderable = false;
};

class Function : public Histable {
 public:
  Histable_type get_type() const override { return FUNCTION; }
  int get_size() const override { return static_cast<int>(static_cast<std::uint32_t>(size)); }
  const char* get_mangled_name() const { return mangled_name.c_str(); }

  // Sets the shown name from the mangled one: demangled for modules of languages 0, 1 and 4.
  void set_name(const std::string& mangled);
  // The shown name without, or again with, its argument list (in place, for every holder).
  void convert_to_short_name();
  void convert_to_long_name();

  std::int32_t kind = 0;
  std::uint64_t address = 0;
  Module* module = nullptr;
  std::uint32_t word0 = 0, word1 = 0;
  std::uint64_t size = 0;
  std::uint64_t version3_word = 0;
  std::string mangled_name;

 private:
  static constexpr std::size_t no_args = std::string::npos;
  std::size_t args_at_ = no_args;  // the first '(' of the demangled name
};

class Other : public Histable {
 public:
  Histable_type get_type() const override { return OTHER; }
};

#endif
