// Writing the merged s-file: SIDs, serial maps, delta entries, the header after the delta
// table and the weave of the two bodies.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "libsccs_cat.h"
#include "wsk_sfilemeld.h"

namespace {

constexpr char ctl = '\001';
const char signature_prefix[] = "sfilemeld-signature:";

struct Sid {
    int r = 0, l = 0, b = 0, s = 0;
    bool branch() const { return b != 0 || s != 0; }
};

Sid parse_sid(const std::string &text)
{
    Sid v;
    std::sscanf(text.c_str(), "%d.%d.%d.%d", &v.r, &v.l, &v.b, &v.s);
    return v;
}

bool is_trunk(const std::string &sid)
{
    return std::count(sid.begin(), sid.end(), '.') == 1;
}

std::string sid_text(int r, int l) { return std::to_string(r) + '.' + std::to_string(l); }
std::string sid_text(int r, int l, int b, int s)
{
    return sid_text(r, l) + '.' + std::to_string(b) + '.' + std::to_string(s);
}

const Wsk_delta *peer_of(const Wsk_delta *d) { return static_cast<const Wsk_delta *>(d->peer); }

// The live SIDs already assigned.
class Sid_book {
public:
    bool sid_in_use(const std::string &sid) const { return used_.count(sid) != 0; }
    void assign(Wsk_delta *d, const std::string &sid)
    {
        d->new_sid = sid;
        d->has_new_sid = true;
        // A removed delta keeps its SID without reserving it, so a live delta may carry the same
        // one.
        if (!d->removed)
            used_.insert(sid);
    }

    // The SID for a delta of line OWN under BASE (see the callers in mksids).
    std::string next_sid(const Wsk_delta *base, const std::string &own, const Wsk_delta *ref,
                         bool from_dest, bool special) const
    {
        // Three choices in turn: the next SID on BASE's line, then OWN unchanged, then the first
        // free branch off BASE. An empty OWN means that there is no SID to keep and the line of
        // BASE goes on.
        bool same_line = true;
        if (!own.empty()) {
            // A destination delta was numbered under the SID its parent had there. When that
            // parent is a common delta, the tree holds the source's object, and its peer has the
            // SID to compare with.
            std::string rsid = ref->sid;
            if (from_dest && !ref->from_other && ref->peer)
                rsid = peer_of(ref)->sid;
            Sid rs = parse_sid(rsid), os = parse_sid(own);
            same_line = rs.branch() ? os.r == rs.r && os.l == rs.l && os.b == rs.b : is_trunk(own);
        }
        const Sid bs = parse_sid(base->current_sid());
        if (same_line && !special) {
            std::string offer;
            if (bs.branch()) {
                offer = sid_text(bs.r, bs.l, bs.b, bs.s + 1);
            } else {
                // One live child may continue the trunk: under 1.4 the first gets 1.5, and once it
                // has its new SID the others have to branch off.
                bool taken = false;
                for (const Wsk_tree_node *c = base->first_child; c && !taken; c = c->next_sibling) {
                    auto *d = static_cast<const Wsk_delta *>(c);
                    taken = !d->removed && d->has_new_sid && is_trunk(d->current_sid());
                }
                if (!taken)
                    offer = sid_text(bs.r, bs.l + 1);
            }
            if (!offer.empty() && !sid_in_use(offer))
                return offer;
        }
        // OWN can stay only where it still hangs under the same number: BASE kept the SID it was
        // read with, and its peer, if there is one, had that SID too.
        if (!same_line && base->current_sid() == base->sid && !sid_in_use(own) &&
            (!base->peer || peer_of(base)->sid == base->sid))
            return own;
        for (int b = bs.b ? bs.b : 1;; ++b) {
            std::string cand = sid_text(bs.r, bs.l, b, 1);
            if (!sid_in_use(cand))
                return cand;
        }
    }

private:
    std::unordered_set<std::string> used_;
};

// Null for a serial outside the map, so that a bad number in a control line cannot index past the
// vector.
Wsk_serial *map_entry(Wsk_sfile &f, int serial)
{
    if (serial < 0 || std::size_t(serial) >= f.map.size())
        return nullptr;
    return &f.map[std::size_t(serial)];
}

// Reads the rest of an s-file after its delta table, whole lines, keeping the offset and the
// number of the current line so that the weave can go back and forth.
class Reader {
public:
    Reader(Wsk_sfile &f) : f_(f) {}
    ~Reader() { std::free(buf_); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // After the ^Au line.
    Wsk_errp position(int seek_msg, int open_msg)
    {
        // A file still open from an earlier read is taken up at the saved end of its delta table;
        // otherwise it is opened and read up to its ^Au line. Either way the caller has to call
        // next() for the first line to work on.
        if (f_.stream) {
            if (std::fseek(f_.stream, f_.table_end_offset, SEEK_SET) != 0)
                return wsk_make_err(WSK_E_SEEK_TABLE_END, errno, libsccs_text(seek_msg), f_.path.c_str());
            next_pos_ = f_.table_end_offset;
            lineno = f_.table_end_line;
            return nullptr;
        }
        f_.stream = std::fopen(f_.path.c_str(), "r");
        if (!f_.stream)
            return wsk_make_err(WSK_E_OPEN_READ, errno, libsccs_text(open_msg), f_.path.c_str());
        next_pos_ = 0;
        lineno = 0;
        while (next())
            if (is_ctl() && letter() == 'u')
                return nullptr;
        return wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_INCOMPLETE_DELTA_TABLE), f_.path.c_str());
    }

