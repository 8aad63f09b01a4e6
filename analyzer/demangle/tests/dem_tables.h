// Tables of demangler cases shared by the unit tests: {input, entry, result, text}.
#ifndef FORGEBAY_DEM_TABLES_H
#define FORGEBAY_DEM_TABLES_H

#include <string>
#include <vector>

enum Dem_entry {
  BOTH,        // cplus_demangle and cplus_demangle_noret
  PARSE_CXFE0  // __dem_parse_cxfe0 alone (result only)
};

struct Dem_case {
  std::string input;
  Dem_entry entry;
  int result;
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
  std::string input;
  int kind;
  std::string text;
};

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
