/*
 * Builds an enhanced lint library in memory and puts it on disk in one go at the end. init_clint
 * lays down the lead and a zeroed head, put_ref encodes each record into the shared Writer or
 * queues it, and close_clint appends the tables, fills in the head and writes the file. Offsets in
 * the head are positions in that one buffer, so sections must be appended in the order close_clint
 * uses. ln_write_library drives these steps by copying the records of the loaded inputs.
 */
#include "lnwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cpass_msgs.h"
#include "err.h"
#include "filetab.h"
#include "lint_types.h"
#include "lnload.h"
#include "lsym.h"
#include "msgbuf.h"
#include "wsk_file.h"

namespace {
// A record held back until write_outside. The skip bit is kept beside it because it is an argument
// of put_ref and not part of Ref.
struct Queued {
    Ref ref;
    bool skip;
};

// The whole state of the library being built; init_clint replaces it, so nothing carries over from
// an earlier one.
struct Writer {
    std::string path;
    std::vector<std::uint8_t> out;
    // Counts and section offsets gathered while writing; close_clint copies them into the head. An
    // entry that is not set stays 0.
    std::uint32_t head_cln[H_COUNT] = {};
    // File and line last announced in the record stream; -1 makes the next positioned record
    // announce its own.
    int last_file = -1;
    int last_line = -1;
    // Token number of the previous position, from which token_delta measures the next one.
    long token_base = 0;
    // Open blocks of the current unit: RFPROC_BEG sets 1, so the RFBLOCK_END that brings it to 0
    // ends the unit.
    int depth = 0;
    std::uint32_t unit_records = 0;
    int unit_sym = 0;
    std::vector<std::pair<int, std::uint32_t>> units;  // symbol, offset
    std::vector<int> open_files;
    std::vector<Queued> queue;
};
Writer w;

void byte(std::uint32_t b) { w.out.push_back(static_cast<std::uint8_t>(b)); }
void u16(std::uint32_t v)
{
    byte(v & 0xff);
    byte(v >> 8 & 0xff);
}
void u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        byte(v >> (8 * i) & 0xff);
}
// Values up to 253 take one byte; 254 announces two bytes and 255 four, low byte first. So 300
// goes as 254, 44, 1.
void number(std::uint32_t v)
{
    if (v <= 253) {
        byte(v);
    } else if (v <= 0xffff) {
        byte(254);
        u16(v);
    } else {
        byte(255);
        u32(v);
    }
}
// A negative value wraps to 32 bits and takes five bytes: -1 goes as 255 and four bytes of 0xff.
// Callers that expect -1 often add 1 first.
void number(long v) { number(static_cast<std::uint32_t>(v)); }
void number(int v) { number(static_cast<std::uint32_t>(v)); }
void string(const std::string &s)
{
    number(static_cast<std::uint32_t>(s.size()));
    w.out.insert(w.out.end(), s.begin(), s.end());
}
// Steps of 0 to 127 go as they are and steps of -1 to -126 as 128 to 253; anything else is the
// absolute value after 254 or 255. From base 100, 97 is a step of -3 and goes as 130. BASE moves
// to VALUE in every case, so a reader has to follow each position in order.
void token_delta(long &base, long value)
{
    long d = value - base;
    if (d >= 0 && d <= 127) {
        byte(static_cast<std::uint32_t>(d));
    } else if (d < 0 && d >= -126) {
        byte(static_cast<std::uint32_t>(127 - d));
    } else if (value >= 0 && value < 65536) {
        byte(254);
        u16(static_cast<std::uint32_t>(value));
    } else {
        byte(255);
        u32(static_cast<std::uint32_t>(value));
    }
    base = value;
}
void type_number(Type t) { number(lint_type_number(t)); }

[[noreturn]] void write_error() { ac_cerror("write error in '%s'", w.path.c_str()); }

void put_coordinate(const Lint_coord &c)
{
    number(c.file);
    number(c.line);
    number(c.column);
    number(c.token);
}

