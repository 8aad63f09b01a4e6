// The cfront scheme's parser: a mangled name to a dem_name record in the caller's arena.
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "dem_cfront.h"
#include "dem_internal.h"

namespace dem {

namespace {

// Turns a cfront mangled name into a dem_name whose classes, arguments and texts lie in the
// caller's arena. __dem_parse_cfront resets the process-wide state, so only one parse may run at a
// time, and parse() then tries the special forms before the general one. The text passes through
// the one-character reader rd, from which read_class, read_arg_list and read_arg take their parts,
// calling one another for nested types. Malformed input comes back as null or -1, while a full
// reader stack or arena goes to cf_fatal, whose exception also ends as -1.
constexpr int STACK_MAX = 200;         // reader stack entries
constexpr long READ_MAX = 9999;        // characters of a name the reader delivers
constexpr size_t NAME_MAX = 32768;     // function-name buffer
constexpr size_t LIT_MAX = 16384;      // template value literal
constexpr size_t MODS_MAX = 100;       // modifiers of one argument
constexpr size_t BOUNDS_MAX = 100;     // array bounds of one argument
constexpr size_t MCLASS_MAX = 100;     // member classes of one argument
constexpr size_t ARGS_MAX = 400;       // arguments of one list
constexpr int NEST_MAX = 1000;         // nested argument types (keeps recursion bounded)

// The current character is saved as well because ptr already stands one past it.
struct Saved {
  const char* ptr;
  long count;
  int cc;
};

// The reader: current character, the next one, the count still to deliver, a stack of saved
// readers. After the text (or the count) is used up it yields NUL for ever.
struct cfront_reader {
  int cc = 0;
  const char* ptr = nullptr;
  long count = 0;
  Saved stack[STACK_MAX];
  int top = -1;
};

dem_fatal_hook cf_hook = __dem_default_fatal_func;
cfront_reader rd;
char* arena_base = nullptr;
size_t arena_fill = 0;
// A null from read_arg may only mean the end of a list, so this flag marks a real error. It stays
// set until the next parse.
bool err = false;
// The entry that T or N repeats. read_arg serves a pending repeat before it reads anything, so no
// nested list can overwrite this while copies are still due.
dem_arg* last_repeat = nullptr;
int nest = 0;

void advance() {
  if (rd.count > 0 && rd.ptr && *rd.ptr)
    rd.cc = static_cast<unsigned char>(*rd.ptr++);
  else
    rd.cc = 0;
  // The count keeps falling after the end of the text. read_class needs this: a pushed text that
  // is used up exactly leaves the count at -1.
  rd.count--;
}

// The character k places after the current one (0 past the end).
int peek(int k) {
  if (rd.cc == 0) return 0;
  const char* p = rd.ptr;
  long c = rd.count;
  for (int i = 1; i <= k; i++) {
    if (c <= 0 || !p || !*p) return 0;
    if (i == k) return static_cast<unsigned char>(*p);
    p++;
    c--;
  }
  return 0;
}

// Where the current character sits in the text being read.
const char* position() { return rd.cc ? rd.ptr - 1 : rd.ptr; }

// The text is not copied, so it must stay alive while it is read. n includes the first character,
// which becomes the current one at once.
void push(const char* text, long n) {
  if (!text || !*text || n < 1) cf_fatal("bad argument to push()");
  if (rd.top + 1 >= STACK_MAX) cf_fatal("overflow of stack in push()");
  rd.stack[++rd.top] = Saved{rd.ptr, rd.count, rd.cc};
  rd.ptr = text;
  rd.count = n;
  advance();
}

void pop() {
  if (rd.top < 0) cf_fatal("bad argument to pop()");
  const Saved& s = rd.stack[rd.top--];
  rd.ptr = s.ptr;
  rd.count = s.count;
  rd.cc = s.cc;
}

void* gs(size_t size) {
  if (size == 0) cf_fatal("bad argument to gs()");
  // The address is rounded up, not the offset, so records are aligned even if the arena does not
  // start on a multiple of 8. From an aligned start with 13 bytes used, the next block begins at
  // offset 16.
  uintptr_t base = reinterpret_cast<uintptr_t>(arena_base);
  uintptr_t at = (base + arena_fill + 7) & ~uintptr_t(7);
  size_t off = at - base;
  if (off > DEM_CFRONT_ARENA || size > DEM_CFRONT_ARENA - off) cf_fatal("cfront arena exhausted");
  arena_fill = off + size;
  void* p = arena_base + off;
  std::memset(p, 0, size);
  return p;
}

char* copy(const char* text, size_t n) {
  // Empty text goes to the fatal hook, not to an ordinary rejection. A bare __sti__ ends this way.
  if (!text || n == 0) cf_fatal("bad argument to copy()");
  char* p = static_cast<char*>(gs(n + 1));
  std::memcpy(p, text, n);
  p[n] = 0;
  return p;
}
char* copy(const std::string& s) { return copy(s.data(), s.size()); }
char* copy(const char* text) { return copy(text, text ? std::strlen(text) : 0); }

template <class T>
T* make() {
  return new (gs(sizeof(T))) T{};
}

dem_arg* arg_copy(const dem_arg* a) {
  if (!a) cf_fatal("bad argument to arg_copy()");
  // The copy is shallow and shares its class, modifier and function records with the original.
  // Only next must be its own, because read_arg_list relinks it.
  dem_arg* c = make<dem_arg>();
  *c = *a;
  c->next = nullptr;
  return c;
}

// Reads a decimal number of one to three digits; -1 when there is no digit.
long read_small_number() {
  if (!is_digit(rd.cc)) return -1;
  long v = 0;
  for (int i = 0; i < 3 && is_digit(rd.cc); i++) {
    v = v * 10 + (rd.cc - '0');
    advance();
  }
  return v;
}

dem_arg* read_arg_list();

dem_class* fail_class() {
  err = true;
  return nullptr;
}

// A class name at the current character: [length] [Q n _] component... .
dem_class* read_class() {
  // A total length in front of Q is skipped, as the components carry their own lengths: 7Q2_1A1B
  // is read as Q2_1A1B, the chain A, B.
  if (is_digit(rd.cc)) {
    int k = 1;
    while (k < 3 && is_digit(peek(k))) k++;
    if (peek(k) == 'Q' && is_digit(peek(k + 1)) && peek(k + 2) == '_')
      for (int i = 0; i < k; i++) advance();
  }
  int ncomp = 1;
  if (rd.cc == 'Q' && peek(1) >= '1' && peek(1) <= '9' && peek(2) == '_') {
    ncomp = peek(1) - '0';
    advance();
    advance();
    advance();
  }
  dem_class* first = nullptr;
  dem_class* last = nullptr;
  for (int n = 0; n < ncomp; n++) {
    long len = read_small_number();
    if (len < 1) return fail_class();
    std::string comp;
    for (long i = 0; i < len; i++) {
      if (!is_ident(rd.cc)) return fail_class();
      comp += static_cast<char>(rd.cc);
      advance();
    }
    dem_class* c = make<dem_class>();
    c->sname = copy(comp);
    size_t pt = comp.find("__pt");
    // A template component has __pt__, a count, '_' and then its arguments. The count includes
    // that '_': in A__pt__2_i the name is A and the 2 covers _i, so one character is pushed. A
    // count below 2 is rejected because push() treats an empty text as fatal.
    if (pt != std::string::npos) {
      size_t q = pt + 4;
      if (pt == 0 || q + 1 >= comp.size() || comp[q] != '_' || comp[q + 1] != '_')
        return fail_class();
      q += 2;
      long targs = 0;
      int nd = 0;
      while (nd < 3 && q < comp.size() && is_digit(comp[q])) {
        targs = targs * 10 + (comp[q] - '0');
        q++;
        nd++;
      }
      if (nd == 0 || targs < 2 || q >= comp.size() || comp[q] != '_') return fail_class();
      q++;
      if (q >= comp.size()) return fail_class();
      c->rname = copy(comp.data(), pt);
      push(c->sname + q, targs - 1);
      dem_arg* a = read_arg_list();
      // The arguments must end exactly where their count says. An unread rest leaves a current
      // character, and a text shorter than its count leaves the count above -1.
      bool exact = rd.cc == 0 && rd.count == -1;
      pop();
      if (!a || !exact || err) return fail_class();
      c->clargs = a;
    } else {
      c->rname = c->sname;
    }
    if (last)
      last->next = c;
    else
      first = c;
    last = c;
  }
  return first;
}

dem_arg* fail_arg() {
  err = true;
  return nullptr;
}

// The literal of a template value argument, read after its type.
bool read_literal(const std::string& mods, const std::vector<dem_class*>& mname, std::string& lit) {
  bool ptm = false;
  long length = 0;
  // After LM two fields, each ended by '_', are skipped, then the name's length follows:
  // LM5_3_3foo gives foo.
  if (rd.cc == 'L' && peek(1) == 'M') {
    advance();
    advance();
    for (int i = 0; i < 2; i++) {
      while (rd.cc != '_') {
        if (rd.cc == 0) return false;
        advance();
      }
      advance();
    }
    if (!is_digit(rd.cc)) return false;
    length = read_small_number();
    ptm = true;
  } else if (rd.cc == 'L') {
    advance();
    if (!is_digit(rd.cc)) return false;
    length = rd.cc - '0';
    advance();
    // A second digit belongs to the length only when '_' follows it. L15 is therefore the
    // one-character literal 5, while L10_ announces ten characters.
    if (is_digit(rd.cc) && peek(1) == '_') {
      length = length * 10 + (rd.cc - '0');
      advance();
      advance();
    }
    // The n stands for the minus sign and counts towards the length: L2n5 gives -5.
    if (rd.cc == 'n') {
      advance();
      length--;
      lit = "-";
    }
  } else if (rd.cc == '0') {
    advance();
    lit = "0";
  } else if (is_digit(rd.cc)) {
    length = rd.cc - '0';
    advance();
    if (is_digit(rd.cc)) {
      length = length * 10 + (rd.cc - '0');
      advance();
    }
  } else {
    return false;
  }
  dem_class* qual = nullptr;
  long nread = 0;
  for (long i = 0; i < length; i++) {
    if (!is_ident(rd.cc)) return false;
    lit += static_cast<char>(rd.cc);
    advance();
    nread++;
    // A double underscore with characters still due separates a member from its class. With length
    // 5, x__1A is cut to x, read_class takes 1A, and the result is A::x. The class reader finds
    // its own end, so the loop stops here.
    if (nread >= 2 && i + 1 < length && lit.size() >= 2 && lit.compare(lit.size() - 2, 2, "__") == 0) {
      lit.resize(lit.size() - 2);
      qual = read_class();
      if (!qual) return false;
      break;
    }
  }
  if (ptm && lit.empty()) lit = "0";
  if (qual)
    lit = cf_print_class(qual) + "::" + lit;
  else if (ptm && mods.find('M') != std::string::npos && !mname.empty())
    lit = cf_print_class(mname[0]) + "::" + lit;
  return lit.size() < LIT_MAX;
}

// Tied to scope, so the depth comes down on every return and also when Abandon is thrown.
struct Nest {
  Nest() { nest++; }
  ~Nest() { nest--; }
};

// One argument type. args is the list read so far (null: no repeat context), rc the list's
// repeat counter.
dem_arg* read_arg(std::vector<dem_arg*>* args, int* rc) {
  if (rc && *rc > 0) {
    --*rc;
    return arg_copy(last_repeat);
  }
  Nest guard;
  if (nest > NEST_MAX) return fail_arg();
  std::string mods;
  std::vector<long> bounds;
  std::vector<dem_class*> mname;
  dem_arg a{};
  bool is_value = false;
  for (bool done = false; !done;) {
    int c = rd.cc;
    if ((c >= '1' && c <= '9') || c == 'Q') {
      a.clname = read_class();
      if (!a.clname) return fail_arg();
      a.base = 'C';
      break;
    }
    switch (c) {
      case 'C': case 'P': case 'R': case 'S': case 'U': case 'V':
        if (mods.size() >= MODS_MAX) return fail_arg();
        mods += static_cast<char>(c);
        advance();
        break;
      case 'A': {
        if (mods.size() >= MODS_MAX || bounds.size() >= BOUNDS_MAX) return fail_arg();
        mods += 'A';
        advance();
        if (!is_digit(rd.cc)) return fail_arg();
        long b = 0;
        while (is_digit(rd.cc)) {
          // A bound beyond a long is no bound.
          if (b > (std::numeric_limits<long>::max() - (rd.cc - '0')) / 10) return fail_arg();
          b = b * 10 + (rd.cc - '0');
          advance();
        }
        if (rd.cc != '_') return fail_arg();
        advance();
        bounds.push_back(b);
        break;
      }
      case 'M': {
        if (mods.size() >= MODS_MAX || mname.size() >= MCLASS_MAX) return fail_arg();
        mods += 'M';
        advance();
        dem_class* k = read_class();
        if (!k) return fail_arg();
        mname.push_back(k);
        break;
      }
      // The argument list stops at '_' because no argument starts with it, and the return type
      // follows: PFi_v is a pointer to a function taking int and returning void. The return type
      // is read without a list, so T and N are errors in it.
      case 'F':
        advance();
        a.func = read_arg_list();
        if (!a.func || rd.cc != '_') return fail_arg();
        advance();
        a.ret = read_arg(nullptr, nullptr);
        if (!a.ret) return fail_arg();
        a.base = 'F';
        done = true;
        break;
      case 'G': case 'c': case 'd': case 'e': case 'f': case 'i': case 'l': case 'r': case 's':
      case 'v':
        a.base = static_cast<char>(c);
        advance();
        done = true;
        break;
      case 'T': {
        if (!args) return fail_arg();
        advance();
        long d = rd.cc - '0';
        if (!is_digit(rd.cc) || d < 1 || d > static_cast<long>(args->size())) return fail_arg();
        advance();
        last_repeat = (*args)[d - 1];
        return arg_copy(last_repeat);
      }
      // The first digit is how many copies, the second which entry, counted from 1: iN21 means
      // int, int, int. One copy is returned now and *rc keeps the other for the next call.
      case 'N': {
        if (!args || !rc) return fail_arg();
        advance();
        long n = rd.cc - '0';
        if (!is_digit(rd.cc) || n < 1) return fail_arg();
        advance();
        long d = rd.cc - '0';
        if (!is_digit(rd.cc) || d < 1 || d > static_cast<long>(args->size())) return fail_arg();
        advance();
        *rc = static_cast<int>(n - 1);
        last_repeat = (*args)[d - 1];
        return arg_copy(last_repeat);
      }
      case 'X':
        is_value = true;
        advance();
        break;
      default:
        // No argument ends a list; modifiers or a value mark with no type after them are an error.
        if (!mods.empty() || is_value) return fail_arg();
        return nullptr;
    }
  }
  std::string lit;
  if (is_value && !read_literal(mods, mname, lit)) return fail_arg();
  dem_arg* r = make<dem_arg>();
  *r = a;
  // Modifiers keep their reading order, outermost first, and the printer relies on it.
  if (!mods.empty()) r->mods = copy(mods);
  if (!lit.empty()) r->lit = copy(lit);
  if (!bounds.empty()) {
    // The number of bounds is not stored. It equals the number of A modifiers, and the printer
    // takes one bound for each A.
    r->arr = static_cast<long*>(gs(sizeof(long) * bounds.size()));
    std::memcpy(r->arr, bounds.data(), sizeof(long) * bounds.size());
  }
  if (!mname.empty()) {
    r->mname = static_cast<dem_class**>(gs(sizeof(dem_class*) * (mname.size() + 1)));
    std::memcpy(r->mname, mname.data(), sizeof(dem_class*) * mname.size());
    r->mname[mname.size()] = nullptr;
  }
  r->next = nullptr;
  return r;
}

// Entries are linked only at the end, so that T and N can index the vector during reading. An
// empty list is null and its callers reject it, so a function without parameters must be written
// Fv, not F.
dem_arg* read_arg_list() {
  std::vector<dem_arg*> args;
  int rc = 0;
  for (;;) {
    dem_arg* a = read_arg(&args, &rc);
    if (!a) break;
    if (args.size() >= ARGS_MAX) {
      err = true;
      break;
    }
    args.push_back(a);
  }
  if (err || args.empty()) return nullptr;
  for (size_t i = 0; i + 1 < args.size(); i++) args[i]->next = args[i + 1];
  return args[0];
}

// The first test that matches wins, so the order matters. sc and slev come before the rest, a
// conversion is tested before a plain function, and __vtbl is reached only with a class because a
// name without one has already matched. A record that fits nothing is fatal.
int classify(dem_name* p) {
  int kind = 0;
  switch (p->sc) {
    case 'C': kind = 8; break;
    case 'S': kind = 7; break;
    case 'b': kind = 4; break;
    case 'd': kind = 2; break;
    case 'i': kind = 1; break;
    case 0: break;
    default: cf_fatal("bad type set for p->sc");
  }
  if (!kind) {
    if (p->slev != -1)
      kind = 14;
    else if (p->args && p->fconv)
      kind = 9;
    else if (p->args && !p->cl)
      kind = 5;
    else if (p->args && p->f && std::strcmp(p->f, "__ct") == 0)
      kind = 10;
    else if (p->args && p->f && std::strcmp(p->f, "__dt") == 0)
      kind = 11;
    else if (p->args)
      kind = 6;
    else if (!p->f && p->cl && p->cl->clargs)
      kind = 24;
    else if (!p->f && p->cl)
      kind = 15;
    else if (p->f && !p->cl)
      kind = 12;
    else if (p->f && std::strcmp(p->f, "__vtbl") == 0)
      kind = 3;
    else if (p->f)
      kind = 13;
    else
      cf_fatal("cannot characterize type of input");
  }
  p->kind = kind;
  return 0;
}

bool starts(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

int parse(const char* name, dem_name* out) {
  // A local variable: __<level><name>.
  if (name[0] == '_' && name[1] == '_' && is_digit(name[2])) {
    const char* p = name + 2;
    unsigned long v = 0;
    while (is_digit(*p)) v = v * 10 + static_cast<unsigned long>(*p++ - '0');
    // __2x gives level 2 and the name x. Digits with nothing after them fall through to the later
    // forms.
    if (*p) {
      out->slev = static_cast<short>(v);
      out->f = copy(p);
      return classify(out);
    }
  }
  if (starts(name, "__rt")) {
    out->f = copy(name);
    out->kind = 12;
    return 0;
  }
  size_t plen = 0;
  if (starts(name, "__sti__") || starts(name, "__std__"))
    plen = 7;
  else if (starts(name, "__ptbl_vec__"))
    plen = 12;
  if (plen) {
    // The fifth character tells the prefixes apart: i in __sti__, d in __std__ and b in
    // __ptbl_vec__.
    out->sc = name[4];
    const char* p = name + plen;
    while (*p == '_') p++;
    char* f = copy(p);
    for (const char* m : {"_cc_", "_c_", "_C_", "_cxx_", "_h_"}) {
      if (char* at = std::strstr(f, m)) {
        // Cuts the text after the file suffix but keeps the suffix itself: foo_cc_bar becomes
        // foo_cc. The markers are tried in list order, so an earlier one in the list wins wherever
        // it stands.
        at[std::strlen(m) - 1] = 0;
        break;
      }
    }
    out->f = f;
    rd.cc = 0;
    return classify(out);
  }

  // Template class or qualified class name.
  const char* pair = nullptr;
  // pair is the second underscore of the first double one. The two tests below accept A__pt__ and
  // also A___pt__, where the class name itself ends in an underscore.
  for (size_t i = 1; name[i]; i++)
    if (name[i] == '_' && name[i - 1] == '_') {
      pair = name + i;
      break;
    }
  if (pair && (starts(pair + 1, "pt__") || starts(pair, "__pt__"))) {
    // The name becomes one component, whose length has at most three digits.
    if (std::strlen(name) > 999) return -1;
    // Adding the length lets read_class do the work: A__pt__2_i becomes 10A__pt__2_i.
    std::string t = std::to_string(std::strlen(name)) + name;
    push(t.c_str(), READ_MAX);
    out->cl = read_class();
    if (!out->cl || err) return -1;
    rd.cc = 0;
    return classify(out);
  }
  if (starts(name, "__Q") && is_digit(name[3]) && name[4] == '_') {
    push(name + 2, READ_MAX);
    out->cl = read_class();
    if (!out->cl || err) return -1;
    rd.cc = 0;
    return classify(out);
  }

  // The general form: name __ [class] [pt__F...] [C|S] [F args].
  push(name, READ_MAX);
  std::string nm;
  while (is_ident(rd.cc)) {
    // The name ends at a double underscore, but of three in a row the first still belongs to the
    // name: f___Fv is f_ with Fv. The test for an empty name lets __ct and the like begin with
    // underscores.
    if (!nm.empty() && rd.cc == '_' && peek(1) == '_' && peek(2) != '_') break;
    nm += static_cast<char>(rd.cc);
    advance();
    if (nm.size() >= NAME_MAX) return -1;
    // The target type of a conversion is parsed and its raw text is also added to the name, so
    // __opi__1AFv gives the name __opi with fconv int.
    if (nm == "__op") {
      const char* from = position();
      out->fconv = read_arg(nullptr, nullptr);
      const char* to = position();
      if (to > from) nm.append(from, static_cast<size_t>(to - from));
      if (nm.size() >= NAME_MAX) return -1;
      break;
    }
  }
  if (err || nm.empty() || !(is_alpha(nm[0]) || nm[0] == '_')) return -1;
  if (rd.cc == '_' && peek(1) == '_') {
    advance();
    advance();
    if (rd.cc == 0) return -1;
  }
  if (is_digit(rd.cc) || rd.cc == 'Q') {
    out->cl = read_class();
    if (!out->cl) return -1;
  } else if (rd.cc == 'p' && peek(1) == 't' && peek(2) == '_' && peek(3) == '_' && peek(4) == 'F') {
    for (int i = 0; i < 5; i++) advance();
    long n = read_small_number();
    if (n < 1) return -1;
    for (long i = 0; i < n; i++) {
      if (!is_ident(rd.cc)) return -1;
      advance();
    }
    if (rd.cc != '_' || peek(1) != '_') return -1;
    advance();
    advance();
  }
  bool vtbl = nm == "__vtbl";
  if (vtbl) {
    if (rd.cc == '_' && peek(1) == '_' && peek(2) != 0) out->vtname = copy(position() + 2);
  } else {
    if ((rd.cc == 'C' || rd.cc == 'S') && peek(1) == 'F') {
      out->sc = static_cast<char>(rd.cc);
      advance();
    }
    if (rd.cc == 'F') {
      advance();
      out->args = read_arg_list();
      if (!out->args) return -1;
    }
  }
  // Characters left over mean that the name is not a cfront one, so it is rejected as a whole.
  if (rd.cc != 0 && !vtbl) return -1;
  if (err) return -1;
  out->f = copy(nm);
  return classify(out);
}

}  // namespace

[[noreturn]] void cf_fatal(const char* message) { fatal(cf_hook, message); }

}  // namespace dem

extern "C" {

void __dem_init_cfront(dem_fatal_hook hook) { dem::cf_hook = hook; }

dem_fatal_hook __dem_cfront_hook(void) { return dem::cf_hook; }

int __dem_parse_cfront(const char* name, dem_name* out, char* arena) {
  using namespace dem;
  if (!name || !out || !arena || !*name) return -1;
  arena_base = arena;
  arena_fill = 0;
  // An earlier parse can leave readers on the stack, since parse() does not pop its own and
  // Abandon skips the pops.
  rd.top = -1;
  rd.cc = 0;
  rd.ptr = nullptr;
  rd.count = 0;
  err = false;
  last_repeat = nullptr;
  nest = 0;
  *out = dem_name{};
  out->slev = -1;
  try {
    return parse(name, out) == 0 ? 0 : -1;
  } catch (const Abandon&) {
    return -1;
  }
}

}  // extern "C"
