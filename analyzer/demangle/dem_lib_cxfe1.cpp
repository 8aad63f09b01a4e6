// The cxfe1 scheme: the demangler object, its strings, lexical elements, names and types.
#include "dem_lib_cxfe1.h"

#include "dem_internal.h"
#include "demangle.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------------------------
// __lcstring

namespace {

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The capacity always exceeds n, which leaves a byte for the terminator. Doubling keeps repeated
// appends from reallocating every time: 60 characters ask for 152 bytes.
unsigned grown_cap(unsigned n) {
  if (n > __lcstring::max_length) throw __lcstring::too_long{};
  return 2 * n + 32;
}

// Compares by subtraction so that the test itself cannot wrap. b is checked first, since
// max_length - b would wrap for a larger b.
unsigned checked_sum(unsigned a, unsigned b) {
  if (b > __lcstring::max_length || a > __lcstring::max_length - b) throw __lcstring::too_long{};
  return a + b;
}

}  // namespace

// Tells whether b directly after a would merge with it into another token. "unsigned" and "int"
// need a space, and ">" before ">" gives "> >", but "int" and "*" may touch, and so may two stars.
bool __lcstring::needs_space(char a, char b) {
  if (is_alnum(a) && is_alnum(b)) return true;
  if (is_alnum(a) && (b == '#' || b == '_')) return true;
  if ((a == '#' || a == '_') && is_alnum(b)) return true;
  static const char* const pairs[] = {"*=", "//", "/=", "/*", "%=", "%>", "%:", ":>", "++",
                                      "+=", "--", "->", "-=", "<%", "<:", "<<", "<=", ">>",
                                      ">=", "==", "&&", "&=", "||", "|=", "^="};
  for (const char* p : pairs)
    if (p[0] == a && p[1] == b) return true;
  return false;
}

// data points either at inline_ or at a heap block, and the heap flag decides whether it may be
// deleted.
void __lcstring::release() {
  if (heap) delete[] data;
  data = inline_;
  heap = false;
}

// The new block is obtained before the old one goes, so a failed allocation leaves the string as
// it was. The old text is not carried over and len is not touched; callers set both.
void __lcstring::take_buffer(unsigned n) {
  unsigned c = grown_cap(n);
  char* fresh = new char[c];
  if (heap) delete[] data;
  data = fresh;
  cap = c;
  heap = true;
}

// The n characters are left uninitialised for the caller to fill; only the terminator is in place.
void __lcstring::allocate(unsigned n) {
  take_buffer(n);
  len = n;
  data[n] = '\0';
}

// Gives an empty string with room for n characters, unlike allocate, which already counts them in
// len.
void __lcstring::reallocate(unsigned n) {
  take_buffer(n);
  len = 0;
  data[0] = '\0';
}

// Grows the buffer and keeps the first old_len characters, cut to len if fewer exist. len itself
// stays as it was, so the caller must update it after adding text.
void __lcstring::extendcopy(unsigned old_len, unsigned new_len) {
  unsigned c = grown_cap(new_len);
  if (old_len > len) old_len = len;
  char* fresh = new char[c];
  std::memcpy(fresh, data, old_len);
  fresh[old_len] = '\0';
  if (heap) delete[] data;
  data = fresh;
  cap = c;
  heap = true;
}

// Like extendcopy, but moves the kept text up by shift and fills the gap with zero bytes. "abc"
// with shift 2 and new_len 5 gets 42 bytes and the text starts at index 2. len is left to the
// caller.
void __lcstring::extendshift(unsigned old_len, unsigned new_len, unsigned shift) {
  unsigned c = grown_cap(new_len);
  if (old_len > len) old_len = len;
  // The gap, the kept text and the terminator must all fit in c bytes; the subtraction form avoids
  // a wrapping sum.
  if (shift > c - 1 - old_len) throw too_long{};
  char* fresh = new char[c];
  std::memset(fresh, 0, shift);
  std::memcpy(fresh + shift, data, old_len);
  fresh[shift + old_len] = '\0';
  if (heap) delete[] data;
  data = fresh;
  cap = c;
  heap = true;
}

void __lcstring::clear() {
  len = 0;
  data[0] = '\0';
}

void __lcstring::assign_bytes(const char* p, unsigned n) {
  // Equality also reallocates, because the terminator needs one byte beyond the n characters.
  if (n >= cap) {
    // The source may live in the buffer that is about to go.
    std::string keep(p, n);
    reallocate(n);
    std::memcpy(data, keep.data(), n);
  } else {
    // memmove and not memcpy, since a string may be assigned a part of itself and the ranges then
    // overlap.
    std::memmove(data, p, n);
  }
  len = n;
  data[n] = '\0';
}

void __lcstring::append_bytes(const char* p, unsigned n) {
  if (n == 0) return;
  unsigned total = checked_sum(len, n);
  if (total >= cap) {
    // extendcopy deletes the old buffer, and p points into it when a string is appended to itself,
    // so the bytes are copied out first.
    std::string keep(p, n);
    extendcopy(len, total);
    std::memcpy(data + len, keep.data(), n);
  } else {
    std::memmove(data + len, p, n);
  }
  len = total;
  data[len] = '\0';
}

