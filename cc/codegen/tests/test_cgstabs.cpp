// Code-generator stabs: the patch stab, the function a stab describes, and their move into
// the front end's chain behind their function's stabs, closed by the ".stab.index" record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgstabs.h"
#include "grist.h"
#include "instrument.h"
#include "quarn.h"
#include "sasexec.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
// The tests fill two sources: patch adds code-generator stabs, which collect in yCgStab, and
// front_end feeds stab directives to the assembler, which end up in yStab. yFixStabs then merges
// the first into the second, and chain shows the resulting order.
class CgStabs : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        yRefreshCgStabs();
        ySasInit();
    }
    // A routine of LANGUAGE whose first entry is ENTRY.
    static void routine(const char *entry, int language)
    {
        yRtn.emplace_back();
        yRoutine &r = yRtn.back();
        r.number = static_cast<int>(yRtn.size()) - 1;
        r.name = entry;
        r.language = language;
        int sym = ySeSymbol(entry);
        ySetEntryRoutine(yDefineEntry(sym), r.number);
        r.first_entry_symbol = sym;
    }
    // A patch stab of the current routine with description DESC.
    static void patch(int desc) { yGenerateNpatchStab(desc, -1, 4); }
    // A failed ASSERT leaves only this helper, and the test that called it goes on.
    static void front_end(const std::vector<std::string> &text)
    {
        for (const auto &l : text)
            ASSERT_NE(ySas(l.c_str(), l.size()), 0) << l;
    }
    // Each stab as its type and description ("36/0"), with "@" for the stab index.
    static std::vector<std::string> chain()
    {
        std::vector<std::string> out;
        for (const auto &e : yStab) {
            // The index record is recognised by its kind, its section name and its length of 1.
            // Other entries show fields 0 and 2, the type and the description.
            if (e.kind == 3 && ystring_pool().c_str() + e.section == std::string(".stab.index") && e.length == 1)
                out.push_back("@");
            else
                out.push_back(std::to_string(e.field[0].value) + "/" + std::to_string(e.field[2].value));
        }
        return out;
    }
};

TEST_F(CgStabs, PatchStabAtANewLabel)
{
    routine("f", 0);
    // Passing -1 asks for a new label, which is returned; the second call below passes that label
    // back and must get the same one. The routine's first_stab and last_stab are both inclusive,
    // so two stabs give 0 and 1.
    int label = yGenerateNpatchStab(7, -1, 12);
    ASSERT_EQ(yCgStab.size(), 1u);
    const yStabEntry &e = yCgStab[0];
    EXPECT_EQ(e.kind, 1u);
    EXPECT_EQ(e.string, -1);
    EXPECT_EQ(e.field[0].value, 208u);
    EXPECT_EQ(e.field[2].value, 7u);
    EXPECT_EQ(e.field[3].plus, yLab.at(label).symbol);
    EXPECT_EQ(e.field[3].value, 12u);
    EXPECT_EQ(yGenerateNpatchStab(8, label, 0), label);
    EXPECT_EQ(yCurRtn().first_stab, 0);
    EXPECT_EQ(yCurRtn().last_stab, 1);
}

TEST_F(CgStabs, FunctionStabs)
{
    routine("f", 0);
    // Only the first two are function stabs. The others each fail for one reason: the letter G
    // after the colon, type 38 instead of 36, and no colon in the string.
    front_end({".stabs \"f:F(0,1)\",36,0,0,f", ".stabs \"g:f(0,1)\",36,0,0,0", ".stabs \"v:G(0,1)\",36,0,0,0",
               ".stabs \"f:F(0,1)\",38,0,0,0", ".stabs \"nocolon\",36,0,0,0"});
    int f = ySeSymbol("f");
    EXPECT_EQ(yGetFunStabSymNbr(0), f);
    EXPECT_EQ(yGetFunStabSymNbr(1), f) << "a name that is no entry means the current routine";
    EXPECT_EQ(yGetFunStabSymNbr(2), -1);
    EXPECT_EQ(yGetFunStabSymNbr(3), -1);
    EXPECT_EQ(yGetFunStabSymNbr(4), -1);
}

