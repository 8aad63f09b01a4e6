/* The cxfe0 scheme's grammar: one token per character, counted names as one NAME token. */
%define api.prefix {__dem_cxfe0_yy}
/* ct/dt before a digit, and thunk deltas after argument types: shifting wins. */
%expect 107

%code top {
/* The parser's stacks live in its frame: nothing to release when a parse is abandoned. */
#define YYSTACK_USE_ALLOCA 1
#define YYINITDEPTH 150
#define YYMAXDEPTH 4800
}

%code requires {
#include "dem_cxfe0.h"
struct Dem0_list { dem0_type* first; dem0_type* last; };
struct Dem0_op { const char* text; dem0_type* conv; };
struct Dem0_tok { const char* s; long n; };
}

%code {
#include <cstdio>
#include <cstring>
#include <new>

#include "dem_internal.h"

int __dem_cxfe0_yylex(void);
static void __dem_cxfe0_yyerror(const char*) {}

namespace dem {
namespace {

// Input and lexer state.
const char* in_text = nullptr;
long in_len = 0;
long in_pos = 0;
long announced = 0;

// Arena.
char* arena = nullptr;
size_t arena_fill = 0;

unsigned char pending = 0;   // qualifier bits the next record takes over
dem0_entity* __result = nullptr;
bool reject = false;

}  // namespace

void* arena_alloc(size_t n) {
  size_t at = (arena_fill + 7) & ~size_t(7);
  if (!arena || at > DEM_CXFE0_ARENA || n > DEM_CXFE0_ARENA - at)
    fatal(__dem_fatal, "internal demangling buffer is too small");
  arena_fill = at + n;
  std::memset(arena + at, 0, n);
  return arena + at;
}

void arena_release(size_t n) { arena_fill = n < arena_fill ? arena_fill - n : 0; }

namespace {

template <class T>
T* make() {
  return new (arena_alloc(sizeof(T))) T{};
}

const char* text_of(const char* s, size_t n) {
  char* p = static_cast<char*>(arena_alloc(n + 1));
  std::memcpy(p, s, n);
  p[n] = 0;
  return p;
}
const char* text_of(const char* s) { return text_of(s, std::strlen(s)); }

const char* decimal(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%ld", v);
  return text_of(b);
}

const char* negative(const char* value) {
  if (!value) return text_of("-2147483648");
  std::string s = std::string("-") + value;
  return text_of(s.c_str(), s.size());
}

// A selector: every pair of underscores becomes one ':'.
const char* selector_of(const Dem0_tok& t) {
  std::string s;
  for (long i = 0; i < t.n; i++) {
    if (t.s[i] == '_' && i + 1 < t.n && t.s[i + 1] == '_') {
      s += ':';
      i++;
    } else {
      s += t.s[i];
    }
  }
  return text_of(s.c_str(), s.size());
}

dem0_type* new_type(int kind) {
  dem0_type* t = make<dem0_type>();
  t->kind = kind;
  return t;
}

template <class R>
R* take(R* r) {
  r->qualifiers = pending;
  pending = 0;
  return r;
}

dem0_type* base_of(char c) {
  dem0_type* t = new_type(DEM0_BASE);
  t->base = c;
  return take(t);
}

dem0_type* declarator(int kind, const char* bound) {
  dem0_type* t = new_type(DEM0_DECL);
  t->decl = kind;
  t->bound = bound;
  return take(t);
}

Dem0_list list_of(dem0_type* t) { return Dem0_list{t, t}; }

Dem0_list append(Dem0_list l, dem0_type* t) {
  l.last->next = t;
  l.last = t;
  return l;
}

// Declarators chain through 'chain'.
Dem0_list chain_lists(Dem0_list a, Dem0_list b) {
  if (!a.first) return b;
  if (!b.first) return a;
  a.last->chain = b.first;
  a.last = b.last;
  return a;
}

dem0_type* finish_type(Dem0_list decls, dem0_type* base) {
  if (!decls.first) return base;
  if (base->kind == DEM0_FUNC) {
    base->func->declarators = decls.first;
    return base;
  }
  decls.last->chain = base;
  return decls.first;
}

dem0_type* func_type(dem0_class* cls, dem0_type* args, dem0_type* result_type) {
  dem0_func* f = make<dem0_func>();
  f->cls = cls;
  f->args = args;
  f->result = result_type;
  dem0_type* t = new_type(DEM0_FUNC);
  t->func = f;
  return t;
}

dem0_class* new_class(const char* name, dem0_type* targs) {
  dem0_class* c = make<dem0_class>();
  c->name = name;
  c->targs = targs;
  return c;
}

// Puts the class (and its own outer classes) inside outer.
dem0_class* enclose(dem0_class* c, dem0_class* outer) {
  dem0_class* o = c;
  while (o->outer) o = o->outer;
  if (o != outer) o->outer = outer;
  return c;
}

dem0_entity* entity(int kind, dem0_class* cls, const char* name, dem0_type* args) {
  dem0_entity* e = make<dem0_entity>();
  e->kind = kind;
  e->cls = cls;
  e->name = name;
  e->args = args;
  if (cls) take(e);
  return e;
}

Dem0_op op_of(const char* text, dem0_type* conv) { return Dem0_op{text, conv}; }

dem0_entity* op_entity(Dem0_op op, dem0_class* cls, dem0_type* args) {
  dem0_entity* e;
  if (std::strcmp(op.text, "O") == 0) {
    e = entity(DEM0_E_CONVERSION, cls, nullptr, args);
    e->conv = op.conv;
  } else if (op.text[0] == 'C' || op.text[0] == 'D') {
    e = entity(op.text[0] == 'C' ? DEM0_E_CTOR : DEM0_E_DTOR, cls, nullptr, args);
    e->variant = op.text[1];
  } else {
    e = entity(DEM0_E_OPERATOR, cls, op.text, args);
  }
  return e;
}

// A type entity names a plain class type; anything else is not demangled.
dem0_entity* type_entity(Dem0_list decls, dem0_type* t) {
  if (decls.first || t->kind != DEM0_CLASS || !t->cls) return nullptr;
  dem0_entity* e = make<dem0_entity>();
  e->kind = DEM0_E_TYPE;
  e->cls = t->cls->outer;
  t->cls->outer = nullptr;
  e->conv = t;
  return e;
}

void announce(long n) {
  if (n > 0) announced = n;
}

}  // namespace
}  // namespace dem

using namespace dem;
}