// Puts a space between the existing text and the new text only where needs_space asks for one.
// Empty new text adds nothing, not even the space.
void __lcstring::append_spaced_bytes(const char* p, unsigned n) {
  if (n == 0) return;
  if (len > 0 && needs_space(data[len - 1], p[0])) {
    // Appending the space may replace the buffer or overwrite the old terminator, so text that
    // lives in this string is copied beforehand.
    std::string keep(p, n);
    append(' ');
    append_bytes(keep.data(), n);
  } else {
    append_bytes(p, n);
  }
}

void __lcstring::assign(const __lcstring& src) {
  if (&src != this) assign_bytes(src.data, src.len);
}

void __lcstring::assign(const char* text) { assign_bytes(text, static_cast<unsigned>(std::strlen(text))); }

// Substring form. A start at or past the end gives an empty string, and count is cut to what
// remains: "abcdef" from 4 for 10 yields "ef".
void __lcstring::assign(const __lcstring& src, unsigned start, unsigned count) {
  if (start >= src.len) {
    clear();
    return;
  }
  if (count > src.len - start) count = src.len - start;
  assign_bytes(src.data + start, count);
}

void __lcstring::assign(const char* text, unsigned start, unsigned count) {
  std::size_t n = std::strlen(text);
  if (start >= n) {
    clear();
    return;
  }
  if (count > n - start) count = static_cast<unsigned>(n - start);
  assign_bytes(text + start, count);
}

void __lcstring::append(const __lcstring& src) { append_bytes(src.data, src.len); }

void __lcstring::append(const char* text) { append_bytes(text, static_cast<unsigned>(std::strlen(text))); }

// Clamps like the substring assign, but a start past the end leaves this string unchanged instead
// of clearing it.
void __lcstring::append(const __lcstring& src, unsigned start, unsigned count) {
  if (start >= src.len) return;
  if (count > src.len - start) count = src.len - start;
  append_bytes(src.data + start, count);
}

void __lcstring::append(const char* text, unsigned start, unsigned count) {
  std::size_t n = std::strlen(text);
  if (start >= n) return;
  if (count > n - start) count = static_cast<unsigned>(n - start);
  append_bytes(text + start, count);
}

void __lcstring::append(char c) { append_bytes(&c, 1); }

void __lcstring::append_spaced(const char* text) {
  append_spaced_bytes(text, static_cast<unsigned>(std::strlen(text)));
}

void __lcstring::append_spaced(const __lcstring& src) { append_spaced_bytes(src.data, src.len); }

// ---------------------------------------------------------------------------------------------
// The demangler object

#define REPORT(kind) report_##kind(__FILE__, __LINE__)

