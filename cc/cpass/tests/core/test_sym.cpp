// String table, symbol scopes, pragma names and the declaration printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_support.h"
#include "err.h"
#include "sym.h"
#include "types.h"

using testing::HasSubstr;

namespace {
// The slot formula of the string table, bytes taken as signed characters.
int home_slot(const std::string &s)
{
    // Unsigned arithmetic lets the shifts and the added negative bytes wrap with a defined result.
    // For "ab" the hash is 97 * 16 + 98 = 1650, which gives slot 627.
    unsigned h = 0;
    for (char ch : s) {
        // The cast to signed char fixes the result whatever the sign of plain char: the byte 0x80
        // adds -128, not 128.
        h = (h << 4) + static_cast<unsigned>(static_cast<signed char>(ch));
        // When the top four bits fill up they are mixed into bits 4 to 7 and then cleared, so the
        // next shift by four loses nothing unmixed.
        if (unsigned g = h & 0xf0000000u) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    // The modulus has to agree with the number of slots in a block of the table, or the slot
    // comparison in HighBytesHashSigned fails.
    return static_cast<int>(h % 1023);
}

int length(const std::string &s) { return static_cast<int>(s.size()); }

TEST(StringTable, InterningAndLengths)
{
    const char *a = st_lookup("abc");
    EXPECT_EQ(st_lookup("abc"), a);
    std::string copy = "abc";
    EXPECT_EQ(st_lookup(copy.c_str()), a);
    // A counted look-up of three bytes is an entry of its own, apart from the NUL-terminated
    // "abc". Pointers from the two kinds of look-up must not be compared to decide whether the
    // texts are equal.
    const char *counted = st_nlookup("abc", 3);
    EXPECT_NE(counted, a);
    EXPECT_EQ(st_nlookup("abcd", 3), counted);
    // The bytes are compared by count because a counted entry is not promised a terminating NUL.
    EXPECT_EQ(std::memcmp(counted, "abc", 3), 0);
}

TEST(StringTable, NameFromUnterminatedBytes)
{
    // a name read from a line: the bytes after it are not part of it
    const char line[] = "xyz+abc;";
    // The three bytes at line + 4 are followed by a semicolon, yet st_name must find the entry
    // that st_lookup made, not the counted one.
    const char *known = st_lookup("abc");
    EXPECT_EQ(st_name(line + 4, 3), known);
    EXPECT_NE(st_name(line + 4, 3), st_nlookup("abc", 3));
    const char *fresh = st_name(line, 3);  // new: saved with its NUL
    EXPECT_STREQ(fresh, "xyz");
    EXPECT_EQ(st_lookup("xyz"), fresh);
    EXPECT_EQ(st_name(line, 3), fresh);
    // The length is part of the key, so a prefix of a known name is a different name.
    EXPECT_NE(st_name(line, 2), fresh);
    EXPECT_STREQ(st_name(line, 2), "xy");
}

TEST(StringTable, HighBytesHashSigned)
{
    std::string s = "\x80\xfe\x91z";
    const char *p = st_nlookup(s.data(), length(s));
    int block = -1, slot = -1;
    // st_position reports where an existing string sits. The expected block 0 means that the
    // string did not have to spill, which is what makes its slot comparable with the home slot.
    ASSERT_TRUE(st_position(s.data(), length(s), &block, &slot));
    EXPECT_EQ(block, 0);
    EXPECT_EQ(slot, home_slot(s));
    EXPECT_EQ(st_nlookup(s.data(), length(s)), p);
}

TEST(StringTable, OneSlotSpillsIntoAnotherBlock)
{
    // All the strings gathered below share this slot. Roughly one candidate in 1023 qualifies, so
    // the loop tries several hundred thousand names to collect 800.
    const int home = home_slot("collide0");
    std::vector<std::string> strings;
    for (int i = 0; strings.size() < 800; ++i) {
        std::string s = "c" + std::to_string(i);
        if (home_slot(s) == home)
            strings.push_back(s);
    }
    std::vector<const char *> interned;
    for (const std::string &s : strings)
        interned.push_back(st_nlookup(s.data(), length(s)));
    // Tracks the highest block in use; a value of at least 1 proves that the crowded slot
    // overflowed the first block. Looking each string up again must also give the old pointer, so
    // spilling neither moves nor duplicates an entry.
    int deepest = 0;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        int block = -1, slot = -1;
        ASSERT_TRUE(st_position(strings[i].data(), length(strings[i]), &block, &slot)) << strings[i];
        deepest = std::max(deepest, block);
        EXPECT_EQ(st_nlookup(strings[i].data(), length(strings[i])), interned[i]);
    }
    EXPECT_GE(deepest, 1);
}

TEST(StringTable, LongStringHasItsOwnBlock)
{
    st_lookup("room");  // the arena has a chunk
    std::size_t room = st_save_room();
    std::string big(8192, 'b');
    const char *p = st_nlookup(big.data(), length(big));
    // The room left in the arena is unchanged, so a string of 8192 bytes is stored outside the
    // current chunk and does not throw away the rest of it.
    EXPECT_EQ(st_save_room(), room);
    EXPECT_EQ(std::memcmp(p, big.data(), big.size()), 0);
    std::string small(100, 's');
    st_nlookup(small.data(), length(small));
    // Exactly 100 bytes are taken: a counted string is stored here without a NUL or padding.
    EXPECT_EQ(st_save_room(), room - 100);
}

// Starting at 40 makes the first label handed out 41, the number the test expects.
int label_numbers = 40;
int next_test_label() { return ++label_numbers; }

TEST(StringTable, LiteralLabels)
{
    sym_hooks h;
    h.new_label = next_test_label;
    sy_set_hooks(h);
    // A string that is not in the table yields 0 and uses up no label number, since the next
    // look-up still gets 41.
    EXPECT_EQ(st_label_lookup("never interned", 14), 0);
    st_nlookup("lit", 4);
    // The first request assigns a label and returns it as a positive number; later requests return
    // the same number negated, so a caller can tell a new label from an old one.
    EXPECT_EQ(st_label_lookup("lit", 4), 41);
    EXPECT_EQ(st_label_lookup("lit", 4), -41);
    // The literal was interned with its NUL, four bytes in all, so the same letters counted as
    // three are unknown.
    EXPECT_EQ(st_label_lookup("lit", 3), 0);
    // Puts the default hooks back so that later tests do not draw labels from this counter.
    sy_set_hooks(sym_hooks{});
}

TEST(PragmaNames, MaskAndCreate)
{
    const char *w = st_lookup("weakname");
    // With a last argument of 0 the look-up only searches, and 0 means that nothing was found.
    EXPECT_EQ(pf_lookup(w, 8, 0), 0);
    int p = pf_lookup(w, 8, 1);
    ASSERT_NE(p, 0);
    EXPECT_EQ(pf_entry(p).flags, 8u);
    EXPECT_EQ(pf_entry(p).line, -1);
    // The flags act as a mask: one shared bit is enough for a match, and a mask of 0 accepts the
    // entry whatever its flags. A mask of 32 alone misses an entry that has only 8.
    EXPECT_EQ(pf_lookup(w, 8 | 32, 0), p);
    EXPECT_EQ(pf_lookup(w, 0, 0), p);
    EXPECT_EQ(pf_lookup(w, 32, 0), 0);
    // One name can have several entries with different flags, so creating with 32 adds an entry
    // instead of changing the first.
    int q = pf_lookup(w, 32, 1);
    EXPECT_NE(q, p);
    EXPECT_EQ(pf_lookup(w, 32, 0), q);
}

TEST(Scopes, ShadowingEndsWithItsLevel)
{
    const char *x = st_lookup("shadowed");
    int outer = make_symbol("shadowed", SY_NORMAL, TY_INT, SC_EXTERN);
    sy_inclev();
    // The new symbol belongs to the current level but is not visible yet; look-ups find it only
    // once the caller sets SY_VISIBLE.
    int inner = sy_hide(outer);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(sy_entry(inner).level, 1);
    EXPECT_EQ(sy_entry(inner).flags & SY_VISIBLE, 0u);
    sy_entry(inner).flags |= SY_VISIBLE;
    EXPECT_EQ(sy_lookup(x, SY_NORMAL, 0), inner);
    // Tags and ordinary names are separate name spaces, so the shadowing variable is not found as
    // a tag.
    EXPECT_EQ(sy_lookup(x, SY_TAG, 0), 0);
    sy_declev();
    EXPECT_EQ(sy_getlev(), 0);
    EXPECT_EQ(sy_lookup(x, SY_NORMAL, 0), outer);
    // Leaving the level frees its symbols. An index kept from inside the level is dead afterwards,
    // and the next make_symbol may give it to an unrelated name.
    EXPECT_EQ(sy_name(inner), nullptr);
    int reused = make_symbol("reused", SY_NORMAL, TY_INT, SC_EXTERN);
    EXPECT_EQ(reused, inner);  // from the free list
}

TEST(Scopes, LeavingFileScopeIsInternalError)
{
    EXPECT_INTERNAL_ERROR(sy_declev(), "attempt to leave scope level 0");
}

TEST(Scopes, SymbolWithoutTypeIsInternalError)
{
    // Looking the name up with 1 creates a symbol but gives it no type, and leaving the level
    // trips over it.
    EXPECT_INTERNAL_ERROR({
            sy_inclev();
            sy_lookup(st_lookup("untyped"), SY_NORMAL, 1);
            sy_declev();
        }, "untyped undefined");
}

TEST(Scopes, UndefinedLabelsAtFunctionEnd)
{
    sy_inclev();
    int l = sy_lookup(st_lookup("L"), SY_LABEL, 1);
    // L is left as a label that was used but never placed, M as one that was also defined; only
    // the first may be reported.
    sy_entry(l).flags |= SY_VISIBLE;
    int m = sy_lookup(st_lookup("M"), SY_LABEL, 1);
    sy_entry(m).flags |= SY_VISIBLE | SY_DEFINED;
    EXPECT_EQ(sy_lookup(st_lookup("L"), SY_LABEL, 0), l);
    // The error counter is global and runs on across tests, so only its increase is checked.
    int before = nerrors;
    std::string err = stderr_of([] { sy_declev(); });
    EXPECT_THAT(err, HasSubstr("undefined label: L\n"));
    EXPECT_THAT(err, testing::Not(HasSubstr("label: M")));
    EXPECT_EQ(nerrors, before + 1);
    // Both labels are freed at the end of the level, the reported one included.
    EXPECT_EQ(sy_name(l), nullptr);
    EXPECT_EQ(sy_name(m), nullptr);
    EXPECT_EQ(sy_lookup(st_lookup("M"), SY_LABEL, 0), 0);
}

TEST(Scopes, StaticFunctionCalledButNotDefined)
{
    Type f = ty_mkfunc(TY_INT);
    int called = make_symbol("f", SY_NORMAL, f, SC_STATIC);
    sy_entry(called).flags |= SY_REFERENCED;
    // Neither g nor h may be named: g is never referenced, and h is referenced but also defined.
    // Only f is both referenced and undefined.
    make_symbol("g", SY_NORMAL, f, SC_STATIC);
    int defined = make_symbol("h", SY_NORMAL, f, SC_STATIC);
    sy_entry(defined).flags |= SY_REFERENCED | SY_DEFINED;
    // sy_clear runs in a child process, so the symbols that other tests rely on stay in place
    // here.
    EXPECT_EXIT(
        {
            sy_clear(0);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        testing::AllOf(HasSubstr("warning: static function called but not defined: f()\n"),
                       testing::Not(HasSubstr("g()")), testing::Not(HasSubstr("h()"))));
}

TEST(Scopes, BlockDeclarationWithLinkageMergesIntoOuter)
{
    Type old_style = ty_mkfunc(TY_INT);
    int outer = make_symbol("merged_f", SY_NORMAL, old_style, SC_EXTERN);
    sy_inclev();
    int inner = sy_hide(outer);
    Type proto = ty_mkfunc(TY_INT);
    ty_mkparm(proto, TY_INT, 0);
    Symbol &e = sy_entry(inner);
    e.type = proto;
    // SY_MERGE together with the outer index asks sy_declev to pass what the block declaration
    // learnt on to the outer symbol before the inner one goes.
    e.flags |= SY_VISIBLE | SY_MERGE | SY_REFERENCED;
    e.outer = outer;
    sy_declev();
    // The reference is carried over, and SY_MERGED must not be left set on the outer symbol.
    EXPECT_EQ(sy_entry(outer).flags & (SY_REFERENCED | SY_MERGED), SY_REFERENCED);
    // The outer function was declared without a prototype, so the parameter list from the block is
    // kept only in hidden form: one parameter is known, yet the type counts as hidden.
    EXPECT_TRUE(ty_hashidden(sy_entry(outer).type));
    EXPECT_EQ(ty_nparam(sy_entry(outer).type), 1);
}

TEST(Scopes, BlockDeclarationWithoutOuterIsKept)
{
    sy_inclev();
    int s = make_symbol("kept_f", SY_NORMAL, ty_mkfunc(TY_INT), SC_EXTERN);
    // No outer symbol is linked, so there is nothing to merge into; the declaration moves to level
    // 0 and survives the block instead of being freed. SY_KEPT then replaces SY_MERGE.
    sy_entry(s).flags |= SY_MERGE;
    sy_declev();
    EXPECT_EQ(sy_entry(s).level, 0);
    EXPECT_EQ(sy_entry(s).flags & (SY_MERGE | SY_KEPT), SY_KEPT);
    EXPECT_EQ(sy_lookup(st_lookup("kept_f"), SY_NORMAL, 0), s);
    // A symbol made over a kept one does not inherit the SY_KEPT mark.
    int second = sy_hidelev0(s);
    EXPECT_EQ(sy_entry(second).flags & SY_KEPT, 0u);
    EXPECT_EQ(sy_chkfunext(second), second);
}

TEST(Scopes, MemberOffsetByNameAlone)
{
    struct Case {
        const char *name;
        int first, second;
        bool unique;
    } cases[] = {{"same_off", 32, 32, true}, {"diff_off", 0, 32, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int a = sy_lookup(st_lookup(c.name), SY_MEMBER, 1);
        int b = sy_lookup(st_lookup(c.name), SY_MEMBER, 1);  // the first is not visible yet
        ASSERT_NE(a, b);
        for (int m : {a, b}) {
            sy_entry(m).flags |= SY_VISIBLE;
            sy_entry(m).type = TY_INT;
            sy_entry(m).sclass = SC_STRMBR;
        }
        sy_entry(a).value = c.first;
        sy_entry(b).value = c.second;
        // When members of the same name share an offset, either would do and the later one, b, is
        // returned. Offsets 0 and 32 are ambiguous and give 0, the same answer as for an unknown
        // name.
        EXPECT_EQ(sy_sumbr(st_lookup(c.name)), c.unique ? b : 0);
    }
    EXPECT_EQ(sy_sumbr(st_lookup("no_member")), 0);
}

TEST(Printer, Declarations)
{
    Type p3 = ty_mkptrto(ty_mkaryof(TY_INT, 3));
    Type fp = ty_mkptrto(ty_mkfunc(TY_DOUBLE));
    struct Case {
        Type t;
        const char *name;
        bool promote;
        const char *text;
    } cases[] = {
        {TY_CHAR, "c", true, "int c"},
        {TY_CHAR, "c", false, "char c"},
        {TY_FLOAT, "x", true, "double x"},
        {ty_mkptrto(TY_CHAR), "p", true, "char *p"},
        {ty_mkptrto(TY_FLOAT), "q", true, "float *q"},
        {p3, "p", false, "int (*p) [3]"},
        {fp, "fp", false, "double (*fp)()"},
        {ty_mkqual(ty_mkptrto(TY_CHAR), TQ_CONST), "s", false, "char *const s"},
        {ty_mkptrto(ty_mkqual(TY_CHAR, TQ_CONST)), "s", false, "const char *s"},
        {ty_mkaryof(TY_ULONG, -1), "a", false, "unsigned long a []"},
    };
    // Promotion turns char into int and float into double only at the outermost type; a pointer to
    // float stays as it is. The parentheses in "int (*p) [3]" keep it a pointer to an array, and a
    // bound of -1 prints as empty brackets.
    for (const Case &c : cases)
        EXPECT_EQ(print_type(c.t, 0, c.name, c.promote), c.text);
}

// dump_prototype writes to a stream, so the text goes through a temporary file and its first line
// is read back. The zeroed buffer makes the result an empty string if nothing was written.
std::string prototype(int fsym, const std::vector<int> &params)
{
    FILE *f = std::tmpfile();
    dump_prototype(fsym, params, f);
    std::rewind(f);
    char buf[256] = {};
    std::fgets(buf, sizeof buf, f);
    std::fclose(f);
    return buf;
}

TEST(Printer, Prototypes)
{
    Type ft = ty_mkfunc(TY_INT);
    ty_mkparm(ft, TY_AINT, 1);
    ty_mkparm(ft, TY_DOUBLE, 1);
    int f = make_symbol("proto_f", SY_NORMAL, ft, SC_EXTERN);
    // The parameter symbols are char and float, but the printed prototype has to show the promoted
    // types int and double.
    int a = make_symbol("a", SY_NORMAL, TY_CHAR, SC_PARAM);
    int b = make_symbol("b", SY_NORMAL, TY_FLOAT, SC_PARAM);
    EXPECT_EQ(prototype(f, {a, b}), "int proto_f(int a, double b);\n");

    Type gt = ty_mkfunc(ty_mkptrto(TY_CHAR));
    ty_mkparm(gt, TY_VOID, 1);
    int g = make_symbol("proto_g", SY_NORMAL, gt, SC_STATIC);
    EXPECT_EQ(prototype(g, {}), "static char *proto_g(void);\n");

    int r = make_symbol("r", SY_NORMAL, TY_INT, SC_PARAM);
    sy_entry(r).flags |= SY_REGISTER;
    int va = make_symbol("__builtin_va_alist", SY_NORMAL, TY_INT, SC_PARAM);
    Type ht = ty_mkfunc(TY_VOID);
    ty_mkparm(ht, TY_INT, 1);
    // A parameter type of 0 stands for the ellipsis and closes the list. The matching
    // __builtin_va_alist symbol is printed as "..." and not by its name.
    ty_mkparm(ht, 0, 1);
    int h = make_symbol("proto_h", SY_NORMAL, ht, SC_EXTERN);
    EXPECT_EQ(prototype(h, {r, va}), "void proto_h(register int r, ...);\n");
}
}

namespace {
TEST(TableGrowth, IndexesSurviveGrowth)
{
    // The test means something only if the table is still small enough to have to grow.
    ASSERT_LT(td_stab.capacity, 1200);
    std::vector<int> syms;
    for (int i = 0; i < 1200; ++i) {
        std::string name = "grow" + std::to_string(i);
        // Every symbol gets an array type with its own bound, so the type table is pushed into
        // growing along with the symbol table.
        syms.push_back(make_symbol(name.c_str(), SY_MEMBER, ty_mkaryof(TY_INT, i + 1), SC_STRMBR));
    }
    EXPECT_GE(td_stab.capacity, 1200);
    EXPECT_TRUE(td_stab.flags & TD_HEAP);
    EXPECT_TRUE(typetab.flags & TD_HEAP);
    // Indexes taken before the growth must still lead to the right name and type. This is why
    // symbols and types are held by index, while a reference from sy_entry should not be kept
    // across calls that add symbols.
    for (int i = 0; i < 1200; ++i) {
        std::string name = "grow" + std::to_string(i);
        EXPECT_EQ(sy_name(syms[i]), st_lookup(name.c_str()));
        EXPECT_EQ(ty_nelem(sy_entry(syms[i]).type), i + 1);
    }
}
}