%union {
  long num;
  const char* str;
  dem0_type* type;
  dem0_class* cls;
  dem0_entity* ent;
  Dem0_list list;
  Dem0_op op;
  Dem0_tok tok;
}

%token <tok> NAME
%type <num> number zeros letter
%type <tok> name_tok
%type <str> identifier selector value thunk
%type <ent> entity data_entity type_entity
%type <cls> scope_list class class_name
%type <type> type base_type function_type targs targ category
%type <list> types targ_list mods mod
%type <op> operator

%%

mangled
  : entity        { __result = $1; }
  | data_entity   { __result = $1; }
  | type_entity   { __result = $1; if (!$1) reject = true; }
  | prefix 'P'    { reject = true; }
  | prefix 'X' number { reject = true; }
  | prefix 'V' class  { reject = true; }
  ;

prefix
  : '_' '_' '0'
  | '$'
  ;

entity
  : prefix 'F' scope_list identifier types { $$ = entity(DEM0_E_FUNCTION, nullptr, $4, $5.first); }
  | prefix 'C' scope_list identifier types
      { $$ = entity(DEM0_E_STATIC_CTOR, nullptr, "__STATIC_CONSTRUCTOR", $5.first); }
  | prefix 'D' scope_list identifier types
      { $$ = entity(DEM0_E_STATIC_DTOR, nullptr, "__STATIC_DESTRUCTOR", $5.first); }
  | prefix 'f' class identifier types cv_suffix { $$ = entity(DEM0_E_FUNCTION, $3, $4, $5.first); }
  | prefix 'O' operator scope_list types { $$ = op_entity($3, nullptr, $5.first); }
  | prefix 'o' class operator types cv_suffix { $$ = op_entity($4, $3, $5.first); }
  | prefix 't' class identifier types cv_suffix thunk
      { $$ = entity(DEM0_E_FUNCTION, $3, $4, $5.first); $$->thunk = $7; }
  | prefix 'h' class operator types cv_suffix thunk
      { $$ = op_entity($4, $3, $5.first); $$->thunk = $7; }
  | prefix 'p' class_name selector cv_suffix category
      { $$ = entity(DEM0_E_METHOD, $3, $4, $6); }
  ;

data_entity
  : prefix 'N' scope_list identifier { $$ = entity(DEM0_E_FUNCTION, nullptr, $4, nullptr); }
  | prefix 'd' class identifier      { $$ = entity(DEM0_E_FUNCTION, $3, $4, nullptr); }
  ;

