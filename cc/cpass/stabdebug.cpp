#include "stabdebug.h"

#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>
#include <unordered_map>

#include "code.h"
#include "codegen/sd.h"
#include "cpass_msgs.h"
#include "decl.h"
#include "driver.h"
#include "err.h"
#include "gen_prefix.h"
#include "ir/ir.h"
#include "ir/ir_leaves.h"
#include "options.h"
#include "sh_pragma.h"
#include "sym.h"
#include "tr_core.h"

namespace {
constexpr int N_GSYM = 32, N_FUN = 36, N_STSYM = 38, N_LCSYM = 40, N_MAIN = 42, N_ROSYM = 44,
              N_RECOMPILE = 52, N_OBJ = 56, N_OPT = 60, N_SLINE = 68, N_SLINE_HIGH = 69, N_ENDM = 98, N_SO = 100,
              N_ALIAS = 108, N_LSYM = 128, N_BINCL = 130, N_SOL = 132, N_EINCL = 162, N_LBRAC = 192, N_RBRAC = 224;
const char index_section[] = ".stab.index";

struct File {
    std::string name;
    int number;
    int next_type = 1;
};
std::vector<File> files;
int file_count = 0;

// A type's number, one per type and the typedef symbol it came through (0: none).
struct Numbered {
    int file, number;
};
struct Number_key {
    Type type;
    int typedef_sym;
    bool operator==(const Number_key &o) const { return type == o.type && typedef_sym == o.typedef_sym; }
};
struct Number_hash {
    std::size_t operator()(const Number_key &k) const
    {
        auto key = static_cast<std::uint64_t>(k.type) << 32 ^ static_cast<unsigned>(k.typedef_sym);
        return std::hash<std::uint64_t>()(key);
    }
};
std::unordered_map<Number_key, Numbered, Number_hash> numbered;  // the newest number of each
int int_number = 3;
long last_high = 0;
std::string last_named;          // the file of the last N_SO, N_SOL or N_BINCL
bool include_started = false;
long last_line = -1;             // the last line written, in last_line_file
std::string last_line_file;
int block_depth = 0;
bool function_end = false;
bool outer_block_pending = false;  // the end of the function's outermost block waits for its end
// The for loops being compiled: the loop's line, the block depth of its body, and whether the
// body's block end waits for the loop's end (after the iteration).
struct Loop_entry {
    long line;
    int level;
    bool pending;
};
std::vector<Loop_entry> loops;
// A block start whose label is defined and whose N_LBRAC waits until its declarations are
// written: a debugger takes the symbols before an N_LBRAC as the block's.
std::string lbrac_label;
const char *const bss_start = "Bbss.bss", *const data_start = "Ddata.data", *const rodata_start = "Drodata.rodata",
                  *const picdata_start = "Dpicdata.picdata";
bool unit_code = false;  // a function of the unit got code

bool full() { return dvx_flag > 0; }
// Stabs whose values are labels in the code: the code generator in process defines them.
bool with_code() { return full() && useQuarn; }

void index_stab(const std::string &text, int type, int desc = 0, int value = 0)
{
    sdXstabsN(sdHandle, index_section, text.c_str(), type, 0, desc, value);
}

void stab(const std::string &text, int type, int desc = 0, int value = 0)
{
    sdStabsN(sdHandle, text.c_str(), type, 0, desc, value);
}

// The size in bytes a stab's description holds: a function's result (the pointer to a
// structure it returns), 0 for void.
int desc_bytes(Type t)
{
    if (ty_isfunc(t)) {
        t = ty_word(t, tw::ret);
        if (ty_word(t) & (TF_STRUCT | TF_UNION))
            return 4;
    }
    return ty_isvoid(t) ? 0 : static_cast<int>(ty_size(t) / 8);
}

// A fresh label ".L%d" defined here: in the procedure's IR while one is open, else by the side door.
std::string here_label()
{
    int n = getlab();
    std::string name = ".L" + std::to_string(n);
    if (ir::ir_infunc())
        ir::ir_labeldef(n);
    else
        sdLabel(sdHandle, name.c_str());
    return name;
}

// A stab without string whose value is LABEL relative to the current function.
void label_stab(int type, int desc, const std::string &label)
{
    sdStabnD(sdHandle, type, 0, desc, label.c_str(), sy_entry(getcurrfun()).name, 0);
}

void here_stab(int type, int desc) { label_stab(type, desc, here_label()); }

void flush_lbrac()
{
    if (lbrac_label.empty())
        return;
    label_stab(N_LBRAC, block_depth, lbrac_label);
    lbrac_label.clear();
}

void name_file(const std::string &name, int type)
{
    stab(name, type);
    last_named = name;
}

File &current_file()
{
    if (files.empty()) {
        wlerr(er_getline(), E_FILE_NOT_PREPROCESSED);
        files.push_back({er_curname(), file_count++});
    }
    return files.back();
}

std::string pair(int file, int number) { return "(" + std::to_string(file) + "," + std::to_string(number) + ")"; }

// A new number of the current file for T through TYPEDEF_SYM, as "(f,n)".
std::string new_number(Type t, int typedef_sym = 0)
{
    File &f = current_file();
    Numbered &n = numbered[{t, typedef_sym}];
    n = {f.number, f.next_type++};
    return pair(n.file, n.number);
}

const Numbered *number_of(Type t, int typedef_sym = 0)
{
    auto found = numbered.find({t, typedef_sym});
    return found == numbered.end() ? nullptr : &found->second;
}

// A tag's name, empty for an anonymous one.
std::string stab_tag(int tag)
{
    const char *name = tag ? sy_entry(tag).name : nullptr;
    std::string s = name ? name : "";
    return s.empty() || (s[0] == '.' && s.find("fake") != std::string::npos) ? "" : s;
}

void basic_types();

// The qualifier of type word W written first: volatile, const, restrict, those of KEEP (the
// qualifiers of a typedef's own type) only when no other is left; 0 for none.
Type outer_qualifier(Type w, Type keep)
{
    for (int pass = 0; pass < 2; ++pass)
        for (Type q : {TQ_VOLATILE, TQ_CONST, TQ_RESTRICT})
            if ((w & q) && (pass || !(keep & q)))
                return q;
    return 0;
}

// T without its outermost part (a qualifier, pointer, function or array); 0 for a basic or
// tagged type.
Type beneath(Type t, Type keep)
{
    Type w = ty_word(t);
    if (Type q = outer_qualifier(w, keep))
        return ty_unqual(t, q);
    if (w & TF_PTR)
        return ty_target(t);
    if (w & TF_FUNC)
        return ty_word(t, tw::ret);
    if (w & TF_ARY)
        return ty_word(t, tw::elem);
    return 0;
}

// Whether T is BASE or made of it by qualifiers, pointers, functions and arrays.
bool built_on(Type t, Type base)
{
    Type keep = ty_word(base) & TQ_MASK;
    while (t && t != base)
        t = beneath(t, keep);
    return t != 0;
}

bool is_wide_char(int typedef_sym)
{
    const Symbol &s = sy_entry(typedef_sym);
    return s.type == TY_LONG && std::strcmp(s.name, "wchar_t") == 0;
}

// The type string of T, which came through the typedef TYPEDEF_SYM (0: none): the parts made of
// the typedef's type are numbered with it, the typedef's type its own number naming the type
// beneath ("wchar_t" of type long a wide character).
std::string gentype(Type t, int typedef_sym = 0)
{
    if (numbered.empty())
        basic_types();
    Type base = typedef_sym ? sy_entry(typedef_sym).type : 0;
    if (typedef_sym && !built_on(t, base))
        typedef_sym = 0;
    std::string out;
    for (;;) {
        if (const Numbered *n = number_of(t, typedef_sym))
            return out + pair(n->file, n->number);
        out += new_number(t, typedef_sym) + "=";
        if (typedef_sym && t == base) {
            if (is_wide_char(typedef_sym))
                return out + "bsc4;0;32;";
            typedef_sym = 0;
            continue;
        }
        Type w = ty_word(t);
        Type q = outer_qualifier(w, typedef_sym ? ty_word(base) & TQ_MASK : 0);
        if (q) {
            out += q == TQ_VOLATILE ? "B" : q == TQ_CONST ? "k" : "K";
            t = ty_unqual(t, q);
        } else if (w & TF_PTR) {
            out += "*";
            t = ty_target(t);
        } else if (w & TF_FUNC) {
            out += "f";
            t = ty_word(t, tw::ret);
        } else if (w & TF_ARY) {
            Type elem = ty_word(t, tw::elem);
            int last = ty_size(elem) && ty_nelem(t) > 0 ? ty_nelem(t) - 1 : -1;
            out += "ar(0," + std::to_string(int_number) + ");0;" + std::to_string(last) + ";";
            t = elem;
        } else if (w & TF_SUE) {
            char kind = (w & TF_STRUCT) ? 's' : (w & TF_UNION) ? 'u' : 'e';
            return out + "x" + kind + stab_tag(static_cast<int>(ty_word(ty_base(t), tw::sue_tag))) + ":";
        } else {
            ac_cerror("Bad basic type (%d) in gentype", static_cast<int>(t));
        }
    }
}

// "$", "(" and ")" outside single quotes get a backslash; "%" is doubled.
std::string escaped(const char *text)
{
    std::string out;
    bool quoted = false;
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '\\' && p[1]) {
            out += *p++;
            out += *p;
            continue;
        }
        if (*p == '\'')
            quoted = !quoted;
        else if (!quoted && (*p == '$' || *p == '(' || *p == ')'))
            out += '\\';
        else if (*p == '%')
            out += '%';
        out += *p;
    }
    return out;
}

