// The browser's prototype string of a function, piece by piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cb_proto.h"
#include "core/core_support.h"
#include "layout.h"
#include "sym.h"
#include "tables_support.h"

namespace {
// Builds function types by hand and compares the whole marked-up string that
// cb_gen_prototype_string makes from them. One test passes parameter symbols, so names appear
// after the types; the other passes none and looks at how different parameter types are spelled.
// The helper here glues the expected pieces together with nothing in between, so the separators
// must be among the pieces.
std::string joined(const std::vector<std::string> &pieces)
{
    std::string s;
    for (const std::string &p : pieces)
        s += p;
    return s;
}

TEST(PrototypeString, PiecesInOrder)
{
    init_tables();
    Type charp = ty_mkptrto(TY_CHAR);
    Type ft = ty_mkfunc(TY_INT);
    ty_mkparm(ft, TY_INT, 0);
    ty_mkparm(ft, charp, 0);
    // A parameter of type 0 stands for the ellipsis and comes out as the piece "#i...".
    ty_mkparm(ft, 0, 0);
    int f = make_symbol("pf", SY_NORMAL, ft, SC_EXTERN);
    int params[] = {make_symbol("a", SY_NORMAL, TY_INT, SC_PARAM), make_symbol("b", SY_NORMAL, ty_mkptrto(TY_CHAR), SC_PARAM)};
    // Starting with text in the string shows that the call replaces the contents and does not
    // append to them.
    std::string out = "left over";
    // The count is 2 although the type has three entries, since the ellipsis has no symbol.
    cb_gen_prototype_string(f, out, params, 2);
    EXPECT_EQ(out, joined({"#T", "int", "#E", " #n", "pf", "(#A", "#Y", "int", "#E", " #P", "a", "#E", ", ", "#Y",
                           "char", "*", "#E", " #P", "b", "#E", ", ", "#i...", "#E", ")"}));
}

TEST(PrototypeString, TypesOfParameters)
{
    init_tables();
    Type anon = ty_mktag(TY_STRUCT, 0);
    su_layout(anon, {{make_symbol("am", SY_MEMBER, TY_INT, SC_STRMBR), TY_INT, false, 0}});
    // The array parameter is printed as "short [4]", not as a pointer, and the position of const
    // tells a constant pointer from a pointer to constant.
    const Type types[] = {anon, ty_mkaryof(TY_SHORT, 4), ty_mkqual(ty_mkptrto(TY_INT), TQ_CONST),
                          ty_mkptrto(ty_mkqual(TY_CHAR, TQ_CONST)), ty_mkptrto(ty_frint)};
    Type ft = ty_mkfunc(TY_VOID);
    for (Type t : types)
        ty_mkparm(ft, t, 0);
    int f = make_symbol("pt", SY_NORMAL, ft, SC_EXTERN);
    std::string out;
    cb_gen_prototype_string(f, out);
    EXPECT_EQ(out, "#Tvoid#E #npt(#A#Ystruct anon{}#E, #Yshort [4]#E, #Yint *const#E, #Yconst char*#E, "
                   "#Yint (*)()#E#E)");
    // For a symbol whose type is no function the result is empty, even though the string still
    // held the previous prototype.
    cb_gen_prototype_string(make_symbol("notf", SY_NORMAL, TY_INT, SC_EXTERN), out);
    EXPECT_EQ(out, "");
}
}