type_entity
  : prefix 'T' base_type      { $$ = type_entity(Dem0_list{nullptr, nullptr}, $3); }
  | prefix 'T' mods base_type { $$ = type_entity($3, $4); }
  ;

scope_list
  : %empty                     { $$ = nullptr; }
  | scope_list '1' identifier  { $$ = $1; }
  | scope_list '5' class       { $$ = enclose($3, $1); }
  ;

class
  : scope_list class_name { $2->outer = $1; $$ = $2; }
  ;

class_name
  : identifier                       { $$ = new_class($1, nullptr); }
  | identifier targs                 { $$ = new_class($1, $2); }
  | discriminator identifier         { $$ = new_class($2, nullptr); }
  | discriminator identifier targs   { $$ = new_class($2, $3); }
  ;

discriminator
  : '2' number
  | '2' '8' name_tok
  ;

targs
  : '7' { $<num>$ = pending; pending = 0; } targ_list '_'
      { pending = static_cast<unsigned char>($<num>2); $$ = $3.first; }
  ;

targ_list
  : targ            { $$ = list_of($1); }
  | targ_list targ  { $$ = append($1, $2); }
  ;

targ
  : type                  { $$ = $1; }
  | '4' value             { $$ = new_type(DEM0_VALUE); $$->text = $2; }
  | '4' value 'n'         { $$ = new_type(DEM0_VALUE); $$->text = negative($2); }
  | '4' entity '_'        { $$ = new_type(DEM0_ENTITY); $$->entity = $2; }
  | '4' data_entity '_'   { $$ = new_type(DEM0_ENTITY); $$->entity = $2; }
  ;

value
  : number        { $$ = $1 ? decimal($1) : nullptr; }
  | '8' name_tok  { $$ = text_of($2.s, $2.n); }
  ;

types
  : type        { $$ = list_of($1); }
  | types type  { $$ = append($1, $2); }
  ;

type
  : base_type            { $$ = $1; }
  | mods base_type       { $$ = finish_type($1, $2); }
  | 'N' number number    { $$ = new_type(DEM0_REPEAT_N); $$->count = $2; $$->index = $3; }
  | 'T' number           { $$ = new_type(DEM0_REPEAT_T); $$->index = $2; }
  ;

mods
  : mod       { $$ = $1; }
  | mods mod  { $$ = chain_lists($1, $2); }
  ;

mod
  : 'C'  { pending |= DEM0_CONST; $$ = Dem0_list{nullptr, nullptr}; }
  | 'S'  { pending |= DEM0_SIGNED; $$ = Dem0_list{nullptr, nullptr}; }
  | 'U'  { pending |= DEM0_UNSIGNED; $$ = Dem0_list{nullptr, nullptr}; }
  | 'V'  { pending |= DEM0_VOLATILE; $$ = Dem0_list{nullptr, nullptr}; }
  | 'P'  { $$ = list_of(declarator(DEM0_POINTER, nullptr)); }
  | 'R'  { $$ = list_of(declarator(DEM0_REFERENCE, nullptr)); }
  | 'A' number        { $$ = list_of(declarator(DEM0_ARRAY, $2 ? decimal($2) : nullptr)); }
  | 'A' '8' name_tok  { $$ = list_of(declarator(DEM0_ARRAY, text_of($3.s, $3.n))); }
  ;

base_type
  : 'v' { $$ = base_of('v'); }
  | 'b' { $$ = base_of('b'); }
  | 'c' { $$ = base_of('c'); }
  | 's' { $$ = base_of('s'); }
  | 'i' { $$ = base_of('i'); }
  | 'l' { $$ = base_of('l'); }
  | 'f' { $$ = base_of('f'); }
  | 'd' { $$ = base_of('d'); }
  | 'D' { $$ = base_of('D'); }
  | 'L' { $$ = base_of('L'); }
  | 'e' { $$ = base_of('e'); }
  | 'G' { $$ = base_of('G'); }
  | 'w' { $$ = base_of('w'); }
  | '6' class            { $$ = new_type(DEM0_CLASS); $$->cls = $2; take($$); }
  | function_type        { $$ = take($1); }
  | 'M' class 'D' type
      { $$ = new_type(DEM0_MEMBER); $$->member = make<dem0_member>();
        $$->member->cls = $2; $$->member->type = $4; take($$); }
  ;