// The source file's directory and name, in the index and, with full stabs, in the stabs.
void print_file_stab(const std::string &directory, const char *name)
{
    auto put = [&](void (*out)(const std::string &, int, int, int)) {
        out(directory, N_SO, 0, 0);
        out(name, N_SO, CCflag ? 4 : 3, 0);
        out("", N_OBJ, 0, 0);
        out("", N_OBJ, 0, 0);
    };
    if (full() || fragmentflag)
        put(index_stab);
    if (full())
        put(stab);
}

// The options stab's text: language mode, debugging, optimisation, position independence.
std::string db_options()
{
    std::string s = version == 1 ? "Xt" : (version & 2) ? "Xa" : "Xs";
    if (full())
        s += " ; g";
    if (optimization_level >= (full() ? 2 : 1))
        s += " ; O";
    if (picflag == 1 || picflag == 2)
        s += picflag == 1 ? " ; p" : " ; P";
    s += " ; V=3.1 ; R=";
    s += cpl_rel;
    if (full() && da_glob_prefix)
        s += std::string(" ; G=") + da_glob_prefix;
    if (fragmentflag)
        s += " ; F";
    return s;
}

void basic_types()
{
    struct Basic {
        const char *name;
        Type type;
        int bytes;
        int code;  // floating format; 0 for integers
    };
    const Basic basics[] = {
        {"char", TY_CHAR, 1, 0}, {"short", TY_SHORT, 2, 0}, {"int", TY_INT, 4, 0}, {"long", TY_LONG, 4, 0},
        {"long long", TY_LLONG, 8, 0}, {"signed char", TY_SCHAR, 1, 0}, {"signed short", TY_SSHORT, 2, 0},
        {"signed int", TY_SINT, 4, 0}, {"signed long", TY_SLONG, 4, 0}, {"signed long long", TY_SLLONG, 8, 0},
        {"unsigned char", TY_UCHAR, 1, 0}, {"unsigned short", TY_USHORT, 2, 0}, {"unsigned", TY_UINT, 4, 0},
        {"unsigned int", TY_UINT, 4, 0}, {"unsigned long", TY_ULONG, 4, 0},
        {"unsigned long long", TY_ULLONG, 8, 0}, {"float", TY_FLOAT, 4, 1}, {"double", TY_DOUBLE, 8, 2},
        {"long double", TY_LDOUBLE, 12, 6},
    };
    for (const Basic &b : basics) {
        std::string head = std::string(b.name) + ":t" + new_number(b.type) + "=";
        if (b.code) {
            stab(head + "R" + std::to_string(b.code) + ";" + std::to_string(b.bytes) + ";", N_LSYM);
            continue;
        }
        bool is_char = std::string(b.name).find("char") != std::string::npos;
        bool is_signed = b.type == TY_CHAR ? char_is_signed != 0 : b.name[0] != 'u';
        stab(head + "b" + (is_signed ? "s" : "u") + (is_char ? "c" : "") + std::to_string(b.bytes) + ";0;" +
                 std::to_string(b.bytes * 8) + ";",
             N_LSYM);
        if (b.type == TY_INT)
            int_number = number_of(TY_INT)->number;
    }
    stab("void:t" + new_number(TY_VOID) + "=bs0;0;0", N_LSYM);
}