    bool next()
    {
        // pos is the start of the line now in the buffer and next_pos_ that of the one after it,
        // so the weave can note a place and seek back to it.
        pos = next_pos_;
        ssize_t n = ::getline(&buf_, &cap_, f_.stream);
        if (n <= 0) {
            eof = true;
            len = 0;
            return false;
        }
        eof = false;
        len = std::size_t(n);
        next_pos_ += n;
        ++lineno;
        return true;
    }
    // LINE is the number of the line before OFFSET, because next() adds one when it loads the
    // line; until that call the buffer still holds the old line.
    void seek(long offset, int line)
    {
        std::fseek(f_.stream, offset, SEEK_SET);
        next_pos_ = offset;
        lineno = line;
    }

    bool is_ctl() const { return !eof && len > 0 && buf_[0] == ctl; }
    char letter() const { return len > 1 ? buf_[1] : '\0'; }
    const char *text() const { return buf_; }
    bool same_text(const Reader &o) const { return len == o.len && std::memcmp(buf_, o.buf_, len) == 0; }
    // The serial of the current control line in the renumbered tree.
    int serial() const { return len > 3 ? f_.renumbered_serial(buf_) : 0; }
    Wsk_serial *entry() const { return map_entry(f_, serial()); }
    // For a delta that both files have, maptofile stores the source's object in the destination's
    // map too, so pointers from the two readers can be compared directly.
    Wsk_delta *delta() const
    {
        Wsk_serial *e = entry();
        return e ? e->delta : nullptr;
    }
    Wsk_errp copy_to(FILE *out, const char *name) const
    {
        if (len && std::fwrite(buf_, 1, len, out) != len)
            return fprintf_err_message(name);
        return nullptr;
    }
    bool starts(const char *prefix) const
    {
        std::size_t n = std::strlen(prefix);
        return len >= n && std::memcmp(buf_, prefix, n) == 0;
    }

    Wsk_sfile &file() const { return f_; }
    long pos = 0;
    int lineno = 0;
    bool eof = false;
    std::size_t len = 0;
    int current_serial = 0;

private:
    Wsk_sfile &f_;
    char *buf_ = nullptr;
    std::size_t cap_ = 0;
    long next_pos_ = 0;
};

// Walks both bodies side by side, writing common lines once and the blocks of new deltas where
// they stand, all with merged serials. Both readers must be just before their first body line, and
// both serial maps filled.
class Weaver {
public:
    Weaver(Reader &from, Reader &to, FILE *out, const char *name)
        : from_(from), to_(to), out_(out), name_(name)
    {
    }

