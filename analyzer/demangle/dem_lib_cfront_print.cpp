// The cfront scheme's printer: dem_name records back to C++ text.
#include <cstdio>
#include <cstring>
#include <string>

#include "dem_cfront.h"
#include "dem_internal.h"

namespace dem {

namespace {

// Turns dem_name, dem_class and dem_arg records back into C++ text. The cf_print_ functions build
// strings and call one another for nested parts: a name prints its class chain, its function or
// operator name, then its arguments. A malformed record or a text that reaches DEM_CFRONT_BUFSIZE
// goes to cf_fatal, which never returns to them. The extern "C" functions catch the exception
// thrown after the hook returns and copy out finished text only, so a caller's buffer gets the
// whole text or, on such a failure, an empty string.
struct Op {
  const char* code;
  const char* text;
};

const Op __op_names[] = {
    {"__pp", "operator++"},   {"__as", "operator="},    {"__vc", "operator[]"},
    {"__nw", "operator new"}, {"__dl", "operator delete"}, {"__rf", "operator->"},
    {"__ml", "operator*"},    {"__mm", "operator--"},   {"__oo", "operator||"},
    {"__md", "operator%"},    {"__mi", "operator-"},    {"__rs", "operator>>"},
    {"__ne", "operator!="},   {"__gt", "operator>"},    {"__ge", "operator>="},
    {"__or", "operator|"},    {"__aa", "operator&&"},   {"__nt", "operator!"},
    {"__apl", "operator+="},  {"__amu", "operator*="},  {"__amd", "operator%="},
    {"__ars", "operator>>="}, {"__aor", "operator|="},  {"__cm", "operator,"},
    {"__dv", "operator/"},    {"__pl", "operator+"},    {"__ls", "operator<<"},
    {"__eq", "operator=="},   {"__lt", "operator<"},    {"__le", "operator<="},
    {"__ad", "operator&"},    {"__er", "operator^"},    {"__co", "operator~"},
    {"__ami", "operator-="},  {"__adv", "operator/="},  {"__als", "operator<<="},
    {"__aad", "operator&="},  {"__aer", "operator^="},  {"__rm", "operator->*"},
    {"__cl", "operator()"},   {nullptr, nullptr},
};

// Every piece is part of the final text, so one that reaches the buffer size ends printing.
std::string& checked(std::string& s) {
  if (s.size() >= DEM_CFRONT_BUFSIZE) cf_fatal("printed text too long");
  return s;
}

void check_flag(int flag, const char* message) {
  if (flag != 0 && flag != 1) cf_fatal(message);
}

std::string bracket(long bound) {
  char b[32];
  std::snprintf(b, sizeof b, "[%ld]", bound);
  return b;
}

bool starts_ident(const std::string& s) { return !s.empty() && is_ident(s[0]); }

// The last component of a printed class chain (template arguments included).
std::string last_component(const std::string& c) {
  int depth = 0;
  size_t i = c.size();
  while (i > 0) {
    char ch = c[i - 1];
    if (ch == '>')
      depth++;
    else if (ch == '<')
      depth--;
    else if (ch == ':' && depth == 0)
      break;
    i--;
  }
  return c.substr(i);
}

void put(const std::string& s, char* buffer) {
  // The text and its NUL need at most DEM_CFRONT_BUFSIZE bytes, so the caller's buffer must have
  // that size.
  if (s.size() >= DEM_CFRONT_BUFSIZE) cf_fatal("printed text too long");
  std::memcpy(buffer, s.c_str(), s.size() + 1);
}

}  // namespace

std::string cf_print_class(const dem_class* c) {
  if (!c) cf_fatal("bad argument to __dem_printcl()");
  std::string out;
  for (; c; c = c->next) {
    if (!out.empty()) out += "::";
    out += c->rname ? c->rname : "";
    if (c->clargs) {
      if (!out.empty() && out.back() == '<') out += ' ';
      out += '<';
      out += cf_print_arglist(c->clargs, 0);
      // The space keeps two closing brackets apart: A<B<int> >.
      if (out.back() == '>') out += ' ';
      out += '>';
    }
    checked(out);
  }
  return out;
}

std::string cf_print_arglist(const dem_arg* first, int flag) {
  if (!first) cf_fatal("bad argument to __dem_printarglist()");
  // flag must be 0 or 1. It is checked and handed down but does not change the text.
  check_flag(flag, "bad argument to __dem_printarglist()");
  // A plain v stands for an empty parameter list, and v followed only by e prints as an ellipsis
  // alone. Otherwise the ellipsis is set off by a space, so ie gives int ... without a comma.
  if (first->base == 'v' && !first->mods) {
    const dem_arg* n = first->next;
    if (n && !n->next && n->base == 'e') return "...";
    return "void";
  }
  std::string out;
  for (const dem_arg* a = first; a; a = a->next) {
    if (a != first) out += a->base == 'e' ? " " : ",";
    out += cf_print_arg(a, flag);
    checked(out);
  }
  return out;
}

std::string cf_print_arg(const dem_arg* a, int flag) {
  if (!a) cf_fatal("bad argument to __dem_printarg()");
  check_flag(flag, "bad argument to __dem_printarg()");
  std::string base, ret, args;
  switch (a->base) {
    case 'C': base = cf_print_class(a->clname); break;
    case 'F':
      if (!a->ret || !a->func) cf_fatal("bad argument to __dem_printarg()");
      ret = cf_print_arg(a->ret, flag);
      args = cf_print_arglist(a->func, flag);
      break;
    case 'G': base = "T"; break;
    case 'c': base = "char"; break;
    case 'd': base = "double"; break;
    case 'e': base = "..."; break;
    case 'f': base = "float"; break;
    case 'i': base = "int"; break;
    case 'l': base = "long"; break;
    case 'r': base = "long double"; break;
    case 's': base = "short"; break;
    case 'v': base = "void"; break;
    default: cf_fatal("bad base type in __dem_printarg()");
  }
  const char* m = a->mods ? a->mods : "";
  size_t n = std::strlen(m);
  bool func = a->base == 'F';

  std::string prefix;
  // Looks for a C that belongs to the base type. One before P, R or M makes that pointer or
  // reference const instead, and a final C on a function type becomes the suffix below. So PCc
  // gives const char* and CPc gives char *const.
  for (size_t i = 0; i < n; i++) {
    if (m[i] != 'C') continue;
    char next = m[i + 1];
    if (next == 'P' || next == 'R' || next == 'M') continue;
    if (func && i == n - 1) continue;
    prefix = "const ";
    break;
  }
  if (std::strchr(m, 'U')) prefix += "unsigned ";

  std::string decl;
  size_t bound = 0, member = 0;
  auto member_class = [&]() {
    if (!a->mname || !a->mname[member]) cf_fatal("bad value in modifier list");
    return cf_print_class(a->mname[member++]);
  };
  auto space = [&]() { return starts_ident(decl) ? std::string(" ") : std::string(); };
  // Modifiers run from the outermost inwards, so each pointer is put in front of what is already
  // there. C with the P, R or M after it is one step, which is why i moves on twice.
  for (size_t i = 0; i < n; i++) {
    switch (m[i]) {
      case 'P': decl = "*" + decl; break;
      case 'R': decl = "&" + decl; break;
      case 'M': decl = member_class() + "::*" + decl; break;
      case 'C':
        if (m[i + 1] == 'P') {
          decl = " *const" + space() + decl;
          i++;
        } else if (m[i + 1] == 'R') {
          decl = " &const" + space() + decl;
          i++;
        } else if (m[i + 1] == 'M') {
          decl = member_class() + "::*const" + space() + decl;
          i++;
        }
        break;
      case 'A': {
        if (!a->arr) cf_fatal("bad value in modifier list");
        std::string b = bracket(a->arr[bound++]);
        // A bound binds tighter than a pointer, so pointers already collected need parentheses:
        // PA3_i gives int (*)[3], while A3_Pi gives int*[3]. Further bounds are simply appended,
        // as in [2][3].
        if (decl.empty())
          decl = b;
        else if (decl[0] == '(' || decl[0] == '[')
          decl += b;
        else
          decl = "(" + decl + ")" + b;
        break;
      }
      case 'U': case 'S': break;
      default: cf_fatal("bad value in modifier list");
    }
    checked(decl);
  }

  std::string out;
  if (func) {
    // A final C on a function type is the const of a member function: M1ACFv_i prints as int
    // (A::*)(void) const.
    std::string suffix = n && m[n - 1] == 'C' ? " const" : "";
    if (!decl.empty()) {
      // Drops the space that a leading const pointer brings, so CPFi_v gives void (*const)(int).
      if (decl[0] == ' ') decl.erase(0, 1);
      out = prefix + ret + " (" + decl + ")(" + args + ")" + suffix;
    } else {
      out = prefix + ret + " (" + args + ")" + suffix;
    }
  } else {
    bool sp = !decl.empty() && (decl[0] == '(' || is_ident(decl[0]));
    out = prefix + base + (sp ? " " : "") + decl;
  }
  if (a->lit) {
    // A number is printed as a cast, such as (int)5. A name is printed as an address, and its type
    // is left out.
    if (is_digit(a->lit[0]) || a->lit[0] == '-')
      out = "(" + out + ")" + a->lit;
    else
      out = std::string("&") + a->lit;
  }
  return checked(out);
}

std::string cf_print_func(const dem_name* p) {
  if (!p || !p->f) cf_fatal("bad argument to __dem_printfunc()");
  const char* f = p->f;
  // __op counts as a conversion only when its type was parsed. Other codes must match the table in
  // full, and a name not found there, such as __vtbl, is printed as it stands.
  if (f[0] == '_' && f[1] == '_') {
    if (std::strncmp(f, "__op", 4) == 0 && p->fconv) {
      std::string out = "operator " + cf_print_arg(p->fconv, 0);
      return checked(out);
    }
    for (const Op* op = __op_names; op->code; op++)
      if (std::strcmp(f, op->code) == 0) return op->text;
  }
  std::string out = f;
  return checked(out);
}

std::string cf_print_name(const dem_name* p) {
  if (!p->f && p->cl) return cf_print_class(p->cl);
  std::string out;
  // These forms print the file's name and a tag, so foo_cc with sc i gives foo_cc:__sti.
  if (p->sc == 'i' || p->sc == 'd') {
    out = std::string(p->f ? p->f : "") + ":__st" + p->sc;
    return checked(out);
  }
  if (p->sc == 'b') {
    out = std::string(p->f ? p->f : "") + ":__ptbl_vec";
    return checked(out);
  }
  // __ct and __dt repeat the last class component, template arguments included: __ct__1AFv prints
  // as A::A(void).
  if (p->cl) {
    std::string c = cf_print_class(p->cl);
    out = c + "::";
    if (p->f && std::strcmp(p->f, "__ct") == 0)
      out += last_component(c);
    else if (p->f && std::strcmp(p->f, "__dt") == 0)
      out += "~" + last_component(c);
    else
      out += cf_print_func(p);
  } else {
    out = cf_print_func(p);
  }
  // Data has no argument list and therefore gets no parentheses.
  if (p->args) out += "(" + cf_print_arglist(p->args, 0) + ")";
  if (p->sc == 'C') out += " const";
  return checked(out);
}

}  // namespace dem