// Writes TEXT + PARTS, a stab of its own after every 8 parts ending in a backslash.
void continued(const std::string &head, const std::vector<std::string> &parts, int type, int desc)
{
    std::string text = head;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i && i % 8 == 0) {
            stab(text + "\\", type, desc);
            text.clear();
        }
        text += parts[i];
    }
    stab(text + ";", type, desc);
}

void record(const char *call)
{
    if (db_recording)
        db_calls().push_back(call);
}

void record(const char *call, const std::string &arg)
{
    if (db_recording)
        db_calls().push_back(std::string(call) + " " + arg);
}

// Each section-start label at the start of its section, back in the section that was current.
void section_start_labels()
{
    std::vector<std::pair<const char *, const char *>> starts = {
        {".bss", bss_start}, {".data", data_start}, {".rodata", rodata_start}};
    if (picflag)
        starts.emplace_back(".picdata", picdata_start);
    for (const auto &s : starts) {
        sdPushSection(sdHandle, s.first);
        sdLabel(sdHandle, s.second);
        sdPopSection(sdHandle);
    }
}
}

namespace {
// The typedef of a symbol's declaration, with the symbol's name and level then: an entry the
// symbol table reuses for another name or level has none.
struct Assoc {
    int typedef_sym;
    const char *name;
    int level;
};
std::unordered_map<int, Assoc> assoc;  // by symbol, the newest declaration's
}

