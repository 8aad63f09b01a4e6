// Tables of demangler cases shared by the unit tests: {input, entry, result, text}.
#ifndef FORGEBAY_DEM_TABLES_H
#define FORGEBAY_DEM_TABLES_H

#include <string>
#include <vector>

// Holds cfront and cxfe0 names with the results and texts they must give, grouped by scheme and by
// the rule they exercise. Most rows describe a call of the public entry points, where a refused
// name is expected back unchanged with result 1. Three groups have their own shape: the kind table
// adds the number the cfront parser assigns, the operator table holds only fragments from which
// whole names are built, and the malformed list is bare strings that share one expectation. All
// tables are inline const, so sources that include them share one copy.
enum Dem_entry {
  // One expected text can serve both functions because they differ only for names the cxfe1 scheme
  // accepts. The "__1x" row does reach that scheme, is refused there with status 5, and comes out
  // of cfront as "x" either way.
  BOTH,        // cplus_demangle and cplus_demangle_noret
  // Needed for "__2FBfv", which the entry points never hand to the cxfe0 parser because of its
  // first characters. The parser alone must refuse it with 1, while the next row shows the entry
  // points giving 0 and "FBfv" for the same name. The row's empty text is a filler and is not to
  // be compared.
  PARSE_CXFE0  // __dem_parse_cxfe0 alone (result only)
};

// Filled by position, so the order of the fields is part of every row. There is no buffer length
// here: the texts are complete, and a buffer too small for one plus its terminator would give -1
// instead of the result in the row.
struct Dem_case {
  // The first characters choose the scheme, so editing them changes what a row tests: "$p" and
  // "__0" lead to cxfe0, "__1" to cxfe1 first, the rest to cfront. Take care with bytes written as
  // hex escapes, as in "__0T6DFoo\x80": such an escape swallows all hex digits that follow, so a
  // letter like "a" right after it would become part of the same escape.
  std::string input;
  // To be looked at row by row, not once per table: cxfe0_rejected mixes both values, and sending
  // its "__2FBfv" parser row through the entry points would give 0 where 1 is expected.
  Dem_entry entry;
  // Only 0 and 1 occur, since -1 depends on the buffer and not on the name. It has to be checked
  // apart from the text: "main" and "__rt_foo__Fi" succeed with 0 although they come back
  // unchanged, just as refused names do with 1. Some rows sit right at a limit: an array bound of
  // 9223372036854775807, the largest signed 64-bit value, gives 0, and one more gives 1. Likewise
  // "f__FiT1" may repeat argument 1, but "f__FT1" has none to repeat.
  int result;
  // Spacing counts, and the two schemes differ in it. cfront writes "f(int,int)", "operator+" and
  // "A<B<int> >"; cxfe0 writes "f(int, int, int)", "operator +" and "Vec<Vec<int>>". A text copied
  // from one scheme's table to the other's would therefore fail. With result 1 from the entry
  // points it equals the input.
  std::string text;
};

// cfront worked examples.
inline const std::vector<Dem_case> cfront_examples = {
    {"main", BOTH, 0, "main"},
    {"foo.bar", BOTH, 1, "foo.bar"},
    {"f__Fi", BOTH, 0, "f(int)"},
    {"f__FiPCc", BOTH, 0, "f(int,const char*)"},
    {"f__3FooCFRC3Foo", BOTH, 0, "Foo::f(const Foo&) const"},
    {"__ct__3FooFv", BOTH, 0, "Foo::Foo(void)"},
    {"__1x", BOTH, 0, "x"},
    {"f__FiT1", BOTH, 0, "f(int,int)"},
    {"f__FiN31", BOTH, 0, "f(int,int,int,int)"},
    {"f__FT1", BOTH, 1, "f__FT1"},
    {"x__", BOTH, 1, "x__"},
    {"f__F", BOTH, 1, "f__F"},
};

// One name of every cfront kind, with the kind the parser assigns.
struct Dem_kind_case {
  // Small changes in the name move it to another kind: "f__3FooFv" is 6, an "S" in front of the
  // "F" makes it 7, and a "C" there makes it 8. Likewise "x" is 12, and "x__3Foo", with a class
  // after it, is 13.
  std::string input;
  // Tells apart names whose texts are the same: kinds 6 and 7 both print "Foo::f(void)", and 12
  // and 14 both print "x", so comparing texts alone would miss a wrong kind. The value is not a
  // row index: the numbers run from 1 to 15 and then jump to 24.
  int kind;
  // A file's name is joined with one colon and a class with two: "foo_cc:__sti" but "Foo::__vtbl".
  // For the file forms the tail is dropped, so the "_Fv" of "__sti__foo_cc_Fv" leaves no trace.
  std::string text;
};