// The line comes first because 0 there means no coordinate, and the other three numbers are then
// left out.
void put_optional_coordinate(const Lint_coord &c)
{
    number(c.line);
    if (!c.line)
        return;
    number(c.file);
    number(c.column);
    number(c.token);
}

// Layout of a record: file and line announcements if needed, the kind byte with the skip bit on
// top, the operands, then column and token step for kinds that have a position.
void write_record(bool skip, const Ref &r)
{
    ++w.head_cln[H_NRECORDS];
    ++w.unit_records;
    const Ref_stat &stat = ref_stat[r.kind];
    // Announcements are written on a change and are not counted as records. A new file does not
    // reset last_line, so the line carries over if both files are at the same one.
    if (stat.position) {
        if (r.coord.file != w.last_file) {
            byte(RFNFILE);
            number(r.coord.file);
            w.last_file = r.coord.file;
        }
        if (r.coord.line != w.last_line) {
            byte(RFNLINE);
            number(r.coord.line);
            w.last_line = r.coord.line;
        }
    }
    int kind = r.kind;
    // An int constant from 0 to 255 gets its own kind and a single operand byte. The kinds chosen
    // here must agree with the operands written below, where the switch still goes by r.kind.
    bool small = r.kind == RFCONST && r.type == TY_INT && r.operand >= 0 && r.operand <= 255;
    if (small)
        kind = RFCONST_I;
    else if (r.kind == RFCONST && r.type >= TY_NBASE)
        kind = RFCONST_S;
    else if (r.kind == RFCALLOP)
        kind = RFCALLF;
    // A directive record goes out without the skip bit even if the caller asks for it.
    bool skip_bit = r.kind != RFLNDIR && (stat.skip_always || skip);
    byte(static_cast<std::uint32_t>(kind) | (skip_bit ? 0x80 : 0));
    switch (r.kind) {
    case RFFILE_BEG:
        w.open_files.push_back(static_cast<int>(r.operand));
        ++w.head_cln[H_NFILE_BEG];
        number(r.operand);
        break;
    case RFFILE_END:
        if (!w.open_files.empty())
            w.open_files.pop_back();
        number(r.operand);
        break;
    case RFPROC_BEG:
        ++w.head_cln[H_NUNITS];
        // The kind byte is already in the buffer, hence the minus 1: the unit's offset points at
        // that byte, past any announcements before it.
        w.units.emplace_back(static_cast<int>(r.operand), static_cast<std::uint32_t>(w.out.size() - 1));
        // The count was raised on entry, so this reset leaves the begin record itself out of the
        // unit's size.
        w.unit_records = 0;
        w.unit_sym = static_cast<int>(r.operand);
        w.depth = 1;
        number(r.operand);
        number(r.coord.file);
        number(r.coord.line);
        // This record carries its own file and line, so they count as announced, and tokens
        // restart from 0. The unit can thus be decoded from its offset alone.
        w.last_file = r.coord.file;
        w.last_line = r.coord.line;
        w.token_base = 0;
        break;
    case RFBLOCK_BEG:
        ++w.depth;
        ++w.head_cln[H_NBLOCK_BEG];
        break;
    case RFBLOCK_END:
        // The closing record is already counted here: a begin record, three others and the end
        // give a size of 4.
        if (--w.depth == 0 && w.unit_records > w.head_cln[H_LARGEST_UNIT])
            w.head_cln[H_LARGEST_UNIT] = w.unit_records;
        break;
    case RFDCLTYPE: case RFDCLVAR: case RFDCLARG: case RFINIT: case RFUSE: case RFTYPE:
    case RFTYPEDCL: case RFDCLLAB: case RFSWITCH: case RFGOTO: case RFCBRANCH:
        number(r.operand);
        break;
    case RFCONST:
        if (small) {
            byte(static_cast<std::uint32_t>(r.operand));
        } else if (r.type >= TY_NBASE) {
            type_number(r.type);
            string(r.text);
        } else {
            number(r.type);
            // Integer types go as a number; the remaining basic types as the eight bytes of a
            // double in the byte order of the machine.
            if (r.type <= TY_ENUM) {
                number(r.operand);
            } else {
                std::uint8_t raw[8];
                std::memcpy(raw, &r.real, sizeof raw);
                w.out.insert(w.out.end(), raw, raw + 8);
            }
        }
        break;
    case RFCONST_S:
        type_number(r.type);
        string(r.text);
        break;
    case RFCALLF: case RFCALLOP:
        u16(static_cast<std::uint32_t>(r.aux));
        u16(lint_type_number(r.type));
        number(r.kind == RFCALLOP ? 0 : r.operand);
        break;
    case RFRETURN:
        byte(static_cast<std::uint32_t>(r.operand));
        // A return also marks the function's symbol. Both flags can end up set if some returns
        // have a value and others do not. write_symbols writes them, so it has to run after all
        // records.
        if (w.unit_sym)
            sy_entry(w.unit_sym).lint_flags |= r.operand ? SL_RETURNS : SL_NO_VALUE;
        break;
    case RFBOPER: case RFUOPER:
        byte(static_cast<std::uint32_t>(r.operand));
        type_number(r.type);
        break;
    case RFNUM_SW: case RFEND_SW:
        u16(static_cast<std::uint32_t>(r.operand));
        u32(static_cast<std::uint32_t>(r.aux));
        break;
    case RFLNDIR:
        number(r.operand);
        number(r.type);
        number(r.aux);
        // Head flag bit 0 makes write_messages leave the messages out.
        if (r.type == 6)
            w.head_cln[H_FLAGS] |= 1;
        break;
    case RFNTOKEN:
        w.token_base = 0;
        break;
    case RFSTMT_END:
        break;
    default:
        msg_put_err_new(E_F_INT_ERR, "0", "s", "put_ref", nullptr);
        gotoL_endmain(3);
    }
    if (stat.position) {
        number(r.coord.column);
        token_delta(w.token_base, r.coord.token);
    }
}