void add_to_assoc_list(int sym, int typedef_sym)
{
    if (sym <= 0)
        return;
    if (typedef_sym > 0)
        assoc[sym] = {typedef_sym, sy_entry(sym).name, sy_entry(sym).level};
    else
        assoc.erase(sym);
}

int is_typedef(int sym)
{
    const Symbol &s = sy_entry(sym);
    if (s.sclass == SC_TYPEDEF)
        return sym;
    auto found = assoc.find(sym);
    return found != assoc.end() && found->second.name == s.name && found->second.level == s.level
               ? found->second.typedef_sym
               : 0;
}

const char *typedef_name_for(int sym, Type t)
{
    int td = is_typedef(sym);
    return td && td != sym && sy_entry(td).type == t ? sy_entry(td).name : nullptr;
}

bool db_recording = false;

std::vector<std::string> &db_calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void db_s_file(const char *name)
{
    record("db_s_file", name);
    print_file_stab(curr_wd + "/", name);
    auto now = static_cast<int>(std::time(nullptr));
    std::string options = db_options();
    index_stab(options, N_OPT, 0, full() ? now : 0);
    if (full()) {
        stab(options, N_OPT, 0, now);
        files.push_back({name, file_count++});
    }
    const char *form = invoked_via_acc ? " -Qoption cpass -xp" : " -W0,-xp";
    index_stab(escaped(curr_wd.c_str()) + "; " + escaped(da_glob_option) + " " + escaped(name) + form +
                   escaped(da_glob_prefix),
               N_RECOMPILE);
    if (!full())
        return;
    if (useQuarn)
        section_start_labels();
    last_named = name;
    if (numbered.empty())
        basic_types();  // once per compilation
}