// The numbers inside these names are counts and must match what follows. In "__Q2_3Foo3Bar" the 2
// announces two class names and each 3 the length of one, giving "Foo::Bar". In "Vec__pt__2_i" the
// 2 covers "_i", underscore included, which is why cfront_grammar has "Vec__pt__3_i" refused as
// one character short.
inline const std::vector<Dem_kind_case> cfront_kinds = {
    {"__sti__foo_cc_Fv", 1, "foo_cc:__sti"},
    {"__std__foo_cc_Fv", 2, "foo_cc:__std"},
    {"__vtbl__3Foo", 3, "Foo::__vtbl"},
    {"__ptbl_vec__foo_c_", 4, "foo_c:__ptbl_vec"},
    {"f__Fi", 5, "f(int)"},
    {"f__3FooFv", 6, "Foo::f(void)"},
    {"f__3FooSFv", 7, "Foo::f(void)"},
    {"f__3FooCFv", 8, "Foo::f(void) const"},
    {"__opi__3FooFv", 9, "Foo::operator int(void)"},
    {"__ct__3FooFv", 10, "Foo::Foo(void)"},
    {"__dt__3FooFv", 11, "Foo::~Foo(void)"},
    {"x", 12, "x"},
    {"x__3Foo", 13, "Foo::x"},
    {"__1x", 14, "x"},
    {"__Q2_3Foo3Bar", 15, "Foo::Bar"},
    {"Vec__pt__2_i", 24, "Vec<int>"},
};

// cfront types as the sole argument ("f__F<code>" gives "f(<text>)"), argument lists,
// templates, operators and other forms.
inline const std::vector<Dem_case> cfront_types = {
    {"f__Fi", BOTH, 0, "f(int)"},
    {"f__FPCc", BOTH, 0, "f(const char*)"},
    {"f__FCPc", BOTH, 0, "f(char *const)"},
    {"f__FUc", BOTH, 0, "f(unsigned char)"},
    {"f__FRPc", BOTH, 0, "f(char*&)"},
    {"f__FM3Fooi", BOTH, 0, "f(int Foo::*)"},
    {"f__FA10_i", BOTH, 0, "f(int[10])"},
    {"f__FPA10_i", BOTH, 0, "f(int (*)[10])"},
    {"f__FPFi_v", BOTH, 0, "f(void (*)(int))"},
    {"f__FCPFi_v", BOTH, 0, "f(void (*const)(int))"},
    {"f__FM3FooFv_i", BOTH, 0, "f(int (Foo::*)(void))"},
    {"f__FSc", BOTH, 0, "f(char)"},
    {"f__Fve", BOTH, 0, "f(...)"},
    {"f__Fvi", BOTH, 0, "f(void)"},
    {"f__Fie", BOTH, 0, "f(int ...)"},
    {"f__Fv", BOTH, 0, "f(void)"},
    {"A__pt__13_10B__pt__2_i", BOTH, 0, "A<B<int> >"},
    {"__ct__12Vec__pt__2_iFv", BOTH, 0, "Vec<int>::Vec<int>(void)"},
    {"f__Q2_3Foo3BarFv", BOTH, 0, "Foo::Bar::f(void)"},
    {"__pl__3FooFRC3Foo", BOTH, 0, "Foo::operator+(const Foo&)"},
    {"__vtbl__3Foo__3Bar", BOTH, 0, "Foo::__vtbl"},
    {"__rt_foo__Fi", BOTH, 0, "__rt_foo__Fi"},
    {"f__FM3FooCFv_i", BOTH, 0, "f(int (Foo::*)(void) const)"},
    {"f__FRCPc", BOTH, 0, "f(char *const&)"},
    {"f__FUl", BOTH, 0, "f(unsigned long)"},
    {"f__FdfrGs", BOTH, 0, "f(double,float,long double,T,short)"},
    {"A__pt__7_XiL15i", BOTH, 0, "A<(int)5,int>"},
    {"A__pt__7_XiL2n5", BOTH, 0, "A<(int)-5>"},
    {"A__pt__19_XiL12_012345678901", BOTH, 0, "A<(int)012345678901>"},
    {"A__pt__18_XM3FooiLM1_2_3abc", BOTH, 0, "A<&Foo::abc>"},
    {"A__pt__15_XM3FooiLM1_2_0", BOTH, 0, "A<&Foo::0>"},
    {"A__pt__12_XiL5a__3Foo", BOTH, 0, "A<&Foo::a>"},
    {"A__pt__6_XPi1x", BOTH, 0, "A<&x>"},
    {"A__pt__5_Xi0i", BOTH, 0, "A<(int)0,int>"},
};