// Appends the queued records as a section of their own. With an empty queue its offset and count
// stay 0, which ln_write_library takes as no such section.
void write_outside()
{
    if (w.queue.empty())
        return;
    w.head_cln[H_OUTSIDE] = static_cast<std::uint32_t>(w.out.size());
    // A reader jumps straight to this section, so its first positioned record must announce file
    // and line again.
    w.last_file = w.last_line = -1;
    std::uint32_t before = w.head_cln[H_NRECORDS];
    // The token base must restart here too. A queue copied from an earlier library may already
    // begin with RFNTOKEN, and then no second one is added; an added one is included in
    // H_NOUTSIDE.
    if (w.queue.front().ref.kind != RFNTOKEN) {
        Ref start;
        start.kind = RFNTOKEN;
        write_record(false, start);
    }
    for (const Queued &q : w.queue)
        write_record(q.skip, q.ref);
    w.head_cln[H_NOUTSIDE] = w.head_cln[H_NRECORDS] - before;
}

void write_files()
{
    w.head_cln[H_FILES] = static_cast<std::uint32_t>(w.out.size());
    w.head_cln[H_NFILES] = static_cast<std::uint32_t>(fl_rows());
    char cwd[4096];
    std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
    for (int i = 0; i < fl_rows(); ++i) {
        const File_row &r = fl_row(i);
        // A synonym counts if it names an earlier row; otherwise the row stands for itself and
        // brings its name. Row 5 with synonym 2 writes 2 and no name, with synonym 7 it writes 5
        // and the name.
        int synonym = r.synonym >= 0 && r.synonym < i ? r.synonym : i;
        number(synonym);
        if (synonym == i)
            string(r.name);
        number(r.level);
        if (r.level == 0)
            string(r.directory.empty() ? here : r.directory);
        number(r.use_state);
        number(r.unnecessary);
        number(r.includer);
        number(r.include_coord.line);
        if (r.include_coord.line) {
            number(r.include_coord.column);
            number(r.include_coord.token);
        }
    }
}