namespace {

// The order must match the numbers in builtin_index. Builtins are kept apart from types_, so they
// take no number that a back reference could name.
const char* const builtin_texts[__cxfe1_lib_demangler::builtin_count] = {
    "bool",          "char",     "double",         "float",         "short",
    "int",           "long",     "void",           "wchar_t",       "long long",
    "unsigned char", "long double", "unsigned short", "unsigned",   "unsigned long",
    "signed char",   "unsigned long long", "..."};

// Type code -> index of builtin_texts.
int builtin_index(char c) {
  switch (c) {
    case 'b': return 0;
    case 'c': return 1;
    case 'd': return 2;
    case 'f': return 3;
    case 'h': return 4;
    case 'i': return 5;
    case 'l': return 6;
    case 'v': return 7;
    case 'w': return 8;
    case 'x': return 9;
    case 'C': return 10;
    case 'D': return 11;
    case 'H': return 12;
    case 'I': return 13;
    case 'L': return 14;
    case 'W': return 15;
    case 'X': return 16;
    case 'E': return 17;
    default: return -1;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// strchr also finds the terminator of the set, so a zero character has to be ruled out before the
// search.
bool in_set(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Gives null for codes without a fixed text. Constructors, destructors and conversions are among
// them; parse_operator handles those before it asks here.
const char* operator_text(char c) {
  switch (c) {
    case 'a': return "operator&";
    case 'b': return "operator<";
    case 'c': return "operator~";
    case 'd': return "operator-";
    case 'e': return "operator==";
    case 'f': return "operator()";
    case 'g': return "operator,";
    case 'h': return "operator>";
    case 'i': return "operator++";
    case 'j': return "operator&&";
    case 'k': return "operator delete";
    case 'l': return "operator<<";
    case 'm': return "operator%";
    case 'n': return "operator new";
    case 'o': return "operator|";
    case 'p': return "operator*";
    case 'q': return "operator/";
    case 'r': return "operator>>";
    case 's': return "operator+";
    case 'w': return "operator->";
    case 'x': return "operator^";
    case 'A': return "operator&=";
    case 'B': return "operator>=";
    case 'C': return "operator!";
    case 'D': return "operator-=";
    case 'E': return "operator!=";
    case 'F': return "operator[]";
    case 'G': return "operator=";
    case 'H': return "operator<=";
    case 'I': return "operator--";
    case 'J': return "operator||";
    case 'K': return "operator delete[]";
    case 'L': return "operator<<=";
    case 'M': return "operator%=";
    case 'N': return "operator new[]";
    case 'O': return "operator|=";
    case 'P': return "operator*=";
    case 'Q': return "operator/=";
    case 'R': return "operator>>=";
    case 'S': return "operator+=";
    case 'V': return "operator.*";
    case 'W': return "operator->*";
    case 'X': return "operator^=";
    default: return nullptr;
  }
}

}  // namespace

// Bounds the recursion on the C++ stack. Every recursive path runs through parse_entity or
// parse_subtype, and both hold a guard. If the constructor throws, the destructor does not run and
// the count stays raised until reset clears it.
struct __cxfe1_lib_demangler::depth_guard {
  explicit depth_guard(__cxfe1_lib_demangler& d) : d_(d) {
    if (++d_.depth_ > max_depth) d_.fatal("maximum nesting depth exceeded");
  }
  ~depth_guard() { --d_.depth_; }
  __cxfe1_lib_demangler& d_;
};

// The builtin types are created once per object and survive reset, so pointers to them stay valid
// across names.
__cxfe1_lib_demangler::__cxfe1_lib_demangler(fatal_hook hook) : hook_(hook) {
  for (unsigned i = 0; i < builtin_count; i++) builtins_[i] = std::make_unique<type_info>(builtin_texts[i]);
}

__cxfe1_lib_demangler::~__cxfe1_lib_demangler() = default;

// The parse functions test status to stop early, so a nonzero value ends the parse: 5 syntax, 6
// reserved, 7 unrecognized. questionable is a separate flag that lets parsing go on and turns into
// status 4 at the end.
void __cxfe1_lib_demangler::report_too_hard(const char*, int) { status = 3; }
void __cxfe1_lib_demangler::report_syntax_error(const char*, int) { status = 5; }
void __cxfe1_lib_demangler::report_reserved_character(const char*, int) { status = 6; }
void __cxfe1_lib_demangler::report_unrecognized_character(const char*, int) { status = 7; }
void __cxfe1_lib_demangler::report_questionable(const char*, int) { questionable = true; }
void __cxfe1_lib_demangler::finalize_report() {}

void __cxfe1_lib_demangler::call_hook(const char* message) {
  (hook_ ? hook_ : __dem_default_fatal_func)(message);
}

// Does not return, even if the hook does: the exception unwinds to full_demangle, which turns it
// into status 3.
void __cxfe1_lib_demangler::fatal(const char* message) {
  call_hook(message);
  throw abandon{};
}

// Only the in-use counts go back to zero. The type and name records stay allocated, and
// allocate_type and allocate_name hand them out again.
void __cxfe1_lib_demangler::reset() {
  status = 0;
  questionable = false;
  types_in_use_ = 0;
  names_in_use_ = 0;
  component_count_ = 0;
  depth_ = 0;
  abandoned_ = false;
}

// Returns 0 for a full result, 4 for a questionable one, 3 when abandoned, and 5 to 7 for input
// errors. After an input error result may hold partial text, so callers must look at the status
// first.
int __cxfe1_lib_demangler::full_demangle(const char* name, __lcstring& result) {
  reset();
  cursor_ = name;
  try {
    if (!name || std::strncmp(name, "__1", 3) != 0) {
      REPORT(syntax_error);
    } else {
      // Skips the "__1" prefix; what follows is a single entity.
      cursor_ = name + 3;
      result.clear();
      parse_entity(true, result);
    }
  } catch (const abandon&) {
    abandoned_ = true;
  } catch (const __lcstring::too_long&) {
    // The string code throws without calling the hook, so that is done here. For abandon, fatal
    // has already called it.
    abandoned_ = true;
    call_hook("demangled text too long");
  }
  // Abandoning overrides any status set earlier and discards the partial text.
  if (abandoned_) {
    status = 3;
    result.clear();
  } else if (status == 0 && questionable) {
    status = 4;
  }
  finalize_report();
  return status;
}

// A type's number is its position in allocation order, so parse_subtype must allocate at the same
// points as the encoding counts. The records are held by pointer, so an inner type in the caller's
// hands stays valid when types_ grows.
__cxfe1_lib_demangler::type_info* __cxfe1_lib_demangler::allocate_type(decl_form_t form) {
  if (types_in_use_ >= max_types) fatal("maximum number of types exceeded");
  type_info* t;
  if (types_in_use_ < types_.size()) {
    t = types_[types_in_use_].get();
    // A reused record still holds the text of an earlier name, so every part is cleared before it
    // is handed out.
    t->decl_form = form;
    t->part1.clear();
    t->part2.clear();
    t->part3.clear();
  } else {
    types_.push_back(std::make_unique<type_info>(form));
    t = types_.back().get();
  }
  types_in_use_++;
  return t;
}

// Numbers start at 0. A number not yet given out reports an error but still returns a usable type,
// which spares callers a null test.
__cxfe1_lib_demangler::type_info* __cxfe1_lib_demangler::lookup_type(unsigned long index) {
  if (index >= types_in_use_) {
    REPORT(syntax_error);
    return builtin_void();
  }
  return types_[index].get();
}

// Names are numbered from 0 as types are, in a separate table. parse_subname keeps its enclosing
// pointer across this call, which works because growing names_ does not move the records.
__cxfe1_lib_demangler::name_info* __cxfe1_lib_demangler::allocate_name() {
  if (names_in_use_ >= max_names) fatal("maximum number of names exceeded");
  name_info* n;
  if (names_in_use_ < names_.size()) {
    n = names_[names_in_use_].get();
    n->base_name.clear();
    n->arg_text.clear();
    n->full_text.clear();
  } else {
    names_.push_back(std::make_unique<name_info>());
    n = names_.back().get();
  }
  names_in_use_++;
  return n;
}

// Unlike lookup_type this returns null for an unknown number, so the caller has to test the
// result.
__cxfe1_lib_demangler::name_info* __cxfe1_lib_demangler::lookup_name(unsigned long index) {
  if (index >= names_in_use_) {
    REPORT(syntax_error);
    return nullptr;
  }
  return names_[index].get();
}

// ---------------------------------------------------------------------------------------------
// Lexical elements

std::uint64_t __cxfe1_lib_demangler::eval_cardinal() {
  // Base 26, highest digit first: lowercase letters continue the number and an uppercase letter is
  // its last digit. "F" is 5, and "bC" is 1 * 26 + 2 = 28.
  std::uint64_t value = 0;
  for (;;) {
    char c = *cursor_;
    if (is_lower(c)) {
      value = value * 26 + static_cast<std::uint64_t>(c - 'a');
      cursor_++;
    } else if (is_upper(c)) {
      value = value * 26 + static_cast<std::uint64_t>(c - 'A');
      cursor_++;
      return value;
    } else if (c == '\0' || is_digit(c) || c == '_') {
      // The offending character is not consumed, and the value so far is returned. Callers have to
      // test status before they trust it.
      REPORT(syntax_error);
      return value;
    } else {
      REPORT(unrecognized_character);
      return value;
    }
  }
}

void __cxfe1_lib_demangler::append_decimal(__lcstring& out, std::uint64_t value, bool spaced) {
  // The largest 64-bit value has 20 digits, so it fits together with its terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  if (spaced)
    out.append_spaced(text);
  else
    out.append(text);
}

void __cxfe1_lib_demangler::parse_cardinal(__lcstring& out, bool spaced) {
  append_decimal(out, eval_cardinal(), spaced);
}

// Writes one to six bytes, the longer forms covering values up to 0x7FFFFFFF; anything above is
// fatal.
void __cxfe1_lib_demangler::append_UTF8(__lcstring& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.append(static_cast<char>(cp));
    return;
  }
  if (cp >= 0x80000000u) fatal("ISO 10646 character out of range");
  int follow;
  unsigned char marker;
  if (cp <= 0x7FF) {
    follow = 1;
    marker = 0xC0;
  } else if (cp <= 0xFFFF) {
    follow = 2;
    marker = 0xE0;
  } else if (cp <= 0x1FFFFF) {
    follow = 3;
    marker = 0xF0;
  } else if (cp <= 0x3FFFFFF) {
    follow = 4;
    marker = 0xF8;
  } else {
    follow = 5;
    marker = 0xFC;
  }
  // The first byte carries the marker and the top bits, the following ones six bits each. 0x20AC
  // has two following bytes and becomes E2 82 AC.
  out.append(static_cast<char>(marker | (cp >> (6 * follow))));
  for (int i = follow - 1; i >= 0; i--) out.append(static_cast<char>(0x80 | ((cp >> (6 * i)) & 0x3F)));
}

// Reads a count and then that many characters. A quoted character, Q and its code as a cardinal,
// counts as one however long it is: "DaQcNb" has count 3 and code 2 * 26 + 13 = 65, which gives
// "aAb".
void __cxfe1_lib_demangler::parse_qstring(bool identifier, __lcstring& out) {
  std::uint64_t n = eval_cardinal();
  if (status != 0) return;
  for (std::uint64_t i = 0; i < n; i++) {
    char c = *cursor_;
    if (c == '\0') {
      REPORT(syntax_error);
      return;
    }
    cursor_++;
    if (c == 'Q') {
      std::uint64_t v = eval_cardinal();
      if (status != 0) return;
      if (v > 0xFFFFFFFFu) fatal("information lost in character quoting");
      std::uint32_t cp = static_cast<std::uint32_t>(v);
      // In identifier mode quoted ASCII punctuation turns into an underscore, so a file name such
      // as ab.c can become part of a name as "ab_c".
      if (identifier && cp < 128 && !is_alnum(static_cast<char>(cp)) && cp != '_') cp = '_';
      append_UTF8(out, cp);
    } else if (is_digit(c) || is_upper(c) || is_lower(c) || c == '_') {
      out.append(c);
    } else {
      // Other raw characters are kept in the text, but the result is marked as questionable.
      REPORT(questionable);
      out.append(c);
    }
  }
}

// The spaced number follows an underscore, so needs_space separates the two: "MCab" gives
// "__anon_line_ 12_of_ab".
void __cxfe1_lib_demangler::parse_anon_location(__lcstring& out) {
  out.append("__anon_line_");
  parse_cardinal(out, true);
  if (status != 0) return;
  out.append("_of_");
  parse_qstring(true, out);
}

// ---------------------------------------------------------------------------------------------
// Entities, names and operators

void __cxfe1_lib_demangler::parse_entity(bool outermost, __lcstring& out) {
  depth_guard guard(*this);
  char c = *cursor_;
  if (c == '\0') {
    REPORT(syntax_error);
    return;
  }
  if (in_set(c, "0123456789ADFGJMNOPQRTYZ_adfgjmopqrtyz")) {
    REPORT(reserved_character);
    return;
  }
  // Prefix text and suffix text of the literal forms around the spaced number.
  const char* before = nullptr;
  // Stays empty unless the literal's type has a suffix such as L or ULL.
  const char* after = "";
  switch (c) {
    case 'b':
      cursor_++;
      out.append_spaced("false");
      return;
    case 'B':
      cursor_++;
      out.append_spaced("true");
      return;
    case 'c':
    case 'n':
      cursor_++;
      parse_name(outermost, out);
      return;
    case 'C':
      cursor_++;
      parse_type(out);
      return;
    // The number comes before its type in the encoding but after it in the text, so it is held in
    // v while the type is written: "(T)3" for e, "(T)-3" for E.
    case 'e':
    case 'E': {
      cursor_++;
      std::uint64_t v = eval_cardinal();
      if (status != 0) return;
      out.append("(");
      parse_type(out);
      out.append(c == 'e' ? ")" : ")-");
      append_decimal(out, v, true);
      return;
    }
    case 'k': {
      cursor_++;
      std::uint64_t v = eval_cardinal();
      // Codes 0x20 to 0x7D print as quoted characters, with the quote and the backslash escaped.
      // Others print as numbers: 65 gives 'A', 10 gives (char)10.
      if (v >= 0x20 && v <= 0x7D) {
        out.append('\'');
        if (v == '\'' || v == '\\') out.append('\\');
        out.append(static_cast<char>(v));
        out.append('\'');
      } else {
        out.append("(char)");
        append_decimal(out, v, true);
      }
      return;
    }
    case 'h': before = "(short)"; break;
    case 'H': before = "(short)-"; break;
    case 'i': before = ""; break;
    case 'I': before = "-"; break;
    case 'K': before = "(char)-"; break;
    case 'l': before = ""; after = "L"; break;
    case 'L': before = "-"; after = "L"; break;
    case 's': before = "(signed char)"; break;
    case 'S': before = "(signed char)-"; break;
    case 'u': before = ""; after = "U"; break;
    case 'U': before = ""; after = "UL"; break;
    case 'v': before = "(unsigned short)"; break;
    case 'V': before = ""; after = "ULL"; break;
    case 'w': before = "(wchar_t)"; break;
    case 'W': before = "(unsigned char)"; break;
    case 'x': before = ""; after = "LL"; break;
    case 'X': before = "-"; after = "LL"; break;
    default:
      REPORT(unrecognized_character);
      return;
  }
  // The sign is part of the code letter and the cardinal has none: "HF" becomes "(short)-5" and
  // "xF" becomes "5LL".
  cursor_++;
  out.append(before);
  parse_cardinal(out, true);
  out.append(after);
}

void __cxfe1_lib_demangler::parse_name(bool outermost, __lcstring& out) {
  name_info* enclosing = nullptr;
  // A leading 0 and a cardinal fetch an already recorded name as the scope to continue from; if
  // "_" follows at once, that name is the whole result.
  if (*cursor_ == '0') {
    cursor_++;
    std::uint64_t index = eval_cardinal();
    if (status != 0) return;
    enclosing = lookup_name(index);
    if (!enclosing) return;
  }
  name_info* last = parse_subname(enclosing, false, outermost);
  // Null means that the name ended before any component was read.
  if (last)
    out.append(last->full_text);
  else
    REPORT(syntax_error);
}

// Reads components until "_", recording each with its full text and making it the scope of the
// next. "BaBb_" records "a" as name 0 and "a::b" as name 1, and returns the latter. On an error it
// returns the last finished scope, and status tells the caller.
__cxfe1_lib_demangler::name_info* __cxfe1_lib_demangler::parse_subname(
    name_info* enclosing, bool record_enclosing_as_type, bool outermost) {
  for (;;) {
    if (status != 0) return enclosing;
    if (*cursor_ == '_') {
      cursor_++;
      return enclosing;
    }
    bool local = false;
    std::uint64_t block = 0;
    // Marks a component local to the enclosing function; the cardinal is its block number, where 0
    // is not shown.
    if (*cursor_ == '1') {
      cursor_++;
      local = true;
      block = eval_cardinal();
      if (status != 0) return enclosing;
    } else if (record_enclosing_as_type && enclosing) {
      // A scope also takes a type number, before the component's own signature is read, so its
      // parameters can refer to the class by number. parse_name starts with the flag off, so a
      // scope fetched by back reference adds no type.
      type_info* t = allocate_type(DF_PLAIN);
      t->part1.assign(enclosing->full_text);
    }

    __lcstring_n<30> base;
    int form = omit_result_types ? FF_NO_RESULT : FF_ORDINARY;
    char c = *cursor_;
    if (is_upper(c) || is_lower(c)) {
      parse_qstring(false, base);
    } else if (c == '2') {
      cursor_++;
      // Constructor and destructor codes carry no name, so they borrow the scope's base name,
      // without its template arguments.
      const __lcstring& cls = enclosing ? static_cast<const __lcstring&>(enclosing->base_name)
                                        : empty_class_name_;
      form = parse_operator(cls, base);
      // Constructors, destructors and conversions keep their own form even when results are
      // omitted, since parse_function_type treats them differently.
      if (form == FF_ORDINARY && omit_result_types) form = FF_NO_RESULT;
    } else if (c == '9') {
      cursor_++;
      char d = *cursor_;
      if (d == 'a') {
        cursor_++;
        parse_anon_location(base);
      } else if (d == 'u') {
        cursor_++;
        parse_qstring(false, base);
      } else if (d == '\0') {
        REPORT(syntax_error);
      } else if (is_digit(d) || is_upper(d) || is_lower(d) || d == '_') {
        REPORT(reserved_character);
      } else {
        REPORT(unrecognized_character);
      }
    } else if (c == '7' || c == '8') {
      REPORT(reserved_character);
    } else if (c == '\0' || in_set(c, "013456_")) {
      REPORT(syntax_error);
    } else {
      REPORT(unrecognized_character);
    }
    if (status != 0) return enclosing;

    __lcstring_n<60> args;
    // Both codes open the same kind of argument list, which ends at "_".
    if (*cursor_ == '3' || *cursor_ == '4') {
      cursor_++;
      parse_arguments(args);
      if (status != 0) return enclosing;
    }
    if (*cursor_ == '5') {
      cursor_++;
      std::uint64_t variant = eval_cardinal();
      if (status != 0) return enclosing;
      // The variant is put behind the template arguments in the same string, so it follows the
      // base name, as in "A::A #Nvariant 1".
      if (!suppress_variants) {
        args.append_spaced("#Nvariant ");
        append_decimal(args, variant, true);
      }
    }

    __lcstring_n<120> full;
    bool typed = *cursor_ == '6';
    type_info* t = nullptr;
    if (typed) {
      cursor_++;
      // The type is read before the full name is built, because its parts go around it: part1 and
      // part2 before, part3 after. For a function returning int* and taking char, "int", "*" and
      // "(char)" give "int*f(char)".
      t = parse_subtype(static_cast<func_form_t>(form));
      if (status != 0) return enclosing;
      if (form == FF_ORDINARY) full.append(t->part1);
      full.append_spaced(t->part2);
    }
    if (enclosing) {
      // A local name shows its function in parentheses, as in "(f(int))::x", or "(f(int))#block
      // 2::x" for block 2.
      if (local) {
        full.append("(");
        full.append_spaced(enclosing->full_text);
        full.append(")");
        if (block != 0) {
          full.append("#block ");
          append_decimal(full, block, true);
        }
      } else if (typed) {
        full.append_spaced(enclosing->full_text);
      } else {
        full.append(enclosing->full_text);
      }
      full.append("::");
    }
    if (typed) {
      // The target type of a conversion becomes part of the base name, so "operator" turns into
      // "operator int" before it is recorded.
      if (form == FF_CONVERSION) base.append_spaced(t->part1);
      full.append_spaced(base);
      // With abbreviate_nested, typed names inside other names lose their template arguments and
      // parameters; the outermost name keeps both.
      if (!abbreviate_nested || outermost) {
        full.append_spaced(args);
        full.append_spaced(t->part3);
      }
    } else {
      full.append(base);
      full.append_spaced(args);
    }

    if (outermost && ++component_count_ > max_components) fatal("maximum number of names exceeded");
    // Recorded after the component's arguments and type were parsed, so names inside them have
    // smaller numbers than the component itself.
    name_info* rec = allocate_name();
    rec->base_name.assign(base);
    rec->arg_text.assign(args);
    rec->full_text.assign(full);

    enclosing = rec;
    record_enclosing_as_type = true;
  }
}

// Writes the name and returns the form that decides how the function type that follows is laid
// out. An unknown code writes "operator?" and sets status.
int __cxfe1_lib_demangler::parse_operator(const __lcstring& class_name, __lcstring& out) {
  char c = *cursor_;
  if (c == '\0') {
    REPORT(syntax_error);
    out.append("operator?");
    return FF_ORDINARY;
  }
  cursor_++;
  if (c == 't') {
    out.append(class_name);
    return FF_CONSTRUCTOR;
  }
  if (c == 'T') {
    out.append('~');
    out.append(class_name);
    return FF_DESTRUCTOR;
  }
  // Only the word is written here, since the target type comes later in the encoding;
  // parse_subname appends it.
  if (c == 'v') {
    out.append("operator");
    return FF_CONVERSION;
  }
  if (const char* text = operator_text(c)) {
    out.append(text);
    return FF_ORDINARY;
  }
  if (is_digit(c) || in_set(c, "UYZ_uyz"))
    REPORT(reserved_character);
  else
    REPORT(unrecognized_character);
  out.append("operator?");
  return FF_ORDINARY;
}

void __cxfe1_lib_demangler::parse_arguments(__lcstring& out) {
  out.append_spaced("<");
  bool first = true;
  // Stops at the end of the input too, which the test after the loop reports as a missing "_".
  while (*cursor_ != '_' && *cursor_ != '\0') {
    if (!first) out.append(",");
    first = false;
    parse_entity(false, out);
    if (status != 0) return;
  }
  if (*cursor_ == '\0') {
    REPORT(syntax_error);
    return;
  }
  cursor_++;
  // Spaced, so that nested lists close as "> >" and do not form a shift operator.
  out.append_spaced(">");
}

// ---------------------------------------------------------------------------------------------
// Types

__cxfe1_lib_demangler::type_info* __cxfe1_lib_demangler::parse_subtype(func_form_t form) {
  depth_guard guard(*this);
  char c = *cursor_;
  // Builtins return at once and take no type number, so back references count only the types made
  // by allocate_type.
  int b = builtin_index(c);
  if (b >= 0) {
    cursor_++;
    return builtins_[b].get();
  }
  // One digit names types 0 to 8 directly. Higher numbers use 9 and a cardinal that starts again
  // from 0, so "9A" is type 9 and "9C" is type 11.
  if (c >= '0' && c <= '8') {
    cursor_++;
    return lookup_type(static_cast<unsigned long>(c - '0'));
  }
  switch (c) {
    case '9': {
      cursor_++;
      std::uint64_t v = eval_cardinal();
      if (status != 0) return builtin_void();
      if (v >= types_in_use_) {  // also keeps v + 9 from wrapping
        REPORT(syntax_error);
        return builtin_void();
      }
      return lookup_type(static_cast<unsigned long>(v + 9));
    }
    case 'a': {
      cursor_++;
      std::uint64_t bound = eval_cardinal();
      if (status != 0) return builtin_void();
      type_info* inner = parse_subtype(FF_ORDINARY);
      type_info* t = allocate_type(DF_ARRAY);
      t->part1.assign(inner->part1);
      t->part2.assign(inner->part2);
      t->part3.assign(inner->part3);
      t->part3.append("[");
      append_decimal(t->part3, bound, true);
      t->part3.append("]");
      return t;
    }
    case 'A': {
      cursor_++;
      type_info* inner = parse_subtype(FF_ORDINARY);
      type_info* t = allocate_type(DF_ARRAY);
      t->part1.assign(inner->part1);
      t->part2.assign(inner->part2);
      t->part3.assign(inner->part3);
      t->part3.append("[]");
      return t;
    }
    case 'p':
    case 'r': {
      cursor_++;
      // The inner type is parsed first and so gets the lower number; the pointer comes after it.
      type_info* inner = parse_subtype(FF_ORDINARY);
      type_info* t = allocate_type(c == 'p' ? DF_POINTER : DF_REFERENCE);
      t->part1.assign(inner->part1);
      t->part2.assign(inner->part2);
      // Arrays and functions bind tighter than the star and need parentheses. For a pointer to an
      // array of 3 int, part1 is "int", part2 "(*" and part3 ")[3]", which join to "int(*)[3]".
      if (inner->decl_form == DF_PLAIN || inner->decl_form == DF_POINTER) {
        t->part2.append(c == 'p' ? "*" : "&");
        t->part3.assign(inner->part3);
      } else {
        t->part2.append(c == 'p' ? "(*" : "(&");
        t->part3.assign(")");
        t->part3.append(inner->part3);
      }
      return t;
    }
    case 'm': {
      cursor_++;
      __lcstring_n<120> cls;
      // The class comes before the member type in the encoding. It is kept in cls until the
      // member's form shows whether parentheses are needed: "int A::*" for plain data,
      // "void(A::*)(int)" for a function.
      parse_name(false, cls);
      if (status != 0) return builtin_void();
      type_info* inner = parse_subtype(FF_ORDINARY);
      type_info* t = allocate_type(DF_POINTER);
      t->part1.assign(inner->part1);
      t->part2.assign(inner->part2);
      if (inner->decl_form == DF_ARRAY || inner->decl_form == DF_FUNCTION) {
        t->part2.append("(");
        t->part2.append(cls);
        t->part2.append("::*");
        t->part3.assign(")");
        t->part3.append(inner->part3);
      } else {
        t->part2.append(cls);
        t->part2.append("::*");
        t->part3.assign(inner->part3);
      }
      return t;
    }
    case 'k':
    case 'o':
    case 'K': {
      cursor_++;
      // Passes form on, where the pointer and array cases pass FF_ORDINARY, so a const member
      // function still follows the rules for an omitted result or a conversion.
      type_info* inner = parse_subtype(form);
      // Keeps the inner form, so that a pointer to this qualified type still sees whether it needs
      // parentheses.
      type_info* t = allocate_type(inner->decl_form);
      t->part2.assign(inner->part2);
      t->part3.assign(inner->part3);
      const char* word = c == 'k' ? "const" : c == 'o' ? "volatile" : "volatile const";
      // The place of the word depends on the form: before a plain type ("const int"), after the
      // star of a pointer ("int*const"), and after the parameters of a function ("(int)const").
      switch (inner->decl_form) {
        case DF_PLAIN:
          if (c == 'k') {
            t->part1.assign("const");
            t->part1.append_spaced(inner->part1);
          } else {
            t->part1.assign(c == 'o' ? "volatile " : "volatile const ");
            t->part1.append(inner->part1);
          }
          break;
        case DF_POINTER:
        case DF_REFERENCE:
          t->part1.assign(inner->part1);
          t->part2.append_spaced(word);
          if (inner->decl_form == DF_REFERENCE) REPORT(questionable);
          break;
        case DF_ARRAY:
        case DF_FUNCTION:
          t->part1.assign(inner->part1);
          t->part3.append_spaced(word);
          if (inner->decl_form == DF_ARRAY) REPORT(questionable);
          break;
      }
      return t;
    }
    case 'n': {
      cursor_++;
      __lcstring_n<80> name;
      parse_name(false, name);
      // The whole named type takes one type number, on top of the name numbers its components
      // took.
      type_info* t = allocate_type(DF_PLAIN);
      t->part1.assign(name);
      return t;
    }
    case 'T': {
      cursor_++;
      std::uint64_t v = eval_cardinal();
      type_info* t = allocate_type(DF_PLAIN);
      t->part1.assign("__type_");
      // Unspaced, since a spaced append would put a blank between the underscore and the digits.
      append_decimal(t->part1, v, false);
      return t;
    }
    case 'F':
    case 'M':
    case 'G':
      cursor_++;
      return parse_function_type(c, form);
    default:
      break;
  }
  if (c == '\0' || c == '_')
    REPORT(syntax_error);
  else if (in_set(c, "BJNOPQRSUVYZegjqstuyz"))
    REPORT(reserved_character);
  else
    REPORT(unrecognized_character);
  return builtin_void();
}

__cxfe1_lib_demangler::type_info* __cxfe1_lib_demangler::parse_function_type(char code,
                                                                          func_form_t form) {
  // Parameters come first, then the result, and the function is numbered last, so types inside the
  // signature have smaller numbers.
  __lcstring_n<80> params;
  parse_parameters(params);
  if (status != 0) return builtin_void();
  type_info* ret = parse_subtype(FF_ORDINARY);
  type_info* t = allocate_type(DF_FUNCTION);
  t->part3.assign("(");
  t->part3.append(params);
  if (code == 'G') {
    if (form == FF_CONSTRUCTOR || form == FF_DESTRUCTOR || form == FF_CONVERSION) REPORT(questionable);
    // With results omitted, the extern mark is dropped together with the result.
    if (form == FF_NO_RESULT) {
      t->part3.append(")");
    } else {
      t->part1.assign(ret->part1);
      t->part2.assign(ret->part2);
      t->part3.append(")extern\"C\"");
      t->part3.append(ret->part3);
    }
    return t;
  }
  t->part3.append(")");
  // A conversion's target type has to stand whole after "operator", so all three parts of the
  // result are joined into part1 and only the parameter list is left in part3.
  if (form == FF_CONVERSION) {
    t->part1.assign(ret->part1);
    t->part1.append_spaced(ret->part2);
    t->part1.append_spaced(ret->part3);
  } else if (form != FF_NO_RESULT) {
    // The result wraps around the function. If f takes char and returns a pointer to function(int)
    // returning void, part1 is "void", part2 "(*" and part3 "(char))(int)", which makes
    // "void(*f(char))(int)".
    t->part1.assign(ret->part1);
    t->part2.assign(ret->part2);
    t->part3.append(ret->part3);
  }
  return t;
}

void __cxfe1_lib_demangler::parse_type(__lcstring& out) {
  type_info* t = parse_subtype(FF_ORDINARY);
  // Joins the parts with no declared name between them, which suits template arguments and
  // parameters.
  out.append_spaced(t->part1);
  out.append_spaced(t->part2);
  out.append_spaced(t->part3);
}

void __cxfe1_lib_demangler::parse_parameters(__lcstring& out) {
  // An immediate "_" is an empty list and prints as "()", while an explicit void parameter prints
  // as "(void)".
  if (*cursor_ != '_' && *cursor_ != '\0') {
    for (;;) {
      parse_type(out);
      if (status != 0) return;
      if (*cursor_ == '_' || *cursor_ == '\0') break;
      out.append(",");
    }
  }
  if (*cursor_ == '\0') {
    REPORT(syntax_error);
    return;
  }
  // Consumes the closing "_", so that the result type is next in the input.
  cursor_++;
}

// ---------------------------------------------------------------------------------------------
// Hand-over from the entry points

namespace dem {

// Returns true when this scheme settled the name and *result is set. For statuses 5 to 7 it
// returns false and leaves both buffer and *result untouched.
bool cxfe1_demangle(const char* name, char* buffer, int len, int noret, dem_fatal_hook hook,
                    int* result) {
  __cxfe1_lib_demangler d(hook);
  d.omit_result_types = noret != 0;
  __lcstring_n<200> text;
  int status = d.full_demangle(name, text);
  // An abandoned name goes out in its encoded form, since full_demangle has cleared the text.
  if (d.abandoned()) {
    *result = copy_text(name, buffer, len, 1);
    return true;
  }
  // A questionable result still counts as demangled and is handed over like a good one.
  if (status == 0 || status == 4) {
    *result = copy_text(text.data, buffer, len, 0);
    return true;
  }
  return false;
}

}  // namespace dem