// The cfront parser's rules one by one: each accepted form and each way it fails (failures come
// back copied with result 1).
inline const std::vector<Dem_case> cfront_grammar = {
    // A local variable: the level, then the rest taken whole.
    {"__34count", BOTH, 0, "count"},
    {"__3f__Fi", BOTH, 0, "f__Fi"},
    {"__2", BOTH, 0, "__2"},
    // "__rt" names are taken whole, before any other rule.
    {"__rt", BOTH, 0, "__rt"},
    {"__rtfoo.bar", BOTH, 0, "__rtfoo.bar"},
    {"__rt__pt__2_i", BOTH, 0, "__rt__pt__2_i"},
    // File initializers, finalizers and pointer tables: the markers are tried in their order.
    {"__sti____foo_c_Fv", BOTH, 0, "foo_c:__sti"},
    {"__sti__a_c_b_cc_x", BOTH, 0, "a_c_b_cc:__sti"},
    {"__std__foo_C_Fv", BOTH, 0, "foo_C:__std"},
    {"__std__foo_cxx_Fv", BOTH, 0, "foo_cxx:__std"},
    {"__ptbl_vec__foo_h_", BOTH, 0, "foo_h:__ptbl_vec"},
    {"__sti__foo", BOTH, 0, "foo:__sti"},
    {"__sti__", BOTH, 1, "__sti__"},
    {"__ptbl_vec__", BOTH, 1, "__ptbl_vec__"},
    // Template-class and qualified class names.
    {"Vec__pt__4_iPc", BOTH, 0, "Vec<int,char*>"},
    {"Vec___pt__2_i", BOTH, 0, "Vec_<int>"},
    {"Vec__pt__2_", BOTH, 1, "Vec__pt__2_"},
    {"Vec__pt__2i", BOTH, 1, "Vec__pt__2i"},
    {"Vec__pt__3_i", BOTH, 1, "Vec__pt__3_i"},
    {"Vec__pt__2_Z", BOTH, 1, "Vec__pt__2_Z"},
    {"Vec__pt_2_i", BOTH, 1, "Vec__pt_2_i"},
    {"__Q3_1A1B1C", BOTH, 0, "A::B::C"},
    {"__Q2_3Foo12Vec__pt__2_i", BOTH, 0, "Foo::Vec<int>"},
    {"__Q2_3Foo3Barxyz", BOTH, 0, "Foo::Bar"},
    {"__Q0_3Foo", BOTH, 1, "__Q0_3Foo"},
    {"__Q2_3Foo3Ba", BOTH, 1, "__Q2_3Foo3Ba"},
    // The general form: the name and its separator.
    {"_x", BOTH, 0, "_x"},
    {"9abc", BOTH, 1, "9abc"},
    {"x_y__3Foo", BOTH, 0, "Foo::x_y"},
    {"x___3Foo", BOTH, 0, "Foo::x_"},
    {"x___", BOTH, 1, "x___"},
    {"x__Q2_3Foo3Bar", BOTH, 0, "Foo::Bar::x"},
    {"x__12Q2_3Foo3Bar", BOTH, 0, "Foo::Bar::x"},
    {"x__123Q2_3Foo3Bar", BOTH, 0, "Foo::Bar::x"},
    {"x__1234Q2_3Foo3Bar", BOTH, 1, "x__1234Q2_3Foo3Bar"},
    {"x__3Fo", BOTH, 1, "x__3Fo"},
    {"x__0Foo", BOTH, 1, "x__0Foo"},
    {"__pl__Fii", BOTH, 0, "operator+(int,int)"},
    // Conversion operators: the type read right after "__op".
    {"__opPCc__3FooCFv", BOTH, 0, "Foo::operator const char*(void) const"},
    {"__op3Bar__3FooFv", BOTH, 0, "Foo::operator Bar(void)"},
    {"__opi__Fv", BOTH, 0, "operator int(void)"},
    {"__opT1__3FooFv", BOTH, 1, "__opT1__3FooFv"},
    {"__opP__3FooFv", BOTH, 1, "__opP__3FooFv"},
    // A function template's part, met after a longer run of underscores.
    {"__f__pt__F1x__Fi", BOTH, 0, "__f(int)"},
    {"f____pt__F1x__Fi", BOTH, 0, "f__(int)"},
    {"__f__pt__F1x__", BOTH, 0, "__f"},
    {"__f__pt__F0x__Fi", BOTH, 1, "__f__pt__F0x__Fi"},
    {"__f__pt__F2x__Fi", BOTH, 1, "__f__pt__F2x__Fi"},
    {"__f__pt__F1x_Fi", BOTH, 1, "__f__pt__F1x_Fi"},
    // Virtual tables: what follows the class is not read.
    {"__vtbl", BOTH, 0, "__vtbl"},
    {"__vtbl__", BOTH, 1, "__vtbl__"},
    {"__vtbl__3Foo__", BOTH, 0, "Foo::__vtbl"},
    {"__vtbl__3FooFv", BOTH, 0, "Foo::__vtbl"},
    {"__vtbl__Q2_3Foo3Bar", BOTH, 0, "Foo::Bar::__vtbl"},
    // 'C' and 'S' only in front of 'F'.
    {"f__3FooC", BOTH, 1, "f__3FooC"},
    {"f__3FooS", BOTH, 1, "f__3FooS"},
    {"f__3FooCi", BOTH, 1, "f__3FooCi"},
    {"f__CFv", BOTH, 0, "f(void) const"},
    // Argument types.
    {"f__F0", BOTH, 1, "f__F0"},
    {"f__FQ2_3Foo3Bar", BOTH, 0, "f(Foo::Bar)"},
    {"f__F3Foo3Bar", BOTH, 0, "f(Foo,Bar)"},
    {"f__FUiUsCi", BOTH, 0, "f(unsigned int,unsigned short,const int)"},
    {"f__FA10_A20_i", BOTH, 0, "f(int[10][20])"},
    {"f__FA3i", BOTH, 1, "f__FA3i"},
    {"f__FA9223372036854775807_i", BOTH, 0, "f(int[9223372036854775807])"},
    {"f__FA9223372036854775808_i", BOTH, 1, "f__FA9223372036854775808_i"},
    {"f__FA99999999999999999999_i", BOTH, 1, "f__FA99999999999999999999_i"},
    {"f__FM3Fo", BOTH, 1, "f__FM3Fo"},
    {"f__FiP", BOTH, 1, "f__FiP"},
    {"f__FiC", BOTH, 1, "f__FiC"},
    {"f__FiM3Foo", BOTH, 1, "f__FiM3Foo"},
    {"f__FPFi_", BOTH, 1, "f__FPFi_"},
    {"f__FiPFi_T1", BOTH, 1, "f__FiPFi_T1"},
    {"f__FicT2", BOTH, 0, "f(int,char,char)"},
    {"f__FiT", BOTH, 1, "f__FiT"},
    {"f__FicN22i", BOTH, 0, "f(int,char,char,char,int)"},
    {"f__FiN13", BOTH, 1, "f__FiN13"},
    {"f__FiN1", BOTH, 1, "f__FiN1"},
    {"f__FiPFcN21_v", BOTH, 0, "f(int,void (*)(char,char,char))"},
    {"f__FiPFT1_v", BOTH, 1, "f__FiPFT1_v"},
    // Template value literals.
    {"A__pt__6_XiL11", BOTH, 0, "A<(int)1>"},
    {"A__pt__4_Xi0", BOTH, 0, "A<(int)0>"},
    {"A__pt__7_XPi2ab", BOTH, 0, "A<&ab>"},
    {"A__pt__13_XiLM1_2_3abc", BOTH, 0, "A<&abc>"},
    {"A__pt__4_XiZ", BOTH, 1, "A__pt__4_XiZ"},
    {"A__pt__5_XiL3", BOTH, 1, "A__pt__5_XiL3"},
    {"A__pt__3_Xi", BOTH, 1, "A__pt__3_Xi"},
    {"A__pt__2_X", BOTH, 1, "A__pt__2_X"},
};

