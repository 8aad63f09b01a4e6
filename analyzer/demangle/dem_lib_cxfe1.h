// The cxfe1 scheme: names that begin with "__1".
//
// One __cxfe1_lib_demangler reads a mangled name once, left to right, and builds the readable
// text in __lcstrings as it goes. full_demangle returns a status: 0 demangled, 4 demangled but
// questionable, 5 syntax error, 6 reserved character, 7 unrecognized character, and 3 when a
// fixed limit was exceeded and the hook returned (the demangling was abandoned; abandoned()
// then tells so).
#ifndef FORGEBAY_DEM_LIB_CXFE1_H
#define FORGEBAY_DEM_LIB_CXFE1_H

#include <cstdint>
#include <memory>
#include <vector>

// A growable text with an inline buffer supplied by the declaring record (__lcstring_n<N>).
// data[len] is always a NUL; len is always below cap. A length that does not fit moves the
// text to a heap buffer of 2n+32 bytes.
class __lcstring {
 public:
  // No text grows beyond this many characters; a longer one throws too_long.
  static constexpr unsigned max_length = 16384;
  struct too_long {};

  char* data;
  unsigned len;
  unsigned cap;
  bool heap;

  __lcstring(const __lcstring&) = delete;
  __lcstring& operator=(const __lcstring&) = delete;
  ~__lcstring() { release(); }

  void allocate(unsigned n);
  void reallocate(unsigned n);
  void extendcopy(unsigned old_len, unsigned new_len);
  void extendshift(unsigned old_len, unsigned new_len, unsigned shift);

  void clear();
  void assign(const __lcstring& src);
  void assign(const char* text);
  void assign(const __lcstring& src, unsigned start, unsigned count);
  void assign(const char* text, unsigned start, unsigned count);
  void append(const __lcstring& src);
  void append(const char* text);
  void append(const __lcstring& src, unsigned start, unsigned count);
  void append(const char* text, unsigned start, unsigned count);
  void append(char c);
  // Appends with one blank in between where the two would otherwise read as one token.
  void append_spaced(const char* text);
  void append_spaced(const __lcstring& src);

  // The token-separation rule for the last character a of a text and the first b of the next.
  static bool needs_space(char a, char b);

 protected:
  __lcstring(char* inline_buffer, unsigned inline_size)
      : data(inline_buffer), len(0), cap(inline_size), heap(false), inline_(inline_buffer) {
    data[0] = '\0';
  }

 private:
  void release();
  void take_buffer(unsigned n);  // fresh heap buffer for a length n; content undefined
  void append_bytes(const char* p, unsigned n);
  void assign_bytes(const char* p, unsigned n);
  void append_spaced_bytes(const char* p, unsigned n);

  char* inline_;
};

namespace dem_cxfe1_detail {
template <unsigned N>
struct inline_storage {
  char buffer[N];
};
}  // namespace dem_cxfe1_detail

template <unsigned N>
class __lcstring_n : private dem_cxfe1_detail::inline_storage<N>, public __lcstring {
  static_assert(N >= 1, "the inline buffer holds at least the terminator");

 public:
  __lcstring_n() : __lcstring(this->buffer, N) {}
};

class __cxfe1_lib_demangler {
 public:
  typedef void (*fatal_hook)(const char* message);

  enum decl_form_t { DF_PLAIN = 0, DF_POINTER = 1, DF_REFERENCE = 2, DF_ARRAY = 3, DF_FUNCTION = 4 };
  enum func_form_t { FF_ORDINARY = 0, FF_CONSTRUCTOR = 1, FF_DESTRUCTOR = 2, FF_CONVERSION = 3,
                     FF_NO_RESULT = 4 };

  struct type_info {
    explicit type_info(decl_form_t form) : decl_form(form) {}
    explicit type_info(const char* text) : decl_form(DF_PLAIN) { part1.assign(text); }
    decl_form_t decl_form;
    __lcstring_n<60> part1;  // in front of a declared name
    __lcstring_n<60> part2;  // the declarator's front
    __lcstring_n<60> part3;  // the declarator's back
  };

