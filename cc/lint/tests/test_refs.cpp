// The record builders of the enhanced format, read back through the loader; the directive
// annotations; the message interfaces of the first pass.
#include <string>
#include <unistd.h>
#include <vector>

#include "lint_test_env.h"
#include "lnload.h"
#include "lnwrite.h"
#include "lsym.h"
#include "sym.h"
#include "types.h"

namespace {
// Records of one function are written to a file with the put_ref calls, loaded again by
// lintpass_run, and compared field by field with what went in. The smaller tests call the
// directive, coordinate and posting routines directly and read the symbol tables or the message
// list. For the round trip the order matters: init_clint comes before the first record, and
// close_clint before the file is loaded.
class Refs : public LintTest {};

// Enters the name as an external symbol, creating it if needed, and makes it a defined function
// returning int; the result is its symbol index.
int function(const char *name, int line)
{
    int s = find_extname(st_lookup(name), true);
    Symbol &e = sy_entry(s);
    e.type = ty_mkfunc(TY_INT);
    e.flags = 0x100;  // defined
    e.coord = Lint_coord{0, 1, line, line};
    return s;
}

// The token is made from line and column: at(4, 5) gets 45.
Lint_coord at(int line, int column = 1) { return Lint_coord{0, column, line, 10 * line + column}; }

// Holds the record fields that are compared. The token of the coordinate is left out.
struct Seen {
    int kind;
    std::uint32_t type;
    long aux, operand;
    double real;
    std::string text;
    int line, column;
    bool operator==(const Seen &o) const
    {
        return kind == o.kind && type == o.type && aux == o.aux && operand == o.operand && real == o.real &&
               text == o.text && line == o.line && column == o.column;
    }
};
std::ostream &operator<<(std::ostream &out, const Seen &s)
{
    return out << "{" << s.kind << " t" << s.type << " a" << s.aux << " o" << s.operand << " r" << s.real << " '"
               << s.text << "' " << s.line << ":" << s.column << "}";
}

TEST_F(Refs, BuildersRoundTripThroughTheLoader)
{
    // The process id keeps test runs that share the temporary directory apart.
    std::string path = testing::TempDir() + "lint_refs." + std::to_string(getpid()) + ".ln";
    fl_new_file("a.c");
    int main_sym = function("main", 3);
    int g = function("g", 20);
    Type char_ptr = ty_mkptrto(TY_CHAR);
    init_clint(path.c_str());
    put_ref_sy(RFPROC_BEG, main_sym, at(3));
    put_ref_in_cln(RFBLOCK_BEG, at(3, 12));
    put_ref_file(RFFILE_BEG, 0, at(4));  // always skipped: not part of the unit
    put_ref_sy(RFDCLARG, g, at(4, 5));
    put_ref_iconst(TY_INT, 300, at(5));
    // 300 and 255 lie on either side of what one byte can hold.
    put_ref_iconst(TY_INT, 255, at(5, 9));
    put_ref_iconst(char_ptr, 7, at(5, 11));    // a derived type is taken as int
    put_ref_fconst(TY_FLOAT, 2.5L, at(6));
    put_ref_fconst(char_ptr, 0.25L, at(6, 3));  // ... and as double
    // The length, not the terminator, sets the extent: 2 characters of "hi!" are read back as
    // "hi".
    put_ref_string(char_ptr, 2, "hi!", at(7));
    put_ref_call(g, 2, TY_INT, at(8));
    // Symbol 0 means there is no named function to call, and the record comes back as RFCALLOP
    // instead of RFCALLF.
    put_ref_call(0, 1, TY_INT, at(8, 7));
    put_ref_oper(RFBOPER, 6, TY_INT, at(9));
    put_ref_label(RFGOTO, 4, at(9, 2));
    put_ref_sw_lab(RFNUM_SW, 3, 70000, at(10));
    put_ref_lndir(6, main_sym, 2, at(11));
    put_ref_lndir(2, main_sym, 1, at(11));   // annotations, no records
    put_ref_lndir(14, main_sym, 9, at(11));
    put_ref_file(RFFILE_END, 0, at(12));
    put_ref_in_cln(RFSTMT_END, at(12));
    put_ref_in_cln(RFBLOCK_END, at(13));
    put_ref_in_cln(RFBLOCK_END, at(13, 2));
    ASSERT_EQ(close_clint(0), 0);

    // Loaded as a library is written: no analysis of the records.
    std::string p = path, library = path + ".lib";
    char arg0[] = "lintpass", o[] = "-o", u[] = "-u", x[] = "-x", m[] = "-m";
    // The seven words before the null pointer are the count passed below. They are modifiable
    // arrays and strings because argv is not const.
    char *argv[] = {arg0, o, library.data(), u, x, m, p.data(), nullptr};
    testing::internal::CaptureStdout();
    int status = lintpass_run(7, argv);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << out;
    unlink(path.c_str());
    unlink(library.c_str());

    // Looked up without creating, so 0 would mean that the load brought no main. The index found
    // here, not main_sym, is what the expected records refer to.
    int loaded = find_extname(st_lookup("main"), false);
    ASSERT_NE(loaded, 0);
    std::vector<Seen> seen;
    for (const Ref &r : OpenProgUnit(loaded))
        seen.push_back({r.kind, r.type, r.aux, r.operand, r.real, r.text, r.coord.line, r.coord.column});
    CloseProgUnit();
    int gl = find_extname(st_lookup("g"), false);
    // The 22 records put above come back as 18: two file records are skipped, and two directives
    // turn into annotations. The real values 2.5 and 0.25 are exact in binary, so they can be
    // compared with ==.
    std::vector<Seen> want = {
        {RFPROC_BEG, 0, 0, loaded, 0, "", 3, 0},
        {RFBLOCK_BEG, 0, 1, 0, 0, "", 3, 12},
        {RFDCLARG, 0, 0, gl, 0, "", 4, 5},
        {RFCONST, TY_INT, 0, 300, 0, "", 5, 1},
        {RFCONST, TY_INT, 0, 255, 0, "", 5, 9},
        {RFCONST, TY_INT, 0, 7, 0, "", 5, 11},
        {RFCONST, TY_FLOAT, 0, 0, 2.5, "", 6, 1},
        {RFCONST, TY_DOUBLE, 0, 0, 0.25, "", 6, 3},
        {RFCONST, static_cast<std::uint32_t>(-1), 0, 0, 0, "hi", 7, 1},
        {RFCALLF, TY_INT, 2, gl, 0, "", 8, 1},
        {RFCALLOP, TY_INT, 1, 0, 0, "", 8, 7},
        {RFBOPER, TY_INT, 0, 6, 0, "", 9, 1},
        // Kinds without a position of their own keep the last one read.
        {RFGOTO, 0, 0, 4, 0, "", 9, 1},
        {RFNUM_SW, 0, 70000, 3, 0, "", 9, 1},
        {RFLNDIR, 6, 2, loaded, 0, "", 9, 1},
        {RFSTMT_END, 0, 0, 0, 0, "", 12, 1},
        {RFBLOCK_END, 0, 1, 0, 0, "", 13, 1},
        {RFBLOCK_END, 0, 0, 0, 0, "", 13, 2},
    };
    ASSERT_EQ(seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // -1 marks the one type that cannot be known beforehand. It is taken from the result, so
        // the comparison passes on it, and the check after the loop requires index 8, the string,
        // to have a derived type.
        if (want[i].type == static_cast<std::uint32_t>(-1))
            want[i].type = seen[i].type;  // the string's type: a derived type of the run
        EXPECT_EQ(seen[i], want[i]) << i;
    }
    EXPECT_GE(seen[8].type, TY_NBASE);

    // The annotations travel in the symbol record.
    const Symbol &s = sy_entry(loaded);
    // Directive 2 with value 1 left the count and the printf-like flag, and directive 14 with
    // value 9 left the byte.
    EXPECT_EQ(s.lint_flags & (SL_PRINTFLIKE | SL_SCANFLIKE | SL_ANNOT_COUNT | SL_ANNOT_BYTE),
              SL_PRINTFLIKE | SL_ANNOT_COUNT | SL_ANNOT_BYTE);
    ASSERT_NE(esy_find(loaded), nullptr);
    EXPECT_EQ(esy_find(loaded)->annot_count, 1);
    EXPECT_EQ(esy_find(loaded)->annot_byte, 9);
}

TEST_F(Refs, DirectiveCodes)
{
    // The value 3 is given to each directive; the code decides whether it is kept as the count or
    // as the byte, and the other stays 0.
    struct Case {
        int code;
        unsigned flags;
        int count, byte;
    } cases[] = {
        {1, SL_ANNOT_COUNT, 3, 0},
        {2, SL_ANNOT_COUNT | SL_PRINTFLIKE, 3, 0},
        {3, SL_ANNOT_COUNT | SL_SCANFLIKE, 3, 0},
        {14, SL_ANNOT_BYTE, 0, 3},
    };
    const unsigned annotation_flags = SL_ANNOT_COUNT | SL_ANNOT_BYTE | SL_PRINTFLIKE | SL_SCANFLIKE;
    for (const Case &c : cases) {
        // A fresh symbol per case keeps the flags of one directive out of the next check.
        int s = new_sy(st_lookup(("f" + std::to_string(c.code)).c_str()));
        put_ref_lndir(c.code, s, 3, at(1));
        EXPECT_EQ(sy_entry(s).lint_flags & annotation_flags, c.flags) << c.code;
        ASSERT_NE(esy_find(s), nullptr);
        EXPECT_EQ(esy_find(s)->annot_count, c.count) << c.code;
        EXPECT_EQ(esy_find(s)->annot_byte, c.byte) << c.code;
    }
}

TEST_F(Refs, ExtensionCoordinatesAreSetOnce)
{
    int s = new_sy(st_lookup("v"));
    esy_coord_set(s, SL_USE_COORD, Lint_coord{0, 2, 7, 1});
    esy_coord_set(s, SL_USE_COORD, Lint_coord{0, 3, 9, 2});
    esy_coord_set(s, SL_COORD_1, Lint_coord{0, 4, 11, 3});
    const Esy *e = esy_find(s);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->coord[2].line, 7);
    EXPECT_EQ(e->coord[0].line, 11);
    EXPECT_EQ(e->coord[1].line, 0);
    EXPECT_EQ(sy_entry(s).lint_flags & (SL_USE_COORD | SL_COORD_1 | SL_COORD_2), SL_USE_COORD | SL_COORD_1);
}