// The operator codes, each as a member function of Foo taking no arguments.
struct Op_case {
  // Only the front of a mangled name, without the separator: "__pl" becomes "__pl__3FooFv" once
  // the class and an empty argument list are added. As this is a plain pointer to a literal,
  // compare it by content, not with ==.
  const char* code;
  // Lacks the class and the arguments, so the full text for "__cl" is "Foo::operator()(void)". A
  // blank follows "operator" only before a word, as in "operator new"; symbols are attached
  // directly.
  const char* text;
};
// Many compound assignments put an "a" before the plain code: "__pl" is "+" and "__apl" is "+=".
// The letter alone proves nothing, though: "__as" is "=", "__ad" is "&" and "__aa" is "&&". Codes
// can also begin alike, as "__aa" and "__aad" ("&=") do, so a code has to be matched whole.
// Constructors, destructors and conversions are absent because their text depends on a class or a
// type; cfront_kinds has one of each.
inline const std::vector<Op_case> cfront_operators = {
    {"__pp", "operator++"},  {"__as", "operator="},    {"__vc", "operator[]"},
    {"__nw", "operator new"}, {"__dl", "operator delete"}, {"__rf", "operator->"},
    {"__ml", "operator*"},   {"__mm", "operator--"},   {"__oo", "operator||"},
    {"__md", "operator%"},   {"__mi", "operator-"},    {"__rs", "operator>>"},
    {"__ne", "operator!="},  {"__gt", "operator>"},    {"__ge", "operator>="},
    {"__or", "operator|"},   {"__aa", "operator&&"},   {"__nt", "operator!"},
    {"__apl", "operator+="}, {"__amu", "operator*="},  {"__amd", "operator%="},
    {"__ars", "operator>>="}, {"__aor", "operator|="}, {"__cm", "operator,"},
    {"__dv", "operator/"},   {"__pl", "operator+"},    {"__ls", "operator<<"},
    {"__eq", "operator=="},  {"__lt", "operator<"},    {"__le", "operator<="},
    {"__ad", "operator&"},   {"__er", "operator^"},    {"__co", "operator~"},
    {"__ami", "operator-="}, {"__adv", "operator/="},  {"__als", "operator<<="},
    {"__aad", "operator&="}, {"__aer", "operator^="},  {"__rm", "operator->*"},
    {"__cl", "operator()"},
};

