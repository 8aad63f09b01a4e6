// Operator numbers of the expression trees, their dope flags and printable names.
#pragma once

enum : int {
    NAME = 2, STRING, ICON, FCON, PLUS, ASG_PLUS, MINUS, ASG_MINUS, UNARY_MINUS, MUL, ASG_MUL,
    STAR, AND, ASG_AND, UNARY_AND, OR, ASG_OR, ER, ASG_ER, QUEST, COLON, ANDAND, OROR,
    TYPE = 33, RETURN = 36, GOTO = 37, LB = 54, CM = 56, ASSIGN = 58, COMOP, DIV, ASG_DIV, MOD,
    ASG_MOD, LS, ASG_LS, RS, ASG_RS, DOT, STREF, CALL, UCALL = 72, FCALL, UFCALL = 75, NOT, COMPL,
    INCR, DECR, EQ, NE, LE, LT, GE, GT, ULE, ULT, UGE, UGT, REG = 94, OREG, CCODES, FREE, STASG,
    STARG, STCALL, USTCALL = 102, FLD, CONV, PCONV, PMCONV, PVCONV, FORCE, CBRANCH, INIT, CAST,
    FCCODES = 113, CHK, FABS, FCOS, FSIN, FTAN, FACOS, FASIN, FATAN, FCOSH, FSINH, FTANH, FEXP,
    F10TOX, F2TOX, FLOGN, FLOG10, FLOG2, FSQR, FSQRT, FAINT, FANINT, FNINT, P1_RET = 150, JUMP,
    TEMP, ARG, AUTO, PARAM, RNODE, SWBEG, SWCASE, SWEND, UPLUS, STRCPY, ARS = 164, GENLAB, GENBR,
    CMP, CMPE, GENUBR, SNODE, QNODE, MANY, UOP0 = 176, UOP9 = 185, DSIZE = 187
};

constexpr unsigned DOPE_ASG = 0x1, DOPE_LEAF = 0x2, DOPE_UNARY = 0x4, DOPE_DYADIC = 0x8,
                   DOPE_LOGICAL = 0x10, DOPE_SIMPLE = 0x20, DOPE_COMMUTE = 0x40,
                   DOPE_DIVIDE = 0x80, DOPE_FLOAT = 0x100, DOPE_CALL = 0x400,
                   DOPE_MULTIPLY = 0x800, DOPE_SHIFT = 0x1000, DOPE_ASGOP = 0x2000,
                   DOPE_UOP = 0x4000;
constexpr unsigned DOPE_CLASS = DOPE_LEAF | DOPE_UNARY | DOPE_DYADIC;

struct Dope_record {
    int op;  // -1 ends the table
    char name[8];
    unsigned dope;
};
extern const Dope_record indope[];

extern unsigned pcc_dope[DSIZE];
extern const char *opst[DSIZE];

// Fills pcc_dope and opst from indope (from TABLE); a later record of a number wins. A number
// of DSIZE or more is an internal error.
void mkdope();
void mkdope_from(const Dope_record *table);
