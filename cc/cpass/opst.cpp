// The operator table.
#include "opst.h"

#include "err.h"

namespace {
// Describes the operators by code, printable name and property bits, and spreads that description
// into two arrays indexed by the code. mkdope fills pcc_dope and opst from the built-in table, and
// mkdope_from does the same from a table the caller supplies. The tree builders read both arrays,
// for operand checks and for message texts, so they must be filled before the first tree is built.
constexpr unsigned LEAF = DOPE_LEAF, UNARY = DOPE_UNARY, DYADIC = DOPE_DYADIC;
// Both bits go on the op= forms. DOPE_ASGOP is the one that lets arithmetic step back to the plain
// operator, so =, ++ and --, which store without being op= forms, carry DOPE_ASG alone.
constexpr unsigned ASGOP = DOPE_ASG | DOPE_ASGOP;
// Commutation is left out because minus shares this set; the plus rows add it themselves.
constexpr unsigned ARITH = DYADIC | DOPE_SIMPLE | DOPE_FLOAT;
constexpr unsigned BITWISE = DYADIC | DOPE_SIMPLE | DOPE_COMMUTE;
constexpr unsigned MULT = DYADIC | DOPE_FLOAT | DOPE_MULTIPLY;
// Includes the multiply bit, so / and /= carry both. The % rows are spelled out with DOPE_DIVIDE
// alone, without the multiply and float bits.
constexpr unsigned DIVIDE = MULT | DOPE_DIVIDE;
// bitwise tests this bit to skip balancing, so << and <<= both need it.
constexpr unsigned SHIFT = DYADIC | DOPE_SHIFT;
constexpr unsigned LOGIC = DYADIC | DOPE_LOGICAL;
}