// cxfe0 names accepted, with their printed texts.
inline const std::vector<Dem_case> cxfe0_accepted = {
    {"__0FEmainv", BOTH, 0, "main(void)"},
    {"__0oGRHostsctPCc", BOTH, 0, "RHosts::RHosts(const char*)"},
    {"__0dGModuleG__vtbl", BOTH, 0, "Module::__vtbl"},
    {"__0OnwUi", BOTH, 0, "operator new(unsigned int)"},
    {"__0fDFooDbarvT", BOTH, 0, "static Foo::bar(void)"},
    {"__0oDFooplRC6DFooK", BOTH, 0, "Foo::operator +(const Foo&) const"},
    {"__0oDFooopPcv", BOTH, 0, "Foo::operator char*(void)"},
    {"__0oDFooct1v", BOTH, 0, "Foo::Foo#Nvariant 1(void)"},
    {"__0f5DBarDFooDbazv", BOTH, 0, "Bar::Foo::baz(void)"},
    {"__0f1DBarDFooDbazv", BOTH, 0, "Foo::baz(void)"},
    {"__0FBf6FArray7i4Fn_", BOTH, 0, "f(Array<int, -5>)"},
    {"__0FBfiNCB", BOTH, 0, "f(int, int, int)"},
    {"__0tDFooDbariKE", BOTH, 0, "Foo::bar(int) const {thunk delta: 4}"},
    {"$pDFooIbar__x__T", BOTH, 0, "+[Foo bar:x:]"},
    {"__0CGfoo_ccv", BOTH, 0, "__STATIC_CONSTRUCTOR(void)"},
    {"__0T65DBarDFoo", BOTH, 0, "Bar::Foo"},
};

// cxfe0 names rejected: the entry points copy them with result 1.
inline const std::vector<Dem_case> cxfe0_rejected = {
    {"__0FDmainv", BOTH, 1, "__0FDmainv"},
    {"__0Ti", BOTH, 1, "__0Ti"},
    {"__0PA", BOTH, 1, "__0PA"},
    {"__2FBfv", PARSE_CXFE0, 1, ""},
    {"__2FBfv", BOTH, 0, "FBfv"},  // no cxfe0 name: a cfront local variable
    {"__0FBf", BOTH, 1, "__0FBf"},
    {"__0FBfvx", BOTH, 1, "__0FBfvx"},
};