    Wsk_errp merge_bodies();

private:
    Wsk_errp newstuff(Reader &r, const Reader &other);
    Wsk_errp put_ctl(char letter, int serial)
    {
        return fprintf_N_check(out_, name_, "%c%c %d\n", ctl, letter, serial);
    }
    Wsk_errp not_identical(const Wsk_delta *a, const Wsk_delta *b) const
    {
        return wsk_make_err(WSK_E_MELD_DELTAS_DIFFER, 0, libsccs_text(SCCS_MELD_DELTAS_DIFFER),
                            a ? a->current_sid().c_str() : "", from_.file().path.c_str(),
                            b ? b->current_sid().c_str() : "", to_.file().path.c_str());
    }

    Reader &from_, &to_;
    FILE *out_;
    const char *name_;
};

// Copies one block that starts at the current line of R, nested blocks included, and leaves R on
// its last line, so the caller has to step on. Only insert blocks count for the depth; a D line,
// or the E that ends it, is a piece of its own when met outside one.
Wsk_errp Weaver::newstuff(Reader &r, const Reader &other)
{
    int depth = 0;
    for (;;) {
        if (r.is_ctl()) {
            const int s = r.serial();
            r.current_serial = s;
            Wsk_serial *e = map_entry(r.file(), s);
            if (!e || e->new_serial == -1)
                return wsk_make_err(WSK_E_MELD_SERIAL_UNMAPPED, 0, libsccs_text(SCCS_MELD_SERIAL_MAPS_NOWHERE), s);
            Wsk_errp err;
            switch (r.letter()) {
            case 'D':
                if (e->open)
                    return wsk_make_err(WSK_E_MELD_NO_DELETE_FLAG, 0, "%s", libsccs_text(SCCS_MELD_NO_DELETE_FLAG));
                // The letter is kept because an E line does not say which kind of block it ends,
                // and only the end of an insert lowers the depth.
                e->open = 'D';
                err = put_ctl('D', e->new_serial);
                break;
            case 'I':
                if (e->open)
                    return wsk_make_err(WSK_E_MELD_NO_INSERT_FLAG, 0, "%s", libsccs_text(SCCS_MELD_NO_INSERT_FLAG));
                e->open = 'I';
                err = put_ctl('I', e->new_serial);
                ++depth;
                break;
            case 'E':
                if (!e->open)
                    return wsk_make_err(WSK_E_MELD_UNSET_FLAGS, 0, libsccs_text(SCCS_MELD_UNSET_FLAGS), s);
                err = put_ctl('E', e->new_serial);
                if (e->open == 'I')
                    --depth;
                e->open = 0;
                break;
            default:
                return wsk_make_err(WSK_E_MELD_SAME_DELTAS_DIFFER, 0, libsccs_text(SCCS_MELD_SAME_DELTAS_DIFFER),
                                    r.file().path.c_str(), other.file().path.c_str());
            }
            if (err)
                return err;
        } else {
            // Text outside a block of a new delta: the two bodies do not agree.
            if (depth == 0)
                return wsk_make_err(WSK_E_MELD_SAME_DELTAS_DIFFER, 0, libsccs_text(SCCS_MELD_SAME_DELTAS_DIFFER),
                                    r.file().path.c_str(), other.file().path.c_str());
            if (Wsk_errp err = r.copy_to(out_, name_))
                return err;
        }
        if (depth == 0)
            return nullptr;
        if (!r.next())
            return wsk_make_err(WSK_E_MELD_EOF, 0, libsccs_text(SCCS_MELD_EOF_IN_BODY), r.file().path.c_str());
    }
}