TEST_F(CgStabs, NothingMovesWithoutCodeGeneratorStabs)
{
    // No patch is made here, so neither yInstrumentShutDown nor yFixStabs may touch the chain.
    routine("f", 0);
    front_end({".stabs \"f:F(0,1)\",36,0,0,f", ".stabn 192,0,1,0", ".stabn 224,0,1,0"});
    auto before = chain();
    yInstrumentShutDown(nullptr);
    EXPECT_EQ(chain(), before);
    yFixStabs();
    EXPECT_EQ(chain(), before) << "no index record when nothing moved";
}

TEST_F(CgStabs, OtherLanguagesFollowTheFirstBlockStart)
{
    routine("f", 0);
    patch(1);
    patch(2);
    front_end({".stabn 192,0,9,0", ".stabs \"f:F(0,1)\",36,0,0,f", ".stabn 68,0,3,0", ".stabn 192,0,8,0",
               ".stabn 192,0,7,0", ".stabn 224,0,6,0"});
    yFixStabs();
    // The 192 stab ahead of the function stab does not count. Both patches go behind the first one
    // after it, 192/8, in the order they were made.
    EXPECT_EQ(chain(), (std::vector<std::string>{"192/9", "36/0", "68/3", "192/8", "208/1", "208/2", "192/7",
                                                 "224/6", "@"}));
    const yStabEntry &moved = yStab[4];
    EXPECT_EQ(moved.field[3].minus, ySeSymbol("f")) << "values relative to the routine's start";
    const yStabEntry &index = yStab.back();
    EXPECT_EQ(index.field[0].value, 208u);
    EXPECT_EQ(index.field[3].plus, -1);
}

TEST_F(CgStabs, LanguageOneFollowsTheFunctionStab)
{
    // The entry has a trailing underscore but the stab's string says f, and the two must still
    // match. In language 1 the patch comes directly after the function stab, ahead of 192/8.
    routine("f_", 1);
    patch(1);
    front_end({".stabs \"f:F(0,1)\",36,0,0,f_", ".stabn 192,0,8,0"});
    yFixStabs();
    EXPECT_EQ(chain(), (std::vector<std::string>{"36/0", "208/1", "192/8", "@"}));
}

TEST_F(CgStabs, MainHasNoUnderscore)
{
    routine("g_", 1);
    patch(1);
    routine("main", 1);
    patch(2);
    front_end({".stabs \"main:F(0,1)\",36,0,0,main", ".stabs \"g:F(0,1)\",36,0,0,g_"});
    yFixStabs();
    // The result follows the order of the front end's function stabs, not that of the routines, so
    // the patch of main comes first.
    EXPECT_EQ(chain(), (std::vector<std::string>{"36/0", "208/2", "36/0", "208/1", "@"}));
}

TEST_F(CgStabs, AnUnknownNameAttachesToTheCurrentRoutine)
{
    routine("f", 0);
    patch(3);
    // No entry is called inlined, so the stab counts as one of the current routine f, whose patch
    // then follows 192/1.
    front_end({".stabs \"inlined:f(0,1)\",36,0,0,0", ".stabn 192,0,1,0"});
    yFixStabs();
    EXPECT_EQ(chain(), (std::vector<std::string>{"36/0", "192/1", "208/3", "@"}));
}

TEST_F(CgStabs, StabsOfARoutineWithoutFunctionStabAreDropped)
{
    routine("f", 0);
    patch(1);
    routine("h", 0);
    patch(2);
    front_end({".stabs \"h:F(0,1)\",36,0,0,h", ".stabn 192,0,1,0"});
    yFixStabs();
    // Routine f has no function stab to attach to, so 208/1 disappears, while the patch of h is
    // kept.
    EXPECT_EQ(chain(), (std::vector<std::string>{"36/0", "192/1", "208/2", "@"}));
}
}  // namespace