TEST_F(Refs, FirstPassPostingNames)
{
    Lint_coord c{0, 3, 5, 1};
    msg_put_warn(E_F_INT_ERR, "!c", &c, "s", "a", nullptr);
    msg_put_err(E_F_INT_ERR, "!c", &c, "s", "b", nullptr);
    // The severity is passed in here, and the ACPP flag is added to it.
    msg_put_cpp(E_F_INT_ERR, AWARN, "!c", &c, "s", "c", nullptr);
    const std::vector<Lint_msg> &list = msg_list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].flags & (AWARN | AUERR | ACPP), AWARN);
    EXPECT_EQ(list[1].flags & (AWARN | AUERR | ACPP), AUERR);
    EXPECT_EQ(list[2].flags & (AWARN | AUERR | ACPP), AWARN | ACPP);
    Msg_pos p = conv_tkcoord(c);
    EXPECT_EQ((std::vector<int>{p.file, p.column, p.line, p.token}), (std::vector<int>{0, 3, 5, 1}));

    // A description links a message number to its title and column texts. 704 has no entry and
    // yields null.
    const Msg_description *d = msg_get_description(1082);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ((std::vector<int>{d->key, d->title, d->column, d->multi}), (std::vector<int>{1082, 1079, 1083, 0}));
    d = msg_get_description(703);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->multi);
    EXPECT_EQ(msg_get_description(704), nullptr);
}
}