void write_types()
{
    w.head_cln[H_TYPES] = static_cast<std::uint32_t>(w.out.size());
    const std::vector<Type> &numbered = ty_lint_numbered();
    w.head_cln[H_TYPE_LIMIT] = static_cast<std::uint32_t>(TY_NBASE + numbered.size());
    w.head_cln[H_NWORDS] = static_cast<std::uint32_t>(typetab.used);
    for (int i = static_cast<int>(TY_NBASE); i < typetab.used; ++i)
        u32(ty_word(static_cast<Type>(i)));
    // The loop above leaves out the first TY_NBASE words; these zeros bring the section up to the
    // typetab.used words that H_NWORDS states.
    for (Type i = 0; i < TY_NBASE; ++i)
        u32(0);
    // Each number is the distance from the one before: TY_NBASE + 4 and TY_NBASE + 9 go as 4 and
    // 5.
    Type previous = TY_NBASE;
    for (Type t : numbered) {
        number(t - previous);
        previous = t;
    }
}

// FLAGS must come from line_flags with the same PREVIOUS, since the one-byte form holds the
// distance and the longer forms the line itself.
void put_line(unsigned flags, unsigned small, unsigned mid, std::uint32_t line, std::uint32_t previous)
{
    if (flags & small)
        byte(line - previous);
    else if (flags & mid)
        u16(line);
    else
        u32(line);
}

unsigned line_flags(std::uint32_t line, std::uint32_t previous, unsigned small, unsigned mid)
{
    if (line >= previous && line - previous < 256)
        return small;
    return line < 65536 ? mid : 0;
}

// A declared, not defined function of class 22 with a prototype is written as a duplicate of
// an earlier one of the same name, type and source file (0: none).
class Duplicates {
public:
    // Symbols must come in rising order, so that the number returned belongs to one already
    // written. The first of each type is remembered; a later match is not added, and a defined one
    // is still written in full.
    int of(int sym)
    {
        const Symbol &s = sy_entry(sym);
        Type t = s.type;
        bool prototyped = t >= TY_NBASE && ty_kind(t) == TY_FUNC && ty_word(t, tw::params) != 0;
        if (s.sclass != LC_LOCAL || !prototyped)
            return 0;
        int cfile = s.coord.file >= 0 && s.coord.file < fl_rows() ? fl_row(fl_get_cfile(s.coord.file)).synonym : -1;
        std::vector<int> &same = first_[std::make_pair(s.name, cfile)];
        for (int earlier : same)
            if (eq_type(sy_entry(earlier).type, t, 0) == EQ_ALIKE)
                return (s.flags & SF_DEFINED) ? 0 : earlier;
        same.push_back(sym);
        return 0;
    }

private:
    // The key holds the address of the name, not its spelling, so two symbols meet here if they
    // share the same name pointer.
    std::map<std::pair<const char *, int>, std::vector<int>> first_;
};