// The cxfe0 printer.
inline const std::vector<Dem_case> cxfe0_printed = {
    {"__0FBfPFi_v", BOTH, 0, "f(void (*)(int))"},
    {"__0FBfPPFi_PFc_v", BOTH, 0, "f(void (*(**)(int))(char))"},
    {"__0FBfPMDFooFiK_v", BOTH, 0, "f(void (Foo::*)(int) const)"},
    {"__0FBfPMDFooDi", BOTH, 0, "f(int Foo::*)"},
    {"__0FBfAIi", BOTH, 0, "f(int[8])"},
    {"__0FBfA8Ddimi", BOTH, 0, "f(int[dim])"},
    {"__0FBfPAIi", BOTH, 0, "f(int[8]*)"},
    {"__0FBfCPc", BOTH, 0, "f(char* const)"},
    {"__0FBfPCPCc", BOTH, 0, "f(const char* const*)"},
    {"__0FBfie", BOTH, 0, "f(int, ...)"},
    {"__0FBfve", BOTH, 0, "f(void, ...)"},
    {"__0FBfTB", BOTH, 0, "f()"},
    {"__0FBf6DVec76DVec7i__", BOTH, 0, "f(Vec<Vec<int>>)"},
    {"__0FBf6DVec7i_TB", BOTH, 0, "f(Vec<int>, Vec<int>)"},
    {"__0FBf6DVec74__0FBgv__", BOTH, 0, "f(Vec<g(void)>)"},
    {"__0oDFoodt2v", BOTH, 0, "Foo::~Foo#Nvariant 2(void)"},
    {"__0FBfiTA", BOTH, 0, "f(int)"},  // a repeat of index 0 ends the list
    {"__0oDFoodtv", BOTH, 0, "Foo::~Foo(void)"},
    {"__0OdaPv", BOTH, 0, "operator delete[](void*)"},
    {"__0oDVec7i_ctv", BOTH, 0, "Vec<int>::Vec<int>(void)"},
    {"__0FBfUlCSc", BOTH, 0, "f(unsigned long, const signed char)"},
    {"__0fDFooDbarvW", BOTH, 0, "Foo::bar(void) volatile"},
    {"__0FBfMDFooCFiK_v", BOTH, 0, "f(void (Foo::)(int) const)"},
    {"__0FBf6DVec74A_", BOTH, 0, "f(Vec<0>)"},
    {"__0FBf6DVec74An_", BOTH, 0, "f(Vec<-2147483648>)"},
    {"__0FBf6DVec748Dabc4C_", BOTH, 0, "f(Vec<abc, 2>)"},
    {"__0hDFooplivEn", BOTH, 0, "Foo::operator +(int, void) {thunk delta: -4}"},
    {"$pDFooIbar__x__CDcat", BOTH, 0, "-[Foo(cat) bar:x:]"},
    {"$pDFooIbar__x__$Dcat", BOTH, 0, "-[Foo(cat) bar:x:]"},
    {"__0N1DabcDxyz", BOTH, 0, "xyz"},
    {"__0NDabcDxyz", BOTH, 1, "__0NDabcDxyz"},
    {"__0N5DFooDxyz", BOTH, 0, "xyz"},
    {"__0FBf2CDFoov", BOTH, 1, "__0FBf2CDFoov"},
    {"__0f2CDFooDbarv", BOTH, 0, "Foo::bar(void)"},
    {"__0Xa", BOTH, 1, "__0Xa"},
    {"__0VDFoo", BOTH, 1, "__0VDFoo"},
    {"__0Tv", BOTH, 1, "__0Tv"},
    {"__0TP6DFoo", BOTH, 1, "__0TP6DFoo"},
    {"__0T6DFoo\x80", BOTH, 0, "Foo"},
};

// Malformed names that reach no text: copied with result 1, nothing on standard error.
inline const std::vector<std::string> malformed = {
    "foo.bar", "x__", "f__F", "f__FT1", "__0FDmainv", "__0Ti", "__0PA", "__0FBf", "__0FBfvx",
    "__sti____", "__std____", "__ptbl_vec____", "f__FVi", "f__FPVi", "f__FN01", "f__FiN0",
    "f__FiT0", "f__FiT2", "Vec__pt__5_i", "Vec__pt__1_i", "__pt__2_i", "f__pt__F1x__Fi",
    "f__F3Fo", "f__FA_i", "f__FAi", "f__FFi", "f__FF_v", "f__FQ0_3Foo",
    "f__Fi_", "__Q2_3Foo", "A__pt__4_XiL", "A__pt__5_XiLMx", "__0", "$p", "__0FEmain",
    "__opx__Fv",
};

#endif