void db_e_file()
{
    if (full() && redefine_externs)
        for (int i = 0; i < td_pf.used; ++i) {
            const Pf_entry &e = pf_entry(i);
            if ((e.flags & PF_RENAMED) && (e.flags & PF_USED))
                stab(std::string(e.other) + ":R" + e.name, N_ALIAS);
        }
    if (!with_code())
        return;
    // the end of the unit's code, past the last function's epilogue, which gives a debugger the
    // unit's address range and the closing line of the last function its code; before N_ENDM,
    // which gdb takes for the end without one
    if (unit_code) {
        sdPushSection(sdHandle, ".text");
        std::string text_end = here_label();
        sdPopSection(sdHandle);
        sdStabsR(sdHandle, "", N_SO, 0, 0, text_end.c_str(), 0);
    }
    stab("", N_ENDM);
}

void db_start_inc(const char *name)
{
    record("db_start_inc", name);
    if (!full())
        return;
    files.push_back({name, file_count++});
    name_file(name, N_BINCL);
    include_started = true;
}

void db_end_inc()
{
    record("db_end_inc");
    if (!full())
        return;
    if (files.size() <= 1)
        ac_cerror("Error: File stack empty; popped too many files?");
    include_started = false;
    if (!useQuarn && ir::ir_infunc())
        ir::ir_stmt_mw("EINCL", 0);
    else
        sdStabnN(sdHandle, N_EINCL, 0, 0, 0);
    files.pop_back();
}

void change_curfile(const char *name)
{
    record("change_curfile", name);
    if (!full() || files.empty() || files.back().name == name)
        return;
    files.back().name = name;
    name_file(name, N_SOL);
}

void db_lineno(long line, bool in_declarations)
{
    if (db_recording)
        record("db_lineno", std::to_string(line));
    if (!with_code() || (!getcurrfun() && !function_end))
        return;
    if (!in_declarations)
        flush_lbrac();
    std::string file = er_curname() ? er_curname() : "";
    if (line == last_line && file == last_line_file)
        return;
    last_line = line;
    last_line_file = file;
    if (file != last_named || include_started) {
        name_file(file, N_SOL);
        include_started = false;
    }
    if (line > 65535 && (line >> 16) != last_high) {
        last_high = line >> 16;
        sdStabnN(sdHandle, N_SLINE_HIGH, 0, static_cast<int>(last_high), 0);
    }
    if (getcurrfun())
        here_stab(N_SLINE, static_cast<int>(line));
}

void db_s_block()
{
    if (!with_code() || !getcurrfun())
        return;
    flush_lbrac();
    ++block_depth;
    lbrac_label = here_label();
}

void db_e_block(bool loop_body)
{
    if (!with_code() || !getcurrfun() || block_depth <= 0)
        return;
    flush_lbrac();
    if (loop_body && !loops.empty() && loops.back().level == block_depth) {
        loops.back().pending = true;
        return;
    }
    if (block_depth == 1 && !function_end) {
        outer_block_pending = true;
        return;
    }
    here_stab(N_RBRAC, block_depth--);
}

void db_e_fcode(long line)
{
    function_end = true;
    db_lineno(line);
    if (outer_block_pending)
        db_e_block();
    outer_block_pending = false;
    function_end = false;
    if (with_code() && getcurrfun())
        unit_code = true;
}

void db_loop_top(long line)
{
    record("db_loop_top", std::to_string(line));
    loops.push_back({line, block_depth + 1, false});
}