Wsk_errp Weaver::merge_bodies()
{
    Reader &F = from_, &T = to_;
    F.next();
    T.next();
    // STATE follows one detour at a time. 0: no detour; 1: X has jumped over a block to reach the
    // line where Y stands; 2: X has gone back to weave the skipped block and will then return to
    // where it left off.
    int state = 0;
    Reader *X = nullptr, *Y = nullptr;
    const Wsk_delta *x_target = nullptr, *y_resume = nullptr;
    long look_start = 0, resume_pos = 0;
    int look_line = 0, resume_line = 0;
    char target_letter = 0, resume_letter = 0;
    while (!F.eof && !T.eof) {
        if (!F.is_ctl() && !T.is_ctl()) {
            if (!F.same_text(T))
                return wsk_make_err(WSK_E_MELD_LINES_DIFFER, 0, libsccs_text(SCCS_MELD_DATA_LINES_DIFFER), F.lineno,
                                    F.file().path.c_str(), T.lineno, T.file().path.c_str());
            if (Wsk_errp e = F.copy_to(out_, name_))
                return e;
            F.next();
            T.next();
            continue;
        }
        if (F.is_ctl())
            F.current_serial = F.serial();
        if (T.is_ctl())
            T.current_serial = T.serial();
        Wsk_serial *fe = F.is_ctl() ? map_entry(F.file(), F.current_serial) : nullptr;
        Wsk_serial *te = T.is_ctl() ? map_entry(T.file(), T.current_serial) : nullptr;

        // The same line may have different old serials: ^AI 4 in one file and ^AI 6 in the other
        // both become ^AI 7 when their deltas are peers.
        if (fe && te && F.letter() == T.letter() && fe->new_serial != -1 &&
            fe->new_serial == te->new_serial) {
            if (Wsk_errp e = put_ctl(F.letter(), fe->new_serial))
                return e;
            F.next();
            T.next();
            continue;
        }
        // Y has reached the block that X skipped. X notes its present place and goes back to the
        // start of that block; the saved line number is one less because next() counts the line
        // again.
        if (state == 1 && Y->is_ctl() && Y->delta() == y_resume &&
            (!resume_letter || Y->letter() == resume_letter)) {
            resume_pos = X->pos;
            resume_line = X->lineno - 1;
            X->seek(look_start, look_line);
            X->next();
            state = 2;
            continue;
        }
        // X is back at the line it first jumped to, and what lies between there and the resume
        // point has been written already.
        if (state == 2 && X->is_ctl() && X->delta() == x_target &&
            (!target_letter || X->letter() == target_letter)) {
            X->seek(resume_pos, resume_line);
            X->next();
            state = 0;
            continue;
        }
        // A delta without a peer exists in one file alone. The from_other test keeps a source
        // object in T's map from being taken for a new delta of the destination.
        const bool fnew = fe && fe->delta && !fe->delta->peer;
        const bool tnew = te && te->delta && te->delta->from_other && !te->delta->peer;
        if (fnew || tnew) {
            Reader *which = fnew ? &F : &T;
            // Where both files have a new block at the same place, the older delta goes first: a
            // source delta of March waits for a destination delta of January.
            if (fnew && tnew && wsk_delta_cmp(fe->delta, te->delta) < 0)
                which = &T;
            if (Wsk_errp e = newstuff(*which, which == &F ? T : F))
                return e;
            which->next();
            continue;
        }
        Wsk_serial *fc = map_entry(F.file(), F.current_serial);
        Wsk_serial *tc = map_entry(T.file(), T.current_serial);
        const Wsk_delta *fd = fc ? fc->delta : nullptr;
        const Wsk_delta *td = tc ? tc->delta : nullptr;
        // A second detour inside the first is not followed, and two different lines of the same
        // delta cannot be put in order either.
        if (state != 0 || !fd || !td || fd == td)
            return not_identical(fd, td);
        // Blocks of common deltas in different orders: follow the file at the newer delta.
        if (wsk_delta_cmp(fd, td) > 0) {
            // A positive result means that fd is the older one. Say F is at ^AI 2, T at ^AI 3, and
            // 3 is newer: F skips to its ^AI 3, block 3 is woven, F goes back for block 2 when T
            // reaches it, then jumps past block 3. The output has T's order, 3 before 2.
            X = &F;
            Y = &T;
        } else {
            X = &T;
            Y = &F;
        }
        x_target = X == &F ? td : fd;
        y_resume = X == &F ? fd : td;
        // The line each side waits for: the same letter as the other side's line, so that a
        // control line of the same delta nested in the skipped block does not stop the jump.
        target_letter = Y->is_ctl() ? Y->letter() : 0;
        resume_letter = X->is_ctl() ? X->letter() : 0;
        look_start = X->pos;
        look_line = X->lineno - 1;
        do {
            X->next();
        } while (!X->eof && !(X->is_ctl() && X->delta() == x_target &&
                              (!target_letter || X->letter() == target_letter)));
        if (X->eof)
            return not_identical(fd, td);
        state = 1;
    }
    if (state != 0)
        return not_identical(map_entry(F.file(), F.current_serial) ? map_entry(F.file(), F.current_serial)->delta : nullptr,
                             map_entry(T.file(), T.current_serial) ? map_entry(T.file(), T.current_serial)->delta : nullptr);
    // What is left of the longer body goes through newstuff block by block, which fails on text
    // outside an insert block.
    while (!F.eof) {
        if (Wsk_errp e = newstuff(F, T))
            return e;
        F.next();
    }
    while (!T.eof) {
        if (Wsk_errp e = newstuff(T, F))
            return e;
        T.next();
    }
    // newstuff clears the letter at the block's E line, so one still set means a block that was
    // begun and never ended.
    for (const auto &e : F.file().map)
        if (e.open)
            return wsk_make_err(WSK_E_MELD_FLAGS_LEFT, 0, libsccs_text(SCCS_MELD_FLAGS_LEFT_FROM),
                                F.file().path.c_str());
    for (const auto &e : T.file().map)
        if (e.open)
            return wsk_make_err(WSK_E_MELD_FLAGS_LEFT, 0, libsccs_text(SCCS_MELD_FLAGS_LEFT_TO), T.file().path.c_str());
    return nullptr;
}