// Order matters where a code has two rows, because the later one wins: STAR ends up named STAR
// rather than U*, and CONV is named CONV rather than SCONV. The row with code -1 ends the table
// and must stay last.
const Dope_record indope[] = {
    {DOT, ".", DYADIC},
    {NAME, "NAME", LEAF},
    {STRING, "STRING", LEAF},
    {REG, "REG", LEAF},
    {OREG, "OREG", LEAF},
    {ICON, "ICON", LEAF},
    {FCON, "FCON", LEAF},
    {FCCODES, "FCCODES", LEAF},
    {CCODES, "CCODES", LEAF},
    {UNARY_MINUS, "U-", UNARY},
    {STAR, "U*", UNARY},
    {UNARY_AND, "U&", UNARY},
    {UCALL, "UCALL", UNARY | DOPE_CALL},
    {UFCALL, "UFCALL", UNARY | DOPE_CALL},
    {NOT, "!", UNARY | DOPE_LOGICAL},
    {COMPL, "~", UNARY},
    {FORCE, "FORCE", UNARY},
    {INIT, "INIT", UNARY},
    {CONV, "SCONV", UNARY},
    {PCONV, "PCONV", UNARY},
    {PMCONV, "PMCONV", DYADIC},
    {PVCONV, "PVCONV", DYADIC},
    {PLUS, "+", ARITH | DOPE_COMMUTE},
    {ASG_PLUS, "+=", ARITH | DOPE_COMMUTE | ASGOP},
    {MINUS, "-", ARITH},
    {ASG_MINUS, "-=", ARITH | ASGOP},
    {MUL, "*", MULT},
    {ASG_MUL, "*=", MULT | ASGOP},
    {AND, "&", BITWISE},
    {ASG_AND, "&=", BITWISE | ASGOP},
    {OR, "|", BITWISE},
    {ASG_OR, "|=", BITWISE | ASGOP},
    {ER, "^", BITWISE},
    {ASG_ER, "^=", BITWISE | ASGOP},
    {DIV, "/", DIVIDE},
    {ASG_DIV, "/=", DIVIDE | ASGOP},
    {MOD, "%", DYADIC | DOPE_DIVIDE},
    {ASG_MOD, "%=", DYADIC | DOPE_DIVIDE | ASGOP},
    {LS, "<<", SHIFT},
    {ASG_LS, "<<=", SHIFT | ASGOP},
    {RS, ">>", SHIFT},
    {ASG_RS, ">>=", SHIFT | ASGOP},
    {ASSIGN, "=", DYADIC | DOPE_ASG},
    {QUEST, "?", DYADIC},
    {COLON, ":", DYADIC},
    {ANDAND, "&&", LOGIC},
    {OROR, "||", LOGIC},
    {TYPE, "TYPE", LEAF},
    {RETURN, "RETURN", DYADIC | DOPE_ASG},
    {GOTO, "GOTO", UNARY},
    {LB, "[", DYADIC},
    {CM, ",", DYADIC},
    {COMOP, ",OP", DYADIC},
    {STREF, "->", DYADIC},
    {CALL, "CALL", DYADIC | DOPE_CALL},
    {FCALL, "FCALL", DYADIC | DOPE_CALL},
    {INCR, "++", DYADIC | DOPE_ASG},
    {DECR, "--", DYADIC | DOPE_ASG},
    {EQ, "==", LOGIC},
    {NE, "!=", LOGIC},
    {LE, "<=", LOGIC},
    {LT, "<", LOGIC},
    {GE, ">=", LOGIC},
    {GT, ">", LOGIC},
    {ULE, "ULE", LOGIC},
    {ULT, "ULT", LOGIC},
    {UGE, "UGE", LOGIC},
    {UGT, "UGT", LOGIC},
    {FREE, "FREE!?!", LEAF},
    {STASG, "STASG", DYADIC | DOPE_ASG},
    {STARG, "STARG", UNARY},
    {STCALL, "STCALL", DYADIC | DOPE_CALL},
    {USTCALL, "USTCALL", UNARY | DOPE_CALL},
    {FLD, "FLD", UNARY},
    {STAR, "STAR", UNARY},
    {CONV, "CONV", UNARY},
    {PMCONV, "P*", DYADIC},
    {PVCONV, "P/", DYADIC},
    {CBRANCH, "CBRANCH", DYADIC},
    {CAST, "CAST", DYADIC | ASGOP},
    {CHK, "CHK", DYADIC},
    {FABS, "FABS", UNARY},
    {FCOS, "FCOS", UNARY},
    {FSIN, "FSIN", UNARY},
    {FTAN, "FTAN", UNARY},
    {FACOS, "FACOS", UNARY},
    {FASIN, "FASIN", UNARY},
    {FATAN, "FATAN", UNARY},
    {FCOSH, "FCOSH", UNARY},
    {FSINH, "FSINH", UNARY},
    {FTANH, "FTANH", UNARY},
    {FEXP, "FEXP", UNARY},
    {F10TOX, "F10TOX", UNARY},
    {F2TOX, "F2TOX", UNARY},
    {FLOGN, "FLOGN", UNARY},
    {FLOG10, "FLOG10", UNARY},
    {FLOG2, "FLOG2", UNARY},
    {FSQR, "FSQR", UNARY},
    {FSQRT, "FSQRT", UNARY},
    {FAINT, "FAINT", UNARY},
    {FANINT, "FANINT", UNARY},
    {FNINT, "FNINT", UNARY},
    {P1_RET, "P1_RET", LEAF},
    {JUMP, "JUMP", LEAF},
    {TEMP, "TEMP", LEAF},
    {ARG, "ARG", UNARY},
    {AUTO, "AUTO", LEAF},
    {PARAM, "PARAM", LEAF},
    {RNODE, "RNODE", LEAF},
    {SWBEG, "SWBEG", UNARY},
    {SWCASE, "SWCASE", LEAF},
    {SWEND, "SWEND", LEAF},
    {UPLUS, "UPLUS", UNARY},
    {STRCPY, "STRCPY", DYADIC},
    {ARS, ">>A", DYADIC},
    {GENLAB, "GENLAB", UNARY},
    {GENBR, "GENBR", UNARY},
    {CMP, "CMP", DYADIC},
    {CMPE, "CMPE", DYADIC},
    {GENUBR, "GENUBR", UNARY},
    {SNODE, "SNODE", LEAF},
    {QNODE, "QNODE", LEAF},
    {MANY, "MANY", DYADIC},
    {UOP0, "UOP0", UNARY | DOPE_UOP},
    {UOP0 + 1, "UOP1", UNARY | DOPE_UOP},
    {UOP0 + 2, "UOP2", UNARY | DOPE_UOP},
    {UOP0 + 3, "UOP3", UNARY | DOPE_UOP},
    {UOP0 + 4, "UOP4", UNARY | DOPE_UOP},
    {UOP0 + 5, "UOP5", UNARY | DOPE_UOP},
    {UOP0 + 6, "UOP6", UNARY | DOPE_UOP},
    {UOP0 + 7, "UOP7", UNARY | DOPE_UOP},
    {UOP0 + 8, "UOP8", UNARY | DOPE_UOP},
    {UOP9, "UOP9", UNARY | DOPE_UOP},
    {-1, "", 0},
};

// Static storage starts at zero, so a code without a row has no property bits and a null name;
// users of opst have to allow for that.
unsigned pcc_dope[DSIZE];
const char *opst[DSIZE];

void mkdope() { mkdope_from(indope); }

void mkdope_from(const Dope_record *table)
{
    // Stops at the first negative code, so a table passed in needs such a row at its end.
    for (const Dope_record *r = table; r->op >= 0; ++r) {
        // Checked before the stores, since a code of DSIZE or more would write past both arrays.
        if (r->op >= DSIZE)
            ac_cerror("bad dope[] OP %s\n", r->name);
        // Overwrites what was there and leaves other codes alone, so a second table acts as an
        // overlay on the first.
        pcc_dope[r->op] = r->dope;
        opst[r->op] = r->name;
    }
}