namespace {
Loop_entry &loop_top()
{
    if (loops.empty())
        ac_cerror("debug for-loop stack underflow");
    return loops.back();
}
}

void db_loop_iter_lineno()
{
    long line = loop_top().line;
    record("db_loop_iter_lineno", std::to_string(line));
    db_lineno(line);
    if (ir::ir_infunc())
        ir::ir_stmt_mw(er_curname(), static_cast<int>(line));
}

void db_loop_end()
{
    Loop_entry &top = loop_top();
    if (top.pending)
        record("db_loop_end", "pending");
    else
        record("db_loop_end");
    top.level = 0;
    if (top.pending)
        db_e_block();
    loops.pop_back();
}

void db_endf()
{
    loops.clear();
    lbrac_label.clear();
    block_depth = 0;
    last_line = -1;
}

void db_sue(Type t)
{
    if (!full())
        return;
    Type w = ty_word(t);
    std::string tag = stab_tag(static_cast<int>(ty_word(t, tw::sue_tag)));
    const Numbered *known = number_of(t);
    std::string number = known ? pair(known->file, known->number) : new_number(t);
    int bytes = static_cast<int>(ty_size(t) / 8);
    std::vector<std::string> parts;
    if (w & TF_ENUM) {
        for (int i = ty_nelem(t) - 1; i >= 0; --i) {
            const Symbol &e = sy_entry(ty_g_mbr(t, i));
            parts.push_back(std::string(e.name) + ":" + std::to_string(e.value) + ",");
        }
        continued(tag + ":T" + number + "=e", parts, N_LSYM, bytes);
        return;
    }
    if (!(w & (TF_STRUCT | TF_UNION)))
        ac_cerror("Illegal sue type in db_sue");
    std::string head = tag + ":T" + number + "=" + ((w & TF_STRUCT) ? "s" : "u") + std::to_string(bytes);
    for (int i = 0; i < ty_nelem(t); ++i) {
        const Symbol &m = sy_entry(ty_g_mbr(t, i));
        std::string name = m.name && m.name[0] != '.' ? m.name : "";  // made-up names stay unwritten
        bool field = m.flags & SY_BITFIELD;
        int offset = field ? m.value >> sy_wshift : m.value;
        int bits = field ? m.value & ((1 << sy_wshift) - 1) : static_cast<int>(ty_size(m.type));
        parts.push_back(name + ":" + gentype(m.type, is_typedef(ty_g_mbr(t, i))) + "," + std::to_string(offset) +
                        "," + std::to_string(bits) + ";");
    }
    continued(head, parts, N_LSYM, bytes);
}

void db_begf(int function)
{
    const Symbol &f = sy_entry(function);
    if (!ty_isfunc(f.type))
        return;
    const char *name = cg_extname(function) ? cg_extname(function) : f.name;
    if (std::string(f.name) == "main")
        index_stab(name, N_MAIN);
    if ((full() || fragmentflag) && f.sclass != SC_STATIC)
        index_stab(name, N_FUN);
    if (!full())
        return;
    block_depth = 0;
    // The result type only: gdb stops on a list of parameter types after it. The value gives
    // the debugger the function's address.
    std::string text = std::string(name) + ":" + (f.sclass == SC_STATIC ? "f" : "F") +
                       gentype(ty_word(f.type, tw::ret), is_typedef(function));
    sdStabsR(sdHandle, text.c_str(), N_FUN, 0, 0, name, 0);
    if (with_code())  // the entry's line: a debugger steps into the function only with one
        sdStabnN(sdHandle, N_SLINE, 0, static_cast<int>(er_getline()), 0);
    if (std::string(f.name) == "main")
        stab(name, N_MAIN);
    sy_entry(function).flags |= SY_DEBUGGED;
}