// The flag line of letter L ("^Af L" followed by a blank or the end of the line).
bool is_flag(const Reader &r, char l)
{
    return r.len >= 4 && r.text()[0] == ctl && r.text()[1] == 'f' && r.text()[2] == ' ' &&
           r.text()[3] == l && (r.len == 4 || r.text()[4] == ' ' || r.text()[4] == '\n');
}

// In "^Af e 1" the value is the character at index 5; a flag without a value counts as '0', the
// same as no flag at all.
char encoding_of(const Reader &r) { return r.len > 5 && r.text()[5] != '\n' ? r.text()[5] : '0'; }

// Users, flags and description come from the destination. The source's are only read through for
// the e flag, up to the ^AT line, which leaves FR just before its body.
Wsk_errp write_merged_rest(Wsk_sfile &from, Wsk_sfile &to, FILE *out, const char *name,
                           bool conflict_mode, bool drop_flags)
{
    Reader fr(from), tr(to);
    if (Wsk_errp e = fr.position(SCCS_MELD_SEEK_FROM_FAILED, SCCS_MELD_OPEN_FROM_FAILED))
        return e;
    if (Wsk_errp e = tr.position(SCCS_MELD_SEEK_TO_FAILED, SCCS_MELD_OPEN_TO_FAILED))
        return e;
    char fenc = '0', tenc = '0';
    bool found = false;
    while (!found && fr.next()) {
        if (is_flag(fr, 'e'))
            fenc = encoding_of(fr);
        found = fr.is_ctl() && fr.letter() == 'T';
    }
    if (!found)
        return wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_DESCRIPTION_CUT_SHORT), from.path.c_str());

    Wsk_errp err = fprintf_N_check(out, name, "%cu\n", ctl);
    found = false;
    while (!err && !found && tr.next()) {
        found = tr.is_ctl() && tr.letter() == 'U';
        if (!found)
            err = tr.copy_to(out, name);
    }
    if (!err && !found)
        err = wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_DESCRIPTION_CUT_SHORT), to.path.c_str());
    if (!err)
        err = fprintf_N_check(out, name, "%cU\n", ctl);
    if (!err && conflict_mode)
        err = fprintf_N_check(out, name, "%cf b\n%cf d %s\n", ctl, ctl, to.default_sid.c_str());
    found = false;
    while (!err && !found && tr.next()) {
        found = tr.is_ctl() && tr.letter() == 'T';
        if (found)
            break;
        if (is_flag(tr, 'e'))
            tenc = encoding_of(tr);
        if ((conflict_mode || drop_flags) && (is_flag(tr, 'b') || is_flag(tr, 'd')))
            continue;
        // A default branch follows the destination's line where its deltas moved.
        if (is_flag(tr, 'd') && std::count(tr.text(), tr.text() + tr.len, '.') >= 2 &&
            std::count(to.default_sid.begin(), to.default_sid.end(), '.') >= 2) {
            // A branch default has two dots: d 1.2.1 becomes d 1.3.1 when that is the
            // destination's new line. A flag with fewer dots, such as d 1, is copied as it stands.
            err = fprintf_N_check(out, name, "%cf d %s\n", ctl, to.default_sid.c_str());
            continue;
        }
        err = tr.copy_to(out, name);
    }
    if (err)
        return err;
    if (fenc != tenc)
        return wsk_make_err(WSK_E_MELD_TYPES_DIFFER, 0, libsccs_text(SCCS_MELD_TYPES_DIFFER), from.path.c_str(),
                            to.path.c_str());
    if ((err = fprintf_N_check(out, name, "%cT\n", ctl)))
        return err;
    if (!found)
        return wsk_make_err(WSK_E_INCOMPLETE_SFILE, 0, libsccs_text(SCCS_DESCRIPTION_CUT_SHORT), to.path.c_str());
    Weaver w(fr, tr, out, name);
    return w.merge_bodies();
}

}  // namespace