void write_symbols()
{
    w.head_cln[H_SYMBOLS] = static_cast<std::uint32_t>(w.out.size());
    w.head_cln[H_NSYMBOLS] = static_cast<std::uint32_t>(lsym_count() - 1);
    long previous_file = -1;
    std::uint32_t previous_line = 0;
    long base = 0;
    Duplicates duplicates;
    // Entry 0 is the empty symbol, so the walk starts at 1 and H_NSYMBOLS is one less than the
    // table's count.
    for (int i = 1; i < lsym_count(); ++i) {
        const Symbol &s = sy_entry(i);
        number(static_cast<std::uint32_t>(s.sclass));
        number(static_cast<std::uint32_t>(s.class2));
        number(s.size);
        number(s.lint_flags & 0xffff);
        number(s.value);
        type_number(s.type);
        std::string name = s.name ? s.name : "";
        // A name with one leading dot is cut to the dot, so .L12 becomes a single dot; one that
        // starts with two dots is kept whole.
        if (name.size() > 1 && name[0] == '.' && name[1] != '.')
            name = ".";
        string(name);
        number(s.flags);
        // A duplicate ends after this flag and the earlier number. Skipping the rest also leaves
        // previous_file, previous_line and base alone, so the next symbol is measured from the
        // last one written in full.
        if (int d = duplicates.of(i)) {
            u16(0x1000);
            number(d);
            continue;
        }
        const Esy *e = (s.lint_flags & SL_EXT) ? esy_find(i) : nullptr;
        bool has_use = e && (s.flags & (SF_USED | SF_USED2));
        // Without a recorded use coordinate the declaration's own stands in for it.
        Lint_coord use = has_use && (s.lint_flags & SL_USE_COORD) ? e->coord[2] : s.coord;
        std::uint32_t line = static_cast<std::uint32_t>(s.coord.line);
        unsigned f = 0;
        std::uint32_t pl = previous_line;
        // A line in another file is no useful base, so in a new file lines count from 0.
        if (s.coord.file != previous_file) {
            f |= 0x01;
            pl = 0;
        }
        f |= line_flags(line, pl, 0x02, 0x04);
        if (has_use) {
            // The line of the use is measured from pl, like the declaration's, and not from the
            // declaration.
            f |= line_flags(static_cast<std::uint32_t>(use.line), pl, 0x08, 0x10);
            if (use.file != s.coord.file)
                f |= 0x20;
        }
        if (e && (s.lint_flags & SL_ANNOT_BYTE) && e->annot_byte)
            f |= 0x40;
        if (e && (s.lint_flags & SL_ANNOT_COUNT) && e->annot_count) {
            f |= 0x80;
            if (s.lint_flags & SL_SCANFLIKE)
                f |= 0x100;
            if (s.lint_flags & SL_PRINTFLIKE)
                f |= 0x200;
        }
        if (s.lint_flags & SL_RETURNS)
            f |= 0x400;
        if (s.lint_flags & SL_LIBRARY)
            f |= 0x800;
        // The flag word comes before the fields it announces, so all of its bits have to be
        // settled by now.
        u16(f);
        number(s.coord.column);
        token_delta(base, s.coord.token);
        if (f & 0x01)
            number(s.coord.file);
        put_line(f, 0x02, 0x04, line, pl);
        // Bits 0x08 to 0x80 are set where an extension entry was found, so e is not null when
        // their fields are written.
        if (s.lint_flags & SL_EXT) {
            if (has_use) {
                number(use.column);
                token_delta(base, use.token);
                put_line(f, 0x08, 0x10, static_cast<std::uint32_t>(use.line), pl);
                if (f & 0x20)
                    number(use.file);
            }
            if (f & 0x40)
                byte(static_cast<std::uint32_t>(e->annot_byte));
            if (f & 0x80)
                byte(static_cast<std::uint32_t>(e->annot_count));
        }
        previous_file = s.coord.file;
        previous_line = line;
    }
}

void put_position(const Msg_pos &p)
{
    put_coordinate(Lint_coord{p.file, p.column, p.line, p.token});
}

void put_frame(const Msg_frame &frame)
{
    number(frame.first);
    // Adding 1 turns -1 into 0, which takes one byte and not five.
    number(frame.second + 1);
    number(frame.third);
    put_optional_coordinate(frame.coord);
    string(frame.name);
    number(static_cast<std::uint32_t>(frame.entries.size()));
    for (const Msg_frame::Entry &e : frame.entries) {
        for (long v : e.values)
            number(v);
        string(e.text);
    }
}

void put_message_arg(const Msg_arg &a)
{
    switch (a.kind) {
    case MA_INT: case MA_CHR: case MA_SID:
        byte(static_cast<std::uint32_t>(a.kind));
        number(a.value);
        break;
    case MA_STR:
        byte(MA_STR);
        // Where extra is set, the text is dropped and an empty string keeps the argument's place.
        string(a.extra ? std::string() : a.text);
        break;
    case MA_TYP:
        // The section keeps no printing flags: a type printed otherwise than a read-back type
        // argument prints goes as its text.
        if (a.extra == PF_NO_PARAMS) {
            byte(MA_TYP);
            type_number(static_cast<Type>(a.value));
        } else {
            byte(MA_STR);
            string(ty_print_s_fmt(static_cast<Type>(a.value), a.extra));
        }
        break;
    case MA_MCR:
        byte(MA_MCR);
        number(static_cast<std::uint32_t>(a.frames.size()));
        for (const Msg_frame &frame : a.frames)
            put_frame(frame);
        break;
    case MA_DBL: {
        byte(MA_DBL);
        std::uint8_t raw[8];
        std::memcpy(raw, &a.dvalue, sizeof raw);
        w.out.insert(w.out.end(), raw, raw + 8);
        break;
    }
    default:
        break;
    }
}