  struct name_info {
    __lcstring_n<30> base_name;
    __lcstring_n<60> arg_text;
    __lcstring_n<120> full_text;
  };

  static constexpr unsigned max_types = 512;
  static constexpr unsigned max_names = 512;
  static constexpr unsigned max_components = 128;
  // Types and template arguments nested deeper than this are not followed.
  static constexpr unsigned max_depth = 512;

  bool suppress_variants = false;
  bool omit_result_types = false;
  bool abbreviate_nested = false;
  int status = 0;
  bool questionable = false;

  explicit __cxfe1_lib_demangler(fatal_hook hook);
  virtual ~__cxfe1_lib_demangler();
  __cxfe1_lib_demangler(const __cxfe1_lib_demangler&) = delete;
  __cxfe1_lib_demangler& operator=(const __cxfe1_lib_demangler&) = delete;

  virtual void report_too_hard(const char* file, int line);
  virtual void report_syntax_error(const char* file, int line);
  virtual void report_reserved_character(const char* file, int line);
  virtual void report_unrecognized_character(const char* file, int line);
  virtual void report_questionable(const char* file, int line);
  virtual void finalize_report();

  int full_demangle(const char* name, __lcstring& result);
  // The last full_demangle stopped because a fixed limit was exceeded (status 3).
  bool abandoned() const { return abandoned_; }

  // Tables. lookup_* of an index that is not in use reports a syntax error and returns the
  // builtin void type or null.
  type_info* allocate_type(decl_form_t form);
  type_info* lookup_type(unsigned long index);
  name_info* allocate_name();
  name_info* lookup_name(unsigned long index);
  unsigned types_in_use() const { return types_in_use_; }
  unsigned names_in_use() const { return names_in_use_; }
  unsigned types_allocated() const { return static_cast<unsigned>(types_.size()); }
  unsigned names_allocated() const { return static_cast<unsigned>(names_.size()); }
  const type_info& builtin(unsigned i) const { return *builtins_[i]; }
  static constexpr unsigned builtin_count = 18;

  // Lexical elements, reading at the cursor.
  void set_cursor(const char* p) { cursor_ = p; }
  const char* cursor() const { return cursor_; }
  std::uint64_t eval_cardinal();
  void parse_cardinal(__lcstring& out, bool spaced);
  void append_UTF8(__lcstring& out, std::uint32_t code_point);
  void parse_qstring(bool identifier, __lcstring& out);
  void parse_anon_location(__lcstring& out);

  // Names, entities and operators.
  void parse_entity(bool outermost, __lcstring& out);
  void parse_name(bool outermost, __lcstring& out);
  name_info* parse_subname(name_info* enclosing, bool record_enclosing_as_type, bool outermost);
  int parse_operator(const __lcstring& class_name, __lcstring& out);
  void parse_arguments(__lcstring& out);

  // Types.
  type_info* parse_subtype(func_form_t form);
  void parse_type(__lcstring& out);
  void parse_parameters(__lcstring& out);

  // Calls the hook (__dem_default_fatal_func when none was given); when the hook returns, the
  // demangling is abandoned.
  [[noreturn]] void fatal(const char* message);

 private:
  struct abandon {};
  struct depth_guard;

  void reset();
  void call_hook(const char* message);
  static void append_decimal(__lcstring& out, std::uint64_t value, bool spaced);
  type_info* builtin_void() { return builtins_[7].get(); }
  type_info* parse_function_type(char code, func_form_t form);

  fatal_hook hook_;
  const char* cursor_ = nullptr;
  __lcstring_n<1> empty_class_name_;
  unsigned component_count_ = 0;
  unsigned depth_ = 0;
  bool abandoned_ = false;
  std::vector<std::unique_ptr<type_info>> types_;
  unsigned types_in_use_ = 0;
  std::unique_ptr<type_info> builtins_[builtin_count];
  std::vector<std::unique_ptr<name_info>> names_;
  unsigned names_in_use_ = 0;
};

#endif