function_type
  : 'F' types '_' type { $$ = func_type(nullptr, $2.first, $4); }
  | 'M' class 'F' types cv_suffix '_' { $<num>$ = pending; pending = 0; } type
      { pending = static_cast<unsigned char>($<num>7); $$ = func_type($2, $4.first, $8); }
  | 'M' class 'C' 'F' types cv_suffix '_' { $<num>$ = pending | DEM0_CONST; pending = 0; } type
      { pending = static_cast<unsigned char>($<num>8); $$ = func_type($2, $5.first, $9); }
  ;

cv_suffix
  : %empty
  | 'K'  { pending |= DEM0_CONST; }
  | 'W'  { pending |= DEM0_VOLATILE; }
  | 'T'  { pending |= DEM0_STATIC; }
  ;

thunk
  : value      { $$ = $1 ? $1 : text_of("0"); }
  | value 'n'  { $$ = negative($1); }
  ;

category
  : %empty         { $$ = nullptr; }
  | 'C' name_tok   { $$ = new_type(DEM0_CATEGORY); $$->text = text_of($2.s, $2.n); }
  | '$' name_tok   { $$ = new_type(DEM0_CATEGORY); $$->text = text_of($2.s, $2.n); }
  ;

selector
  : name_tok  { $$ = selector_of($1); }
  ;

identifier
  : name_tok  { $$ = text_of($1.s, $1.n); }
  ;

name_tok
  : number { announce($1); } NAME { $$ = $3; }
  ;

number
  : letter        { $$ = $1; }
  | zeros letter  { $$ = $1 * 52 + $2; }
  ;

zeros
  : '0'        { $$ = 1; }
  | zeros '0'  { $$ = $1 < (1L << 40) ? $1 + 1 : $1; }
  ;

letter
  : 'A' { $$ = 0; }
  | 'B' { $$ = 1; }
  | 'C' { $$ = 2; }
  | 'D' { $$ = 3; }
  | 'E' { $$ = 4; }
  | 'F' { $$ = 5; }
  | 'G' { $$ = 6; }
  | 'H' { $$ = 7; }
  | 'I' { $$ = 8; }
  | 'J' { $$ = 9; }
  | 'K' { $$ = 10; }
  | 'L' { $$ = 11; }
  | 'M' { $$ = 12; }
  | 'N' { $$ = 13; }
  | 'O' { $$ = 14; }
  | 'P' { $$ = 15; }
  | 'Q' { $$ = 16; }
  | 'R' { $$ = 17; }
  | 'S' { $$ = 18; }
  | 'T' { $$ = 19; }
  | 'U' { $$ = 20; }
  | 'V' { $$ = 21; }
  | 'W' { $$ = 22; }
  | 'X' { $$ = 23; }
  | 'Y' { $$ = 24; }
  | 'Z' { $$ = 25; }
  | 'a' { $$ = 26; }
  | 'b' { $$ = 27; }
  | 'c' { $$ = 28; }
  | 'd' { $$ = 29; }
  | 'e' { $$ = 30; }
  | 'f' { $$ = 31; }
  | 'g' { $$ = 32; }
  | 'h' { $$ = 33; }
  | 'i' { $$ = 34; }
  | 'j' { $$ = 35; }
  | 'k' { $$ = 36; }
  | 'l' { $$ = 37; }
  | 'm' { $$ = 38; }
  | 'n' { $$ = 39; }
  | 'o' { $$ = 40; }
  | 'p' { $$ = 41; }
  | 'q' { $$ = 42; }
  | 'r' { $$ = 43; }
  | 's' { $$ = 44; }
  | 't' { $$ = 45; }
  | 'u' { $$ = 46; }
  | 'v' { $$ = 47; }
  | 'w' { $$ = 48; }
  | 'x' { $$ = 49; }
  | 'y' { $$ = 50; }
  | 'z' { $$ = 51; }
  ;

