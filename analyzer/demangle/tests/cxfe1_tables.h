// Tables of cxfe1 cases: {input, entry, status of full_demangle, result, text}.
// The text is what cplus_demangle (or cplus_demangle_noret) leaves in the buffer: the
// demangled text for status 0 and 4, the cfront fallback (the text after "__1", result 0)
// for a rejected name.
#ifndef FORGEBAY_CXFE1_TABLES_H
#define FORGEBAY_CXFE1_TABLES_H

#include <string>
#include <vector>

// Holds cxfe1 names with what they must yield, as plain data. Each row carries two separate
// expectations: the status of full_demangle for the name, and the result and text of a public
// entry point. The two part ways when the scheme refuses a name: the status is then 5, 6 or 7, yet
// the entry point goes on to cfront, which still gives 0. The tables are inline const, so several
// sources can include them and share one copy.
enum Cx_entry {
  // Result types stay in the text: "__1cDfoo6Fi_v_" gives "void foo(int)".
  CX_PLAIN,  // cplus_demangle
  // A data member loses its type too: "__1cBAFcount6i_" gives "A::count", not "int A::count". A
  // conversion operator keeps its type, which is part of its name.
  CX_NORET,  // cplus_demangle_noret (omit_result_types on the object)
};

// Rows are filled by position. status and result are neighbouring ints, so swapping them still
// compiles and turns a refusal such as 5, 0 into a wrong expectation.
struct Cx_case {
  // Not a unique key: "__1cDfoo6Fi_v_" stands once for each entry, with different texts.
  std::string input;
  // Sets how an accepted name is worded; a refusal does not depend on it, as "__1cBA7_" has status
  // 6 under both values.
  Cx_entry entry;
  // With 4 the scheme's own text is still used: "__1cDa$b_" gives "a$b". With 5, 6 or 7 that text
  // is dropped and cfront supplies the one in the row.
  int status;
  // 0 in all rows, refused names included, because cfront accepts them as local variables. Only
  // status tells whether cxfe1 itself took the name.
  int result;
  // Compared with its exact spacing, as in "A<A<int> >". For a refused name it is the input
  // without "__1", except that a bare "__1", with nothing left after it, comes back whole.
  std::string text;
};

// Names, entities and operators.
inline const std::vector<Cx_case> cxfe1_names = {
    {"__1cDfoo6Fi_v_", CX_PLAIN, 0, 0, "void foo(int)"},
    {"__1cDfoo6Fi_v_", CX_NORET, 0, 0, "foo(int)"},
    {"__1cDfoo_", CX_PLAIN, 0, 0, "foo"},
    {"__1nDfoo_", CX_PLAIN, 0, 0, "foo"},
    {"__1cDfoo_XYZ", CX_PLAIN, 0, 0, "foo"},
    {"__1cBAFcount6i_", CX_PLAIN, 0, 0, "int A::count"},
    {"__1cBADget6kMi_i_", CX_PLAIN, 0, 0, "int A::get(int)const"},
    {"__1cBA2t6Mi_v_", CX_PLAIN, 0, 0, "A::A(int)"},
    {"__1cBA2T6M_v_", CX_PLAIN, 0, 0, "A::~A()"},
    {"__1cBA2v6M_i_", CX_PLAIN, 0, 0, "A::operator int()"},
    {"__1cBA2v6kM_pkc_", CX_PLAIN, 0, 0, "A::operator const char*()const"},
    {"__1cBA2G6Mrk0_r0_", CX_PLAIN, 0, 0, "A&A::operator=(const A&)"},
    {"__1cBA2n6FI_pv_", CX_PLAIN, 0, 0, "void*A::operator new(unsigned)"},
    {"__1cBA2F6Mi_ri_", CX_PLAIN, 0, 0, "int&A::operator[](int)"},
    {"__1cBA3Ci__", CX_PLAIN, 0, 0, "A<int>"},
    {"__1cBA3CnBA3Ci____", CX_PLAIN, 0, 0, "A<A<int> >"},
    {"__1cBA3Ci_2t6Mi_v_", CX_PLAIN, 0, 0, "A<int>::A(int)"},
    {"__1cBA2b3Ci_6Mi_v_", CX_PLAIN, 0, 0, "void A::operator< <int>(int)"},
    {"__1cBA4__", CX_PLAIN, 0, 0, "A<>"},
    {"__1cBA3bB__", CX_PLAIN, 0, 0, "A<false,true>"},
    {"__1cBA4iBkdT__", CX_PLAIN, 0, 0, "A<1,'a'>"},
    {"__1cBA4kbN__", CX_PLAIN, 0, 0, "A<'\\''>"},
    {"__1cBA4kK__", CX_PLAIN, 0, 0, "A<(char)10>"},
    {"__1cBA4hKHK__", CX_PLAIN, 0, 0, "A<(short)10,(short)-10>"},
    {"__1cBA4lKLKuKUKVKxKXK__", CX_PLAIN, 0, 0, "A<10L,-10L,10U,10UL,10ULL,10LL,-10LL>"},
    {"__1cBA4eDnBE___", CX_PLAIN, 0, 0, "A<(E)3>"},
    {"__1cDfoo3Ci_5C6Fi_v_", CX_PLAIN, 0, 0, "void foo<int>#Nvariant 2(int)"},
    {"__1cDfoo6F_v1CDbuf6i_", CX_PLAIN, 0, 0, "int(void foo())#block 2::buf"},
    {"__1cDfoo6F_v1ADbuf6i_", CX_PLAIN, 0, 0, "int(void foo())::buf"},
    {"__1c9aMHmainQbUcc_", CX_PLAIN, 0, 0, "__anon_line_ 12_of_main_cc"},
    {"__1cDa$b_", CX_PLAIN, 4, 0, "a$b"},
    {"__1cDfoo", CX_PLAIN, 5, 0, "cDfoo"},
    {"__1cBA7_", CX_PLAIN, 6, 0, "cBA7_"},
    {"__1cBA2Z6Mi_v_", CX_PLAIN, 6, 0, "cBA2Z6Mi_v_"},
    {"__1!", CX_PLAIN, 7, 0, "!"},
};