// LIST has the root last and parents after their children. The source's main line gets its SIDs
// first, so that no other live delta can take them, then the rest. The pending checkouts and the
// default SID come last, as they depend on the numbers given out before.
Wsk_errp mksids(const std::vector<Wsk_delta *> &list, Wsk_sfile &to,
                const std::function<bool(const Wsk_delta *)> &has_rmdel_peer)
{
    const std::size_t n = list.size();
    if (n == 0 || !list[n - 1])
        return wsk_make_err(WSK_E_MELD_NULL_ENTRY, 0, "%s", libsccs_text(SCCS_MELD_NULL_LIST_ENTRY));
    Sid_book book;
    Wsk_delta *root = list[n - 1];
    if (root->from_other && !root->peer)
        return wsk_make_err(WSK_E_MELD_ROOT_NEW, 0, "%s", libsccs_text(SCCS_MELD_ROOT_NEW_IN_DEST));
    book.assign(root, root->sid);

    // The main line of the source keeps its SIDs.
    Wsk_delta *last = root;
    for (Wsk_delta *cur = root;;) {
        Wsk_delta *live = nullptr;
        for (Wsk_tree_node *c = cur->first_child; c && !live; c = c->next_sibling) {
            auto *d = static_cast<Wsk_delta *>(c);
            if (!d->removed && is_trunk(d->sid))
                live = d;
        }
        // A removed delta no later than the live child keeps its SID: when 1.5 was removed and
        // made again, both are written as 1.5. A later one is numbered in the second pass.
        for (Wsk_tree_node *c = cur->first_child; c; c = c->next_sibling) {
            auto *d = static_cast<Wsk_delta *>(c);
            if (d->removed && is_trunk(d->sid) && !d->has_new_sid && (!live || cmptm(d, live) >= 0))
                book.assign(d, d->sid);
        }
        if (!live || live->from_other)
            break;
        book.assign(live, live->sid);
        last = cur = live;
    }
    const Wsk_delta *special = has_rmdel_peer(last) ? last : nullptr;

    // Going from the end of LIST means that a parent has its new SID before its children are
    // numbered from it.
    for (std::size_t k = n; k-- > 0;) {
        Wsk_delta *d = list[k];
        if (!d)
            return wsk_make_err(WSK_E_MELD_NULL_ENTRY, 0, "%s", libsccs_text(SCCS_MELD_NULL_LIST_ENTRY));
        if (d->has_new_sid)
            continue;
        const Wsk_delta *p = d->parent_delta();
        if (!p)
            return wsk_make_err(WSK_E_MELD_NULL_ENTRY, 0, "%s", libsccs_text(SCCS_MELD_NULL_LIST_ENTRY));
        book.assign(d, book.next_sid(p, d->sid, p, d->from_other, p == special));
    }

    for (auto &e : to.pfile_entries) {
        if (!e.delta)
            return wsk_make_err(WSK_E_BAD_DELTA_REFERENCE, 0, libsccs_text(SCCS_PFILE_UNKNOWN_DELTA),
                                to.pfile_path.c_str(), e.old_sid.c_str());
        // The merged tree holds the source's object for a common delta, so that is the base. The
        // entry's own new SID is still compared with the SID the destination gave its delta.
        const Wsk_delta *base = e.delta->peer ? peer_of(e.delta) : e.delta;
        e.new_sid = book.next_sid(base, e.new_sid, e.delta, false, base == special);
    }

    const Wsk_delta *leaf = to.delta_tree->leaf_delta();
    const Wsk_delta *base = leaf->peer ? peer_of(leaf) : leaf;
    std::string def = leaf->open_for_edit ? book.next_sid(base, "", base, false, base == special)
                                          : base->current_sid();
    std::size_t dot = def.rfind('.');
    if (dot != std::string::npos)
        def.erase(dot);
    to.default_sid = def;
    return nullptr;
}