// The buffered messages, in buffer order.
void write_messages()
{
    w.head_cln[H_MESSAGES] = static_cast<std::uint32_t>(w.out.size());
    // The section's offset is already set, but it stays empty and H_NMESSAGES stays 0.
    if (w.head_cln[H_FLAGS] & 1)
        return;
    for (const Lint_msg &m : msg_list()) {
        u16(static_cast<std::uint32_t>(m.number));
        number(static_cast<std::uint32_t>(m.positions.size()));
        for (const Msg_pos &p : m.positions) {
            number(static_cast<std::uint32_t>(p.sub.size()));
            for (const Msg_pos &sub : p.sub)
                put_position(sub);
            put_position(p);
        }
        for (const Msg_arg &a : m.args)
            put_message_arg(a);
        // No count of arguments is stored: each begins with its kind, and this 0 ends the list.
        byte(0);
        ++w.head_cln[H_NMESSAGES];
    }
}

void write_tail_sections()
{
    w.head_cln[H_UNITS] = static_cast<std::uint32_t>(w.out.size());
    for (const auto &u : w.units) {
        number(u.first);
        u32(u.second);
    }
    write_messages();
    w.head_cln[H_MACROS] = static_cast<std::uint32_t>(w.out.size());
    if (lint_opts.cl_opt[1] & CL_MACROS) {
        w.head_cln[H_NMACROS] = static_cast<std::uint32_t>(ln_save_macros([](const Ln_macro &m) {
            number(m.params + 1);
            u16(m.flags);
            put_optional_coordinate(m.coord);
            string(m.name);
            string(m.body);
            return 1;
        }));
    }
    if (!ln_regions().empty()) {
        // Unlike the sections before it, this one gets an offset when there is something to write.
        w.head_cln[H_REGIONS] = static_cast<std::uint32_t>(w.out.size());
        for (const Ln_region &r : ln_regions()) {
            u16(static_cast<std::uint32_t>(r.number));
            byte(static_cast<std::uint32_t>(r.mode));
            put_coordinate(r.start);
            Lint_coord end = r.end;
            // A region without an end reaches to the last token, so H_TOKENS must be set before
            // this runs.
            if (end.line == 0)
                end.token = static_cast<int>(w.head_cln[H_TOKENS]);
            put_coordinate(end);
            ++w.head_cln[H_NREGIONS];
        }
    }
}