// Types.
inline const std::vector<Cx_case> cxfe1_types = {
    {"__1cDfoo6Fppc_v_", CX_PLAIN, 0, 0, "void foo(char**)"},
    {"__1cDfoo6Fri_v_", CX_PLAIN, 0, 0, "void foo(int&)"},
    {"__1cDfoo6FpkcpFi_v_v_", CX_PLAIN, 0, 0, "void foo(const char*,void(*)(int))"},
    {"__1cDfoo6FrpFi_v_v_", CX_PLAIN, 0, 0, "void foo(void(*&)(int))"},
    {"__1cDfoo6FpAi_v_", CX_PLAIN, 0, 0, "void foo(int(*)[])"},
    {"__1cDfoo6FkpcKpi_v_", CX_PLAIN, 0, 0, "void foo(char*const,int*volatile const)"},
    {"__1cDfoo6FmBA_i_v_", CX_PLAIN, 0, 0, "void foo(int A::*)"},
    {"__1cBADbar6Fm0A_Fi_v_v_", CX_PLAIN, 0, 0, "void A::bar(void(A::*)(int))"},
    {"__1cDfoo6Fi_pFc_i_", CX_PLAIN, 0, 0, "int(*foo(int))(char)"},
    {"__1cDfoo6FTB_v_", CX_PLAIN, 0, 0, "void foo(__type_1)"},
    {"__1cDfoo6FkE_v_", CX_PLAIN, 0, 0, "void foo(const...)"},
    {"__1cDfoo6FoE_v_", CX_PLAIN, 0, 0, "void foo(volatile ...)"},
    {"__1cBAFtable6aDaEi_", CX_PLAIN, 0, 0, "int A::table[4][3]"},
    {"__1cBAFvalue6kaDi_", CX_PLAIN, 4, 0, "int A::value[3]const"},
    {"__1cDfoo6Fkri_v_", CX_PLAIN, 4, 0, "void foo(int&const)"},
    {"__1cBADget6KM_v_", CX_PLAIN, 0, 0, "void A::get()volatile const"},
    {"__1cDfoo6Gi_v_", CX_PLAIN, 0, 0, "void foo(int)extern\"C\""},
    {"__1cDfoo6Gi_v_", CX_NORET, 0, 0, "foo(int)"},
    {"__1cBA2t6Gi_v_", CX_PLAIN, 4, 0, "A::A(int)extern\"C\""},
    {"__1cBAFcount6i_", CX_NORET, 0, 0, "A::count"},
    {"__1cDfoo6FB_v_", CX_PLAIN, 5, 0, "cDfoo6FB_v_"},
    {"__1cDfoo6F_v", CX_PLAIN, 5, 0, "cDfoo6F_v"},
};

// Further cases: back-references, the no-return option on other forms, rejected forms.
inline const std::vector<Cx_case> cxfe1_more = {
    {"__1cBA3cBB_c0A___", CX_PLAIN, 0, 0, "A<B,B>"},
    {"__1cBA2t6Mi_v_", CX_NORET, 0, 0, "A::A(int)"},
    {"__1cBA2v6kM_pkc_", CX_NORET, 0, 0, "A::operator const char*()const"},
    {"__1cBA2G6Mrk0_r0_", CX_NORET, 0, 0, "A::operator=(const A&)"},
    {"__1cDfoo6Fi_pFc_i_", CX_NORET, 0, 0, "foo(int)"},
    {"__1cBA3Ci__", CX_NORET, 0, 0, "A<int>"},
    {"__1cBAEcopy6Fp0_v_", CX_PLAIN, 0, 0, "void A::copy(A*)"},
    {"__1cDfoo6F9A_v_", CX_PLAIN, 5, 0, "cDfoo6F9A_v_"},
    {"__1cDfoo6F5_v_", CX_PLAIN, 5, 0, "cDfoo6F5_v_"},
    {"__1c0Z_", CX_PLAIN, 5, 0, "c0Z_"},
    {"__1c0A_", CX_PLAIN, 5, 0, "c0A_"},
    {"__1c", CX_PLAIN, 5, 0, "c"},
    {"__1", CX_PLAIN, 5, 0, "__1"},
    {"__1x", CX_PLAIN, 5, 0, "x"},
    {"__1cBA7_", CX_NORET, 6, 0, "cBA7_"},
    {"__1c9bDfoo_", CX_PLAIN, 5, 0, "c9bDfoo_"},
    {"__1cBA9bDfoo_", CX_PLAIN, 6, 0, "cBA9bDfoo_"},
    {"__1cBA9!", CX_PLAIN, 7, 0, "cBA9!"},
    {"__1cBA2!", CX_PLAIN, 7, 0, "cBA2!"},
    {"__1cDfoo6Fs_v_", CX_PLAIN, 5, 0, "cDfoo6Fs_v_"},
    {"__1cBADfoo6Fs_v_", CX_PLAIN, 6, 0, "cBADfoo6Fs_v_"},
    {"__1cBADfoo6F!_v_", CX_PLAIN, 7, 0, "cBADfoo6F!_v_"},
    {"__1cBABB4Ai__", CX_PLAIN, 6, 0, "cBABB4Ai__"},
    {"__1cBA4i", CX_PLAIN, 5, 0, "cBA4i"},
    {"__1cBA4iA", CX_PLAIN, 5, 0, "cBA4iA"},
};

#endif
