// The cxfe0 scheme's printer: the tree of the last accepted parse, written straight into the
// caller's buffer through one bounded writer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dem_cxfe0.h"
#include "dem_internal.h"

extern "C" {
// When nonzero, variant_part adds "#Nvariant " and the variant digit to constructor and destructor
// names; zero leaves the digit out.
int __do_variants = 0;
}

namespace dem {

namespace {

// The writer's state is shared by every print function here, so two print calls must not overlap.
// __obx is the index of the next byte to write.
char* __out_buffer = nullptr;
long limit = 0;
long __obx = 0;
// While this is false the writer ignores limit, so __dem_print_cxfe0 turns it on before the first
// character is written.
bool limit_on = false;
int overflow = 0;

// Stops at the first character that does not fit and sets overflow, which sticks until the next
// reset. With limit 4, "int" fills indexes 0 to 2 and a terminator takes index 3; a four-character
// text leaves no room for the terminator and the result is -1.
void __put_characters(const char* text, int n) {
  for (int i = 0; i < n; i++) {
    if (limit_on && __obx >= limit) {
      overflow = -1;
      return;
    }
    __out_buffer[__obx++] = text[i];
  }
}

void put(const char* text) { __put_characters(text, static_cast<int>(std::strlen(text))); }

// Nothing more can be written once a character was dropped.
bool full() { return overflow != 0; }

void __print_arg(const dem0_type* t);
void print_entity(const dem0_entity* e);
void print_list(const dem0_type* first, const char* open, const char* close);

// Outer classes print first by recursion, giving A::B. With with_outer 0 the last component stands
// alone, as constructor names need after the "::".
void __print_class(const dem0_class* c, int with_outer) {
  if (!c || full()) return;
  if (with_outer && c->outer) {
    __print_class(c->outer, 1);
    put("::");
  }
  put(c->name ? c->name : "");
  if (c->targs) print_list(c->targs, "<", ">");
}

// The list's entries with repeats resolved; a repeat that names no entry before it ends the
// list. Every entry prints at least one character and separators two, so entries past what
// the buffer can still take never show and are not expanded.
std::vector<const dem0_type*> expand_list(const dem0_type* first) {
  // With 10 bytes left the cap is 12 entries, so a repeat count of a million cannot grow the
  // vector beyond that.
  size_t cap = limit_on ? static_cast<size_t>(limit - __obx) + 2 : SIZE_MAX;
  std::vector<const dem0_type*> v;
  for (const dem0_type* t = first; t && v.size() < cap; t = t->next) {
    if (t->kind == DEM0_REPEAT_T || t->kind == DEM0_REPEAT_N) {
      // The index is 1-based and counts expanded entries. For int, a repeat of entry 1 three
      // times, then char, entries 1 to 4 are int and entry 5 is char.
      if (t->index < 1 || static_cast<size_t>(t->index) > v.size()) break;
      const dem0_type* e = v[static_cast<size_t>(t->index) - 1];
      long count = t->kind == DEM0_REPEAT_T ? 1 : t->count;
      for (long i = 0; i < count && v.size() < cap; i++) v.push_back(e);
    } else {
      v.push_back(t);
    }
  }
  return v;
}

// Prints the expanded entries between the brackets.
void print_list(const dem0_type* first, const char* open, const char* close) {
  // An empty list still prints its brackets, so a null first gives "()".
  if (full()) return;
  const std::vector<const dem0_type*> v = expand_list(first);
  put(open);
  for (size_t i = 0; i < v.size() && !full(); i++) {
    if (i) put(", ");
    __print_arg(v[i]);
  }
  put(close);
}

void qualifier_prefix(unsigned char q) {
  if (q & DEM0_CONST) put("const ");
  if (q & DEM0_SIGNED) put("signed ");
  if (q & DEM0_UNSIGNED) put("unsigned ");
  if (q & DEM0_VOLATILE) put("volatile ");
}

void qualifier_suffix(unsigned char q) {
  if (q & DEM0_CONST) put(" const");
  if (q & DEM0_VOLATILE) put(" volatile");
}

const char* base_name(char c) {
  switch (c) {
    case 'v': return "void";
    case 'b': return "bool";
    case 'c': return "char";
    case 's': return "short";
    case 'i': return "int";
    case 'l': return "long";
    case 'f': return "float";
    case 'd': return "double";
    case 'D': return "long double";
    case 'L': return "long long";
    case 'e': return "...";
    case 'G': return "T";
    case 'w': return "wchar_t";
  }
  return "";
}

// Function types nested through their result types: R (…(…)(args))(args).
void print_function(const dem0_type* t) {
  // For a pointer to function(char) returning a pointer to function(int) returning void, the stack
  // holds the outer function, then the inner. Opening from the end gives "void (*(*", and closing
  // from the start adds ")(char)" and ")(int)", making "void (*(*)(char))(int)".
  std::vector<const dem0_type*> stack;
  const dem0_type* r = t;
  while (r && r->kind == DEM0_FUNC && r->func) {
    stack.push_back(r);
    r = r->func->result;
  }
  __print_arg(r);
  put(" ");
  // The nesting of each function, innermost text first: open all, then close from F1 out.
  for (size_t i = stack.size(); i-- > 0;) {
    const dem0_func* f = stack[i]->func;
    put("(");
    // A class here makes the declarator a pointer to member function, as in "(A::*)".
    if (f->cls) {
      __print_class(f->cls, 1);
      put("::");
    }
    __print_arg(f->declarators);
  }
  for (size_t i = 0; i < stack.size() && !full(); i++) {
    put(")");
    print_list(stack[i]->func->args, "(", ")");
    qualifier_suffix(stack[i]->qualifiers);
  }
}

void __print_arg(const dem0_type* t) {
  if (!t || full()) return;
  switch (t->kind) {
    case DEM0_BASE:
      qualifier_prefix(t->qualifiers);
      put(base_name(t->base));
      break;
    case DEM0_CLASS:
      qualifier_prefix(t->qualifiers);
      __print_class(t->cls, 1);
      break;
    case DEM0_FUNC:
      print_function(t);
      break;
    case DEM0_DECL:
      // The chain is what stands to the left of this declarator, so it goes out first: int, then
      // "*". A null chain prints nothing, which lets a function's declarators yield a bare "*".
      __print_arg(t->chain);
      if (t->decl == DEM0_POINTER) {
        put("*");
      } else if (t->decl == DEM0_REFERENCE) {
        put("&");
      } else {
        put("[");
        if (t->bound) put(t->bound);
        put("]");
      }
      qualifier_suffix(t->qualifiers);
      break;
    // No star is printed here. A pointer declarator whose chain is this node adds it, giving "int
    // A::*".
    case DEM0_MEMBER:
      if (!t->member) break;
      __print_arg(t->member->type);
      put(" ");
      __print_class(t->member->cls, 1);
      put("::");
      break;
    case DEM0_VALUE:
      put(t->text ? t->text : "0");
      break;
    case DEM0_ENTITY:
      print_entity(t->entity);
      break;
    default:
      break;
  }
}

void class_part(const dem0_entity* e) {
  if (!e->cls) return;
  if (e->qualifiers & DEM0_STATIC) put("static ");
  __print_class(e->cls, 1);
  put("::");
}

void variant_part(const dem0_entity* e) {
  // The variant is a single character and not a string, so it goes out with an explicit length of
  // 1.
  if (__do_variants && e->variant >= '1' && e->variant <= '9') {
    put("#Nvariant ");
    __put_characters(&e->variant, 1);
  }
}

void thunk_part(const dem0_entity* e) {
  if (!e->thunk) return;
  put(" {thunk delta: ");
  put(e->thunk);
  put("}");
}

void print_entity(const dem0_entity* e) {
  if (!e || full()) return;
  switch (e->kind) {
    case DEM0_E_FUNCTION:
    case DEM0_E_STATIC_CTOR:
    case DEM0_E_STATIC_DTOR:
      class_part(e);
      put(e->name ? e->name : "");
      // Without arguments the name stands alone, while constructors and operators print "()" even
      // then.
      if (e->args) {
        print_list(e->args, "(", ")");
        if (e->cls) qualifier_suffix(e->qualifiers);
      }
      thunk_part(e);
      break;
    case DEM0_E_CTOR:
    case DEM0_E_DTOR:
      __print_class(e->cls, 1);
      put(e->kind == DEM0_E_CTOR ? "::" : "::~");
      // The second print leaves out the outer classes: for B inside A the text is "A::B::B", or
      // "A::B::~B" for a destructor.
      __print_class(e->cls, 0);
      variant_part(e);
      print_list(e->args, "(", ")");
      qualifier_suffix(e->qualifiers);
      thunk_part(e);
      break;
    case DEM0_E_OPERATOR:
    case DEM0_E_CONVERSION:
      class_part(e);
      put("operator ");
      if (e->kind == DEM0_E_OPERATOR)
        put(e->name ? e->name : "");
      else
        __print_arg(e->conv);
      print_list(e->args, "(", ")");
      if (e->cls) qualifier_suffix(e->qualifiers);
      thunk_part(e);
      break;
    // Objective-C form: "+[" for static methods and "-[" for the others, with the text of the
    // first argument in parentheses right after the class.
    case DEM0_E_METHOD:
      put(e->qualifiers & DEM0_STATIC ? "+[" : "-[");
      __print_class(e->cls, 0);
      if (e->args && e->args->text) {
        put("(");
        put(e->args->text);
        put(")");
      }
      put(" ");
      put(e->name ? e->name : "");
      put("]");
      break;
    case DEM0_E_TYPE:
      if (e->cls) {
        __print_class(e->cls, 1);
        put("::");
      }
      __print_arg(e->conv);
      break;
    default:
      break;
  }
}

}  // namespace

// Clears a sticky overflow, so that an earlier print that ran out of room does not silence the
// next one.
void cx0_reset_print() {
  __out_buffer = nullptr;
  limit = 0;
  __obx = 0;
  limit_on = false;
  overflow = 0;
}

}  // namespace dem

// Returns -1 without writing if there is no buffer or no room. Otherwise returns 0, or -1 once a
// character, the terminator included, was dropped.
extern "C" int __dem_print_cxfe0(char* buffer, int len) {
  using namespace dem;
  cx0_reset_print();
  if (!buffer || len <= 0) return -1;
  __out_buffer = buffer;
  limit = len;
  limit_on = true;
  print_entity(__dem_cxfe0_result());
  // The terminator goes through the bounded writer too. Length 1 is explicit because put would
  // measure "" as zero characters and write nothing.
  __put_characters("", 1);
  limit_on = false;
  return overflow;
}