// Maps the source's old serials to the merged ones, which count up from the root: of five deltas
// list[0] gets 5 and list[4] gets 1. Serial 0 maps to itself.
Wsk_errp mapfromfile(Wsk_sfile &from, const std::vector<Wsk_delta *> &list)
{
    const int n = int(list.size());
    from.map.assign(from.map_size + 1, Wsk_serial{});
    from.map[0].new_serial = 0;
    for (int k = 0; k < n; ++k) {
        Wsk_delta *d = list[std::size_t(k)];
        if (d->from_other)
            continue;
        if (d->serial < 0 || unsigned(d->serial) > from.map_size)
            return wsk_make_err(WSK_E_MELD_MAPFROM_SERIAL, 0, libsccs_text(SCCS_MELD_MAPFROM_BAD_SERIAL), d->serial);
        from.map[std::size_t(d->serial)] = Wsk_serial{d, n - k, 0};
    }
    return nullptr;
}

// Has to run after mapfromfile, as a common delta takes its new serial from the source's entry. A
// delta of the destination alone gets it from its place in LIST.
Wsk_errp maptofile(Wsk_sfile &from, Wsk_sfile &to, const std::vector<Wsk_delta *> &list)
{
    const int n = int(list.size());
    std::unordered_map<const Wsk_delta *, int> position;
    for (int k = 0; k < n; ++k)
        position[list[std::size_t(k)]] = k;
    to.map.assign(to.map_size + 1, Wsk_serial{});
    to.map[0].new_serial = 0;
    Wsk_delta_tree &t = *to.delta_tree;
    for (int i = 0; i < t.slot_count; ++i) {
        Wsk_delta *d = t.delta(i);
        if (d->serial == 0)
            continue;
        if (d->serial < 0 || unsigned(d->serial) > to.map_size)
            return wsk_make_err(WSK_E_MELD_MAPTO_BEYOND, 0, libsccs_text(SCCS_MELD_MAPTO_BEYOND_MAP), d->serial,
                                int(to.map_size));
        Wsk_serial &e = to.map[std::size_t(d->serial)];
        if (d->peer && d->peer != d) {
            auto *p = static_cast<Wsk_delta *>(d->peer);
            Wsk_serial *pe = map_entry(from, p->serial);
            e.delta = p;
            e.new_serial = pe ? pe->new_serial : -1;
            continue;
        }
        auto it = position.find(d);
        if (it == position.end()) {
            if (d->fake)
                continue;
            return wsk_make_err(WSK_E_MELD_MAPTO_SERIAL, 0, libsccs_text(SCCS_MELD_MAPTO_BAD_SERIAL), d->serial);
        }
        e.delta = d;
        e.new_serial = n - it->second;
    }
    return nullptr;
}