void patch_u32(std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        w.out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes DATA to fd, all of it.
bool write_all(int fd, const std::vector<std::uint8_t> &data)
{
    // write may take less than it was given, so the loop goes on from what was done. A result of 0
    // counts as failure, which keeps the loop from spinning.
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The library goes to a new file beside it, which then replaces it: a failure leaves an
// existing library as it was.
int put_in_place()
{
    Wsk_target_kind kind = wsk_target_kind(w.path.c_str());
    if (kind == Wsk_target_kind::leave)
        ac_cerror("cannot open '%s'", w.path.c_str());
    if (kind == Wsk_target_kind::write_into) {
        // This kind of target is written directly, without a temporary file or a rename.
        int fd = open(w.path.c_str(), O_WRONLY);
        if (fd < 0)
            ac_cerror("cannot open '%s'", w.path.c_str());
        bool ok = write_all(fd, w.out);
        // close stands first so that the descriptor is closed even after a failed write.
        if (close(fd) != 0 || !ok)
            write_error();
        return 0;
    }
    // mkstemp creates a private file, so the mode is set by hand: that of the existing library, or
    // what the umask leaves of 0666, such as 0644 under 022. The umask can be read by setting it,
    // hence the two calls.
    mode_t mode;
    struct stat st;
    if (stat(w.path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // The same directory keeps the rename within one file system; mkstemp fills in the X's in
    // place.
    std::string temp = w.path + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        ac_cerror("cannot open '%s'", w.path.c_str());
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, w.out);
    ok = close(fd) == 0 && ok;
    // The temporary file must be removed before write_error, which does not return.
    if (!ok || wsk_rename_over(temp.c_str(), w.path.c_str(), "%s %s")) {
        unlink(temp.c_str());
        write_error();
    }
    return 0;
}
}

void init_clint(const char *path)
{
    w = Writer{};
    w.path = path;
    static const char magic[16] = "enhanced lint ";
    w.out.insert(w.out.end(), magic, magic + 16);
    u16(102);
    u16(HEAD_SIZE);
    u32(LN_STAMP);
    // Place for the size of the whole file, at offset 24 (16 + 2 + 2 + 4), filled in by
    // close_clint.
    u32(0);
    w.out.resize(LEAD_SIZE + HEAD_SIZE, 0);
}

void put_ref(bool skip, const Ref &r)
{
    if (lint_opts.cl_opt[0] & CL_QUEUE_RECORDS) {
        // The queue keeps a copy, as ln_write_library reuses one Ref for every record.
        w.queue.push_back(Queued{r, skip});
        return;
    }
    write_record(skip, r);
}

namespace {
Ref ref_at(int kind, const Lint_coord &at)
{
    Ref r;
    r.kind = kind;
    r.coord = at;
    return r;
}
}

void put_ref_sy(int kind, int sym, const Lint_coord &at)
{
    Ref r = ref_at(kind, at);
    r.operand = sym;
    put_ref(false, r);
}

void put_ref_file(int kind, int file, const Lint_coord &at)
{
    Ref r = ref_at(kind, at);
    r.operand = file;
    put_ref(ref_stat[kind].skip_always, r);
}

void put_ref_call(int callee, int argc, Type type, const Lint_coord &at)
{
    Ref r = ref_at(RFCALLF, at);
    r.operand = callee;
    r.aux = argc;
    r.type = type;
    put_ref(false, r);
}

void put_ref_oper(int kind, int op, Type type, const Lint_coord &at)
{
    Ref r = ref_at(kind, at);
    r.operand = op;
    r.type = type;
    put_ref(false, r);
}

void put_ref_label(int kind, int label, const Lint_coord &at) { put_ref_sy(kind, label, at); }

void put_ref_sw_lab(int kind, long value, long second, const Lint_coord &at)
{
    Ref r = ref_at(kind, at);
    r.operand = value;
    r.aux = second;
    put_ref(false, r);
}

void put_ref_iconst(Type type, long value, const Lint_coord &at)
{
    Ref r = ref_at(RFCONST, at);
    // write_record takes an RFCONST of a type from TY_NBASE up for a string, so a derived type has
    // to be replaced here.
    r.type = type >= TY_NBASE ? TY_INT : type;
    r.operand = value;
    put_ref(false, r);
}

void put_ref_fconst(Type type, long double value, const Lint_coord &at)
{
    Ref r = ref_at(RFCONST, at);
    r.type = type >= TY_NBASE ? TY_DOUBLE : type;
    r.real = static_cast<double>(value);
    put_ref(false, r);
}

void put_ref_string(Type type, int length, const char *text, const Lint_coord &at)
{
    Ref r = ref_at(RFCONST_S, at);
    r.type = type;
    r.text.assign(text, static_cast<std::size_t>(length));
    put_ref(false, r);
}

void put_ref_in_cln(int kind, const Lint_coord &at) { put_ref(false, ref_at(kind, at)); }

void put_ref_lndir(int code, int sym, long value, const Lint_coord &at)
{
    constexpr int VARARGS = 1, PRINTFLIKE = 2, SCANFLIKE = 3, ANNOTATION_BYTE = 14;
    if (code >= VARARGS && code <= SCANFLIKE) {
        Symbol &s = sy_entry(sym);
        if (code == PRINTFLIKE)
            s.lint_flags |= SL_PRINTFLIKE;
        if (code == SCANFLIKE)
            s.lint_flags |= SL_SCANFLIKE;
        // Annotations travel with the symbol and not in the record stream. A value of 0 is stored,
        // but write_symbols then writes no annotation.
        esy_getel_exp(sym).annot_count = static_cast<int>(value);
        sy_entry(sym).lint_flags |= SL_ANNOT_COUNT;
        return;
    }
    if (code == ANNOTATION_BYTE) {
        esy_getel_exp(sym).annot_byte = static_cast<int>(value);
        sy_entry(sym).lint_flags |= SL_ANNOT_BYTE;
        return;
    }
    Ref r = ref_at(RFLNDIR, at);
    r.operand = sym;
    // The directive's code travels in the type field, which is where write_record looks for code
    // 6.
    r.type = static_cast<std::uint32_t>(code);
    r.aux = value;
    put_ref(false, r);
}

int close_clint(int flag)
{
    // Closes units and files that an input left open. These loops call write_record directly:
    // put_ref could queue the record, and then depth and open_files would not shrink.
    while (w.depth > 0) {
        Ref end;
        end.kind = RFBLOCK_END;
        write_record(false, end);
    }
    while (!w.open_files.empty()) {
        Ref end;
        end.kind = RFFILE_END;
        end.operand = w.open_files.back();
        end.coord = Lint_coord{w.open_files.back(), 0, 1, 0};
        write_record(false, end);
    }
    write_outside();
    w.head_cln[H_TOKENS] = static_cast<std::uint32_t>(ln_token_count());
    write_files();
    write_types();
    write_symbols();
    write_tail_sections();
    if (flag & 1)
        w.head_cln[H_FLAGS] |= 2;
    // Size and head go in last, when every section has been written and counted.
    patch_u32(24, static_cast<std::uint32_t>(w.out.size()));
    for (int i = 0; i < H_COUNT; ++i)
        patch_u32(LEAD_SIZE + 4 * static_cast<std::size_t>(i), w.head_cln[i]);
    return put_in_place();
}

void ln_write_library(const char *path)
{
    // A library without token numbers cannot be read back.
    if (ln_token_count() == 0)
        ac_cerror("cannot write lint library '%s' from old-format files only", path);
    init_clint(path);
    // Stays 1 if no enhanced input lacks head flag bit 1; old-format files have no say.
    int flag = 1;
    for (Cln_file &f : ln_files()) {
        if (f.flags & CLN_OLD)
            continue;
        if (!(f.head_cln[H_FLAGS] & 2))
            flag = 0;
        try {
            Ref_reader reader;
            open_cur_cln_file(reader, f);
            // The main records run up to the outside section, or up to the file table if there is
            // none.
            std::size_t end = f.head_cln[H_NOUTSIDE] ? f.head_cln[H_OUTSIDE] : f.head_cln[H_FILES];
            Ref ref;
            while (reader.in.pos() < end) {
                bool skip = get_ref(reader, ref);
                put_ref(skip, ref);
            }
            if (f.head_cln[H_NOUTSIDE]) {
                reader.in.seek(f.head_cln[H_OUTSIDE]);
                reader.at = Lint_coord{};
                // Queueing gathers the outside records of all inputs into one section behind the
                // main records.
                lint_opts.cl_opt[0] |= CL_QUEUE_RECORDS;
                for (std::uint32_t i = 0; i < f.head_cln[H_NOUTSIDE]; ++i) {
                    bool skip = get_ref(reader, ref);
                    put_ref(skip, ref);
                }
                lint_opts.cl_opt[0] &= static_cast<unsigned char>(~CL_QUEUE_RECORDS);
            }
        } catch (const Ln_bad &) {
            // The failure may have come while queueing; left on, the flag would send the next
            // input's main records to the queue as well.
            lint_opts.cl_opt[0] &= static_cast<unsigned char>(~CL_QUEUE_RECORDS);
            ln_bad_file(f.path, false);
        }
    }
    close_clint(flag);
}