extern "C" {

int __dem_print_cfront(dem_name* p, char* buffer) {
  if (!p || !buffer) return -1;
  try {
    dem::put(dem::cf_print_name(p), buffer);
    return 0;
  } catch (const dem::Abandon&) {
    buffer[0] = 0;
    return -1;
  }
}

}  // extern "C"

namespace {

template <class F>
void print_into(char* buffer, const char* message, F f) {
  // f runs inside the try block, so a bad record met while printing also ends as an empty text.
  // These functions return nothing, so that empty text is the caller's only sign of failure.
  try {
    if (!buffer) dem::cf_fatal(message);
    dem::put(f(), buffer);
  } catch (const dem::Abandon&) {
    if (buffer) buffer[0] = 0;
  }
}

}  // namespace

extern "C" {

void __dem_printcl(dem_class* c, char* buffer) {
  print_into(buffer, "bad argument to __dem_printcl()", [&] { return dem::cf_print_class(c); });
}

void __dem_printarglist(dem_arg* first, char* buffer, int flag) {
  print_into(buffer, "bad argument to __dem_printarglist()",
             [&] { return dem::cf_print_arglist(first, flag); });
}

void __dem_printarg(dem_arg* a, char* buffer, int flag) {
  print_into(buffer, "bad argument to __dem_printarg()", [&] { return dem::cf_print_arg(a, flag); });
}

void __dem_printfunc(dem_name* p, char* buffer) {
  print_into(buffer, "bad argument to __dem_printfunc()", [&] { return dem::cf_print_func(p); });
}

}  // extern "C"