// The maps are indexed by the old serials, so all lookups are done before any serial is changed,
// and an error leaves the deltas as they were. The maps still answer to the old serials
// afterwards, which the control lines of the bodies need.
Wsk_errp prepare_delta_entries(Wsk_sfile &from, Wsk_sfile &to, const std::vector<Wsk_delta *> &list,
                               bool sign)
{
    struct Entry {
        int serial, pred;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    for (const Wsk_delta *d : list) {
        Wsk_sfile &own = d->from_other ? to : from;
        const char *which = d->from_other ? "toinfo" : "frominfo";
        Wsk_serial *e = map_entry(own, d->serial);
        const int ns = e ? e->new_serial : -1;
        if (ns == -1)
            return wsk_make_err(WSK_E_MELD_SERIAL_NOT_IN_MAP, 0, libsccs_text(SCCS_MELD_SERIAL_NOT_IN_MAP), which,
                                d->serial);
        int ps = 0;
        if (const Wsk_delta *p = d->parent_delta()) {
            Wsk_sfile &pf = p->from_other ? to : from;
            Wsk_serial *pe = map_entry(pf, p->serial);
            ps = pe ? pe->new_serial : -1;
            if (ps == -1)
                return wsk_make_err(WSK_E_MELD_PARENT_NOT_IN_MAP, 0, libsccs_text(SCCS_MELD_PARENT_NOT_IN_MAP),
                                    p->from_other ? "toinfo" : "frominfo", d->serial);
        }
        // A parent needs a smaller serial than its child: 3 under 5 passes, 5 under 5 does not. A
        // delta without a parent has 0 here.
        if (ps >= ns)
            return wsk_make_err(WSK_E_MELD_BAD_PARENT, 0, libsccs_text(SCCS_MELD_BAD_PARENT_SERIAL), int(from.map_size),
                                ps);
        entries.push_back({ns, ps});
    }
    for (std::size_t k = 0; k < list.size(); ++k) {
        Wsk_delta *d = list[k];
        d->serial = entries[k].serial;
        d->pred_serial = entries[k].pred;
        // Only deltas that the source adds get a signature line, and no second one when their last
        // comment already is one. The 1 taken from sizeof leaves out the NUL.
        if (sign && !d->from_other && !d->peer && !d->fake && !d->is_sdata() &&
            (d->comments.empty() ||
             d->comments.back().compare(0, sizeof signature_prefix - 1, signature_prefix) != 0))
            d->comments.push_back(std::string(signature_prefix) + ' ' + d->user + ' ' + d->datetime + '\n');
        d->adjust_ieg_nodes();
    }
    return nullptr;
}

// Writes the merged file under the temporary name that make_tmp_sfile sets in TO, and does not
// rename it. The SIDs, both maps and the new serials have to be ready, since the delta entries and
// the weave read them.
Wsk_errp mksfile(Wsk_sfile &from, Wsk_sfile &to, const char *output,
                 const std::vector<Wsk_delta *> &list, bool conflict_mode, bool drop_flags)
{
    if (Wsk_errp e = to.make_tmp_sfile(output))
        return e;
    const std::string tmp = to.tmp_path;
    const char *name = tmp.c_str();
    FILE *out = std::fopen(name, "w");
    if (!out)
        return wsk_make_err(WSK_E_OPEN_WRITE, errno, libsccs_text(SCCS_MELD_OPEN_WRITE_FAILED), name);
    // The checksum depends on lines that come after it, so five zeros hold its place and are still
    // there on return.
    Wsk_errp err = fprintf_N_check(out, name, "%ch00000\n", ctl);
    for (const Wsk_delta *d : list)
        if (!err)
            err = d->write(out, name);
    if (!err)
        err = write_merged_rest(from, to, out, name, conflict_mode, drop_flags);
    // fflush hands the buffered text to the system first, because fsync only covers what has got
    // there.
    if (!err && (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0))
        err = fprintf_err_message(name);
    if (err) {
        std::fclose(out);
        return err;
    }
    return fclose_N_check(out, name);
}