operator
  : 'm' 'l' { $$ = op_of("*", nullptr); }
  | 'm' 'd' { $$ = op_of("%", nullptr); }
  | 'm' 'i' { $$ = op_of("-", nullptr); }
  | 'r' 's' { $$ = op_of(">>", nullptr); }
  | 'n' 'e' { $$ = op_of("!=", nullptr); }
  | 'g' 't' { $$ = op_of(">", nullptr); }
  | 'g' 'e' { $$ = op_of(">=", nullptr); }
  | 'o' 'r' { $$ = op_of("|", nullptr); }
  | 'a' 'a' { $$ = op_of("&&", nullptr); }
  | 'n' 't' { $$ = op_of("!", nullptr); }
  | 'p' 'p' { $$ = op_of("++", nullptr); }
  | 'a' 's' { $$ = op_of("=", nullptr); }
  | 'a' 'p' 'l' { $$ = op_of("+=", nullptr); }
  | 'a' 'm' 'u' { $$ = op_of("*=", nullptr); }
  | 'a' 'm' 'd' { $$ = op_of("%=", nullptr); }
  | 'a' 'r' 's' { $$ = op_of(">>=", nullptr); }
  | 'a' 'o' 'r' { $$ = op_of("|=", nullptr); }
  | 'c' 'm' { $$ = op_of(",", nullptr); }
  | 'd' 'v' { $$ = op_of("/", nullptr); }
  | 'p' 'l' { $$ = op_of("+", nullptr); }
  | 'l' 's' { $$ = op_of("<<", nullptr); }
  | 'e' 'q' { $$ = op_of("==", nullptr); }
  | 'l' 't' { $$ = op_of("<", nullptr); }
  | 'l' 'e' { $$ = op_of("<=", nullptr); }
  | 'a' 'd' { $$ = op_of("&", nullptr); }
  | 'e' 'r' { $$ = op_of("^", nullptr); }
  | 'o' 'o' { $$ = op_of("||", nullptr); }
  | 'c' 'o' { $$ = op_of("~", nullptr); }
  | 'm' 'm' { $$ = op_of("--", nullptr); }
  | 'r' 'f' { $$ = op_of("->", nullptr); }
  | 'a' 'm' 'i' { $$ = op_of("-=", nullptr); }
  | 'g' 'd' 'v' { $$ = op_of("/=", nullptr); }
  | 'a' 'l' 's' { $$ = op_of("<<=", nullptr); }
  | 'g' 'a' 'd' { $$ = op_of("&=", nullptr); }
  | 'a' 'e' 'r' { $$ = op_of("^=", nullptr); }
  | 'r' 'm' { $$ = op_of("->*", nullptr); }
  | 'c' 'l' { $$ = op_of("()", nullptr); }
  | 'v' 'c' { $$ = op_of("[]", nullptr); }
  | 'c' 't' '1' { $$ = op_of("C1", nullptr); }
  | 'c' 't' '2' { $$ = op_of("C2", nullptr); }
  | 'c' 't' '3' { $$ = op_of("C3", nullptr); }
  | 'c' 't' { $$ = op_of("C", nullptr); }
  | 'c' 'u' { $$ = op_of("C", nullptr); }
  | 'd' 't' '1' { $$ = op_of("D1", nullptr); }
  | 'd' 't' '2' { $$ = op_of("D2", nullptr); }
  | 'd' 't' { $$ = op_of("D", nullptr); }
  | 'd' 'u' { $$ = op_of("D", nullptr); }
  | 'n' 'w' { $$ = op_of("new", nullptr); }
  | 'd' 'l' { $$ = op_of("delete", nullptr); }
  | 'n' 'a' { $$ = op_of("new[]", nullptr); }
  | 'd' 'a' { $$ = op_of("delete[]", nullptr); }
  | 'o' 'p' type { $$ = op_of("O", $3); }
  ;

%%

int __dem_cxfe0_yylex(void) {
  using namespace dem;
  if (announced > 0) {
    long n = announced;
    announced = 0;
    if (in_len - in_pos < n) return 0;
    __dem_cxfe0_yylval.tok = Dem0_tok{in_text + in_pos, n};
    in_pos += n;
    return NAME;
  }
  if (!in_text || in_pos >= in_len) return 0;
  unsigned char c = static_cast<unsigned char>(in_text[in_pos]);
  if (c >= 0x80) return 0;
  in_pos++;
  return c;
}

extern "C" {

dem_fatal_hook __dem_fatal = __dem_default_fatal_func;

void __startup(const char* name, char* arena_area) {
  using namespace dem;
  if (name) {
    in_text = name;
    in_len = static_cast<long>(std::strlen(name));
    in_pos = 0;
    announced = 0;
  }
  arena = arena_area;
  arena_fill = 0;
}

dem0_entity* __dem_cxfe0_result(void) { return dem::__result; }

int __dem_parse_cxfe0(const char* name) {
  using namespace dem;
  alignas(8) static char __name_buffer[DEM_CXFE0_ARENA];
  cx0_reset_print();
  __result = nullptr;
  reject = false;
  pending = 0;
  if (!name) return 1;
  __startup(name, __name_buffer);
  int r;
  try {
    r = __dem_cxfe0_yyparse();
  } catch (const Abandon&) {
    r = 1;
  }
  if (r != 0 || reject || !__result) {
    __result = nullptr;
    return 1;
  }
  return 0;
}

}  // extern "C"