void db_sy_clear(int sym)
{
    const Symbol &s = sy_entry(sym);
    if (!full() || !ty_isfunc(s.type) || !(s.flags & SY_REFERENCED) || (s.flags & SY_NAMESPACE) != SY_NORMAL)
        return;
    const char *name = cg_extname(sym) ? cg_extname(sym) : s.name;
    stab(std::string(name) + ":P" + gentype(ty_word(s.type, tw::ret), is_typedef(sym)), N_FUN);
}

namespace {
constexpr int N_RSYM = 64, N_PSYM = 160;

// Whether T is a const object (a const array element makes the array const).
bool const_object(Type t)
{
    while (ty_word(t) & TF_ARY)
        t = ty_word(t, tw::elem);
    return ty_word(t) & TQ_CONST;
}

// An external variable, or a static one of any scope.
void static_or_external(int sym, bool stabLCSYM)
{
    const Symbol &s = sy_entry(sym);
    bool defined = s.flags & (SY_DEFINED | SY_TENTATIVE);
    bool external = s.sclass == SC_EXTERN;
    if (ty_isfunc(s.type) || (external && (!defined || s.level != 0)))
        return;
    const char *extname = cg_extname(sym) ? cg_extname(sym) : s.name;
    if (defined && (external || s.level <= 2))
        index_stab(external ? s.name : extname, N_GSYM);
    int desc = desc_bytes(s.type);
    if (external) {
        stab(std::string(s.name) + ":G" + gentype(s.type, is_typedef(sym)), N_GSYM, desc);
        return;
    }
    bool bss = stabLCSYM || !(s.flags & SY_DEFINED);
    int type = bss ? N_LCSYM : const_object(s.type) ? N_ROSYM : N_STSYM;
    // The value is the address, which is where gdb looks (it takes no section-start label),
    // so the debugger shows the name of the source.
    std::string text = std::string(s.name) + (s.level < 2 ? ":S" : ":V") + gentype(s.type, is_typedef(sym));
    sdStabsR(sdHandle, text.c_str(), type, 0, desc, extname, 0);
}

// An automatic variable, a parameter or a typedef name.
void local_symbol(int sym)
{
    const Symbol &s = sy_entry(sym);
    std::string name = s.name;
    int desc = desc_bytes(s.type);
    bool in_register = (s.flags & SY_REGISTER) && s.reg >= 1;
    if (s.sclass == SC_TYPEDEF) {
        stab(name + ":t" + gentype(s.type, sym), N_LSYM, desc);
    } else if (s.sclass == SC_AUTO) {
        if (name.compare(0, 4, "#tmp") == 0 || name.compare(0, 4, "#ftn") == 0)
            return;
        std::string type = gentype(s.type, is_typedef(sym));
        stab(name + ":" + (in_register ? "r" : "") + type, in_register ? N_RSYM : N_LSYM, desc,
             in_register ? s.reg : s.value);
    } else {
        std::string type = gentype(s.type, is_typedef(sym));
        if (in_register) {
            stab(name + ":p" + type, N_RSYM, desc, s.reg);
            stab(name + ":r" + type, N_RSYM, desc, s.reg);
            return;
        }
        int f = getcurrfun();
        bool struct_result = f && (ty_word(ty_word(sy_entry(f).type, tw::ret)) & (TF_STRUCT | TF_UNION));
        stab(name + ":p" + type, N_PSYM, desc, s.value + (struct_result ? 4 : 0));
    }
}
}

void db_symbol(int sym, bool stabLCSYM)
{
    Symbol &s = sy_entry(sym);
    if (!full() || (s.flags & SY_DEBUGGED))
        return;
    switch (s.sclass) {
    case SC_EXTERN:
    case SC_STATIC:
        static_or_external(sym, stabLCSYM);
        break;
    case SC_AUTO:
    case SC_PARAM:
    case SC_TYPEDEF:
        local_symbol(sym);
        break;
    case SC_REGISTER:  // declarations keep it only as a flag of an automatic
        ac_cerror("db_symbol: class = SC_REGISTER");
    default:
        return;
    }
    sy_entry(sym).flags |= SY_DEBUGGED;
}
