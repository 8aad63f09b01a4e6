// Lint's message buffer: every diagnostic is posted with a message number and a descriptor
// list, collected, and printed sorted at the end of the run.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "trees.h"

constexpr unsigned AINFO1 = 0x1, AWARN = 0x2, AERRTEXT = 0x4, AUERR = 0x8, AFATAL = 0x10,
                   AMULTI = 0x1000, ALONE = 0x4000, ACPP = 0x10000, ASUPPRESS = 0x100000;

struct Msg_pos {
    std::vector<Msg_pos> sub;  // from messages read back from lint files
    int file = 0;
    int line = 0;              // 0: no position
    int column = 0;
    int token = 0;
};

// A named record with a coordinate (descriptor letter i).
struct Msg_ident {
    const char *name;
    Lint_coord coord;
};

// What the analysis hands to the descriptor letters o, m, e and u.
class Msg_object {
public:
    virtual ~Msg_object() = default;
    virtual Lint_coord coord() const = 0;
    virtual std::string name() const = 0;          // o: operator, m: first frame's function
    virtual std::string call_stack() const { return std::string(); }  // e/u with l
    virtual int type() const { return 0; }         // e/u with t
    virtual std::string object_text() const { return std::string(); }  // e/u with y
    virtual Lint_coord object_coord() const { return coord(); }        // e/u with y: its position
};

// Lint's symbols as messages see them; the loader fills these.
struct msg_symbol_hooks {
    const char *(*name)(int sym) = nullptr;
    Lint_coord (*coord)(int sym) = nullptr;
};
void msg_set_symbol_hooks(const msg_symbol_hooks &hooks);

enum Marg_kind { MA_INT = 1, MA_CHR, MA_STR, MA_SID, MA_TYP, MA_MCR, MA_DBL };

// One frame of a call-stack argument as lint files carry it; its numbers are the first pass's.
struct Msg_frame {
    struct Entry {
        long values[4] = {};
        std::string text;
    };
    long first = 0, second = -1, third = 0;
    Lint_coord coord{};  // line 0: none
    std::string name;
    std::vector<Entry> entries;
};

struct Msg_arg {
    int kind;
    long value;
    int extra;      // MA_TYP: printing flags; MA_STR: 1 for a null text
    double dvalue;
    std::string text;  // MA_STR, MA_MCR (the first frame's name)
    std::vector<Msg_frame> frames;  // MA_MCR
    Msg_arg(int k, long v = 0, int e = 0, double d = 0, std::string t = std::string())
        : kind(k), value(v), extra(e), dvalue(d), text(std::move(t)) {}
};

struct Lint_msg {
    int number;
    unsigned flags;
    int order;
    std::vector<Msg_pos> positions;  // the latest first
    bool has_primary = false;
    Msg_pos primary;
    std::vector<Msg_arg> args;
};

// How the report prints (options of the driver).
struct Msg_settings {
    int msg_print_level = 0;           // 0 table, 1 and 2 source order
    int msg_warn_to_err = 0;           // -Nu
    bool immediate = false;            // -s: print when posted
    bool msg_position_suppress = true; // no column unless -Npe
    bool full_names = false;           // -F
};
extern Msg_settings msg_settings;

void msg_reset();  // an empty buffer and default settings

// Descriptor lists end with a null pointer. The result is nerrors, or 1 when suppressed.
int msg_put_warn_new(int n, ...);
int msg_put_err_new(int n, ...);
int msg_put_info(int n, ...);
int msg_put_warn_cpp(int n, ...);
int msg_put_err_cpp(int n, ...);
int msg_put_common(int n, unsigned flags, ...);
// The first pass's names of the same postings.
int msg_put_warn(int n, ...);
int msg_put_err(int n, ...);
int msg_put_cpp(int n, unsigned flags, ...);  // flags plus ACPP

const std::vector<Lint_msg> &msg_list();
// A message read back from a lint file (number, positions and arguments filled): it takes the
// next order number, its table layout, and the last position of its list as primary position
// when it has none, and is then handled as a posted one.
int msg_insert(Lint_msg m);
bool msg_is_suppressed(const Lint_msg &m);
std::string msg_prepare(const Lint_msg &m, int mode);
// FORMAT with ARGS, conversion by conversion; a conversion that does not fit its argument's
// kind stays plain text.
std::string msg_expand(const char *format, const std::vector<Msg_arg> &args);
void msg_print(std::FILE *stream, const Lint_msg &m, const char *format, int mode);
void msg_print_allsort();
// -s: messages are printed when posted; those posted before are printed now.
void msg_print_immediately();

// The description table: key, title, column format, layout 1 (four a line).
struct Msg_description {
    int key;
    int title;
    int column;
    bool multi;
};
const Msg_description *msg_get_description(int n);  // null when N is no key
int msg_get_title(int n);
int msg_get_column(int n);
unsigned msg_get_tabattr(int n);

// #pragma error_messages regions read from lint files.
void ept_add_element(int n, int mode, const Lint_coord &start, const Lint_coord &end);
void ept_processing_errtag(const char *tag, int mode, const Lint_coord &at);

Msg_pos conv_coord(const Lint_coord &c);
// A token coordinate has the lint coordinate's layout {file, column, line, token}.
Msg_pos conv_tkcoord(const Lint_coord &c);
std::string strip_fname(const char *name);
std::string strip_objname(const std::string &name);
std::string position_text(const Msg_pos &p);
