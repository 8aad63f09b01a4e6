// Reference records of the enhanced format: kinds, their attributes and the in-memory record
// that the reader fills and the writer encodes.
#pragma once
#include <cstdint>
#include <string>

#include "trees.h"

enum Ref_kind {
    RFUNKNOW = 0, RFFILE_BEG, RFFILE_END, RFPROC_BEG, RFBLOCK_BEG, RFBLOCK_END, RFSTMT_END,
    RFDEF, RFDCLTYPE, RFDCLVAR, RFDCLARG, RFDCLLAB, RFINIT, RFUSE, RFTYPE, RFTYPEDCL,
    RFCONST_I, RFCONST, RFCONST_S, RFDEFNAME, RFCALLF, RFRETURN, RFSWITCH, RFGOTO, RFCBRANCH,
    RFBOPER, RFUOPER, RFCALLOP, RFNUM_SW, RFEND_SW, RFLNDIR, RFNFILE, RFNLINE, RFNTOKEN,
    RF_KINDS
};

struct Ref_stat {
    bool position;     // column and token follow; markers before
    bool skip_always;
    const char *name;
};
extern const Ref_stat ref_stat[RF_KINDS + 1];
// A kind that a file may hold.
bool ref_kind_known(int kind);

struct Ref {
    int kind = 0;
    bool skip = false;
    std::uint32_t type = 0;   // global type (17, 18, 20, 25, 26, 27) or directive code (30)
    long aux = 0;             // block depth, argument count, second value, directive value
    Lint_coord coord{};
    long operand = 0;         // symbol, file row, label, integer value, operator
    double real = 0;          // floating constants
    std::string text;         // RFCONST_S
};
