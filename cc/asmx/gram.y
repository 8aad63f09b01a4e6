/* Statements of the assembler: labels, assignments and pseudo-ops. Every operator has one
   precedence and associates to the left; square brackets group. */
%code requires {
#include <string>
#include "expr.h"
#include "fltconv.h"
#include "instab.h"
struct symbol;
}

%{
#include "asdiag.h"
#include "encode.h"
#include "lex.h"
#include "listing.h"
#include "operand.h"
#include "pseudo.h"
#include "stabs.h"
#include "sym.h"

#define YYINITDEPTH 150
#define yylex yylex_as
// The parser's own texts, as the assembler words them.
#define YY_(text) parser_text(text)
static const char *parser_text(const char *text)
{
    return std::string(text) == "memory exhausted" ? "yacc stack overflow" : text;
}
%}

%union {
    exp_value exp;
    symbol *sym;
    const instr *ins;
    const std::string *str;
    std::int32_t num;
    flt_value flt;
}

%token YYUNDEF 1000
/* Mnemonics (I_), registers (R_) and pseudo-ops (P_): the token of every class, its number
   the class + 256, written here from instab.tab by tools/instabgen.py. No statement begins with
   a register; the internal classes have no token. */
@CLASS_TOKENS@

%token <sym> NAME
%token <num> NUMBER SECTYPE SYMTYPE RELOC
%token <str> STR
%token <flt> FLTNUM
%token NL MUL DIV MOD LSH RSH SEGPART OFFPART LEXERR

%type <exp> expr term
%type <ins> mnemonic reg
%type <num> binding data_op float_op obsolete_op

%%

program:
      %empty
    | program line
    ;

line:
      labels statement end
    | labels error end { yyerrok; }
    ;

end:
      NL { stmt_end(); }
    | ';' { stmt_end(); }
    ;

labels:
      %empty
    | labels NAME ':' { deflabel($2); list_label(); }
    ;

statement:
      %empty
    | NAME '=' expr { ps_assign($1, $3); }
    | pseudo
    | instruction
    ;

instruction:
      mnemonic { operands_begin(); } operands { encode(*$1); }
    ;

mnemonic:
    /* jumps, calls, returns and interrupts */
      I_INT | I_RET | I_LOOP | I_JCC | I_JMP | I_CALL | I_LCALL | I_LJMP
    /* floating point */
    | I_FP_NO_OPERANDS | I_FP_MEMORY | I_FP_ARITH | I_FP_REG | I_FP_ARITH_POP | I_FP_STATUS
    | I_FP_COMPARE | I_FP_CMOV_COMI
    /* string instructions and ports */
    | I_STRING_B | I_STRING_W | I_STRING_L | I_PORT
    /* arithmetic and logic */
    | I_CLR_W | I_CLR_L | I_INC_W | I_INC_L | I_MUL_W | I_MUL_L | I_NEG_W | I_NEG_L | I_SHIFT_W
    | I_SHIFT_L | I_LOGIC_W | I_LOGIC_L | I_CLR_B | I_INC_B | I_NEG_B | I_SHIFT_B | I_MUL_B
    | I_TEST_W | I_TEST_L | I_ARITH_W | I_ARITH_L | I_TEST_B | I_ARITH_B
    /* moves, exchanges, push and pop */
    | I_PUSH_W | I_PUSH_L | I_MOV_W | I_LEA_W | I_LEA_L | I_XCHG_W | I_XCHG_L | I_LOAD_SEG_L
    | I_LOAD_SEG_W | I_MOV_B | I_XCHG_B | I_MOV_L | I_MOVSX_W | I_MOVSX_L | I_MOVZX_W | I_MOVZX_L
    | I_CMOV_W | I_CMOV_L
    /* bit operations */
    | I_BT_W | I_BT_L | I_BSF_W | I_BSF_L | I_SHLD_W | I_SHLD_L | I_CMPXCHG_B | I_CMPXCHG_W
    | I_CMPXCHG_L | I_BSWAP | I_XADD_B | I_XADD_W | I_XADD_L
    /* system, MMX and the rest */
    | I_NO_OPERANDS | I_SYS_RM16 | I_LAR_LSL | I_MSW | I_DESC_TABLE | I_ARPL | I_BOUND_W | I_BOUND_L
    | I_ENTER | I_SETCC | I_INVLPG | I_CMPXCHG8B | I_MOVD | I_MOVQ | I_MMX_ARITH | I_MMX_SHIFT
    ;

operands:
      %empty
    | operand_list
    ;

operand_list:
      operand
    | operand_list ',' operand
    ;

operand:
      reg { op_register(*$1); }
    | R_ST { op_stack(exp_abs(0)); }
    | R_ST '(' expr ')' { op_stack($3); }
    | '$' expr { op_immediate($2); }
    | '*' reg { op_register(*$2); op_indirect(); }
    | '*' memory { op_indirect(); }
    | memory
    ;

memory:
      address
    | reg ':' { op_segment(*$1); } address
    ;

address:
      expr { op_memory(&$1, nullptr, nullptr, nullptr); }
    | expr '(' reg ')' { op_memory(&$1, $3, nullptr, nullptr); }
    | expr '(' reg ',' reg ')' { op_memory(&$1, $3, $5, nullptr); }
    | expr '(' reg ',' reg ',' expr ')' { op_memory(&$1, $3, $5, &$7); }
    | expr '(' ',' reg ')' { op_memory(&$1, nullptr, $4, nullptr); }
    | expr '(' ',' reg ',' expr ')' { op_memory(&$1, nullptr, $4, &$6); }
    | '(' reg ')' { op_memory(nullptr, $2, nullptr, nullptr); }
    | '(' reg ',' reg ')' { op_memory(nullptr, $2, $4, nullptr); }
    | '(' reg ',' reg ',' expr ')' { op_memory(nullptr, $2, $4, &$6); }
    | '(' ',' reg ')' { op_memory(nullptr, nullptr, $3, nullptr); }
    | '(' ',' reg ',' expr ')' { op_memory(nullptr, nullptr, $3, &$5); }
    ;

reg:
      R_CX_SP | R_BX_BP | R_AX | R_DX | R_SI_DI | R_SEG | R_BYTE_REG | R_AL | R_CL | R_ECX_ESP | R_EBX_EBP
    | R_EAX | R_ESI_EDI | R_EDX | R_CTL | R_DBG | R_TST | R_MM
    ;

pseudo:
      binding bind_names
    | P_SET NAME ',' expr { ps_assign($2, $4); }
    | P_TEXT { ps_switch(".text", SA_ALLOC | SA_EXEC, ST_PROGBITS); }
    | P_DATA { ps_switch(".data", SA_ALLOC | SA_WRITE, ST_PROGBITS); }
    | P_BSS { ps_switch(".bss", SA_ALLOC | SA_WRITE, ST_NOBITS); }
    | P_BSS NAME ',' expr { ps_lcomm($2, $4, nullptr, ".bss"); }
    | P_BSS NAME ',' expr ',' expr { ps_lcomm($2, $4, &$6, ".bss"); }
    | P_LCOMM NAME ',' expr { ps_lcomm($2, $4, nullptr, ".lcomm"); }
    | P_LCOMM NAME ',' expr ',' expr { ps_lcomm($2, $4, &$6, ".lcomm"); }
    | P_COMM NAME ',' expr { ps_comm($2, $4, nullptr); }
    | P_COMM NAME ',' expr ',' expr { ps_comm($2, $4, &$6); }
    | P_SECTION NAME { ps_section($2, nullptr, 0); }
    | P_SECTION NAME ',' STR { ps_section($2, $4, 0); }
    | P_SECTION NAME ',' STR ',' SECTYPE { ps_section($2, $4, $6); }
    | P_SECTION NAME ',' SECTYPE { ps_section($2, nullptr, $4); }
    | P_PREVIOUS { ps_previous(); }
    | P_EVEN { ps_align(exp_abs(2)); }
    | P_ALIGN expr { ps_align($2); }
    | P_ZALIGN expr ',' expr { ps_zalign($2, $4); }
    | P_ZERO expr { ps_zero($2); }
    | P_FILE STR { set_file_symbol(*$2); }
    | P_IDENT STR { comment(*$2); }
    | P_VERSION STR { ps_version(*$2); }
    | P_SIZE NAME ',' expr { ps_size($2, $4); }
    | P_SIZE NAME { ps_obsolete_form("obsolete use of .size directive"); }
    | P_TYPE NAME ',' SYMTYPE { ps_type($2, $4); }
    | P_TYPE NAME { ps_obsolete_form("obsolete use of .type directive"); }
    | data_op { data_begin($1); } data_items { data_end(); }
    | float_op float_items
    | P_STRING strings
    | P_JMPMARK { Generate($1->bits, ACT_NONE, $1->opcode); }
    | P_VOLATILE
    | P_NONVOLATILE
    | obsolete_op { ps_obsolete($1, nullptr); }
    | obsolete_op expr { ps_obsolete($1, &$2); }
    | obsolete_op expr ',' expr { ps_obsolete($1, &$2); }
    | P_STABS STR ',' expr ',' expr ',' expr ',' expr { stab_entry(nullptr, $2, $4, $6, $8, $10); }
    | P_STABN expr ',' expr ',' expr ',' expr { stab_entry(nullptr, nullptr, $2, $4, $6, $8); }
    | P_XSTABS STR ',' STR ',' expr ',' expr ',' expr ',' expr { stab_entry($2, $4, $6, $8, $10, $12); }
    ;

binding:
      P_GLOBL { $$ = B_GLOBAL; }
    | P_LOCAL { $$ = B_LOCAL; }
    | P_WEAK { $$ = B_WEAK; }
    ;

bind_names:
      NAME { ps_binding($1, $<num>0); }
    | bind_names ',' NAME { ps_binding($3, $<num>0); }
    ;

data_op:
      P_BYTE { $$ = 8; }
    | P_VALUE { $$ = 16; }
    | P_2BYTE { $$ = 16; }
    | P_LONG { $$ = 32; }
    | P_4BYTE { $$ = 32; }
    ;

data_items:
      data_item
    | data_items ',' { sync_dot(); } data_item
    ;

data_item:
      expr { data_item($1); }
    | NUMBER ':' expr { data_field($1, $3); }
    ;

float_op:
      P_FLOAT { $$ = FK_FLOAT; }
    | P_DOUBLE { $$ = FK_DOUBLE; }
    | P_EXT { $$ = FK_EXT; }
    | P_BCD { $$ = FK_BCD; }
    ;

float_items:
      float_item
    | float_items ',' float_item
    ;

float_item:
      FLTNUM { float_item($1, false); }
    | '-' FLTNUM { float_item($2, true); }
    ;

strings:
      STR { genstring(*$1); }
    | strings ',' STR { genstring(*$3); }
    ;

obsolete_op:
      P_LN { $$ = OB_LN; }
    | P_DEF { $$ = OB_DEF; }
    | P_DIM { $$ = OB_DIM; }
    | P_LINE { $$ = OB_LINE; }
    | P_SCL { $$ = OB_SCL; }
    | P_TAG { $$ = OB_TAG; }
    | P_VAL { $$ = OB_VAL; }
    | P_ENDEF { $$ = OB_ENDEF; }
    ;

expr:
      term
    | expr '+' term { $$ = exp_binary(OP_ADD, $1, $3); }
    | expr '-' term { $$ = exp_binary(OP_SUB, $1, $3); }
    | expr MUL term { $$ = exp_binary(OP_MUL, $1, $3); }
    | expr DIV term { $$ = exp_binary(OP_DIV, $1, $3); }
    | expr '&' term { $$ = exp_binary(OP_AND, $1, $3); }
    | expr '|' term { $$ = exp_binary(OP_OR, $1, $3); }
    | expr RSH term { $$ = exp_binary(OP_RSH, $1, $3); }
    | expr LSH term { $$ = exp_binary(OP_LSH, $1, $3); }
    | expr MOD term { $$ = exp_binary(OP_MOD, $1, $3); }
    | expr '!' term { $$ = exp_binary(OP_BANG, $1, $3); }
    | expr '^' term { $$ = exp_binary(OP_XOR, $1, $3); }
    ;

term:
      NAME { $$ = exp_symbol($1); }
    | NAME RELOC { $$ = exp_symbol($1); $$.modifier |= $2; }
    | '(' NAME '+' NUMBER ')' RELOC { $$ = exp_binary(OP_ADD, exp_symbol($2), exp_abs($4)); $$.modifier |= $6; }
    | '(' NAME '-' NUMBER ')' RELOC { $$ = exp_binary(OP_SUB, exp_symbol($2), exp_abs($4)); $$.modifier |= $6; }
    | NUMBER { $$ = exp_abs($1); }
    | '-' term { $$ = exp_negate($2); }
    | '[' expr ']' { $$ = $2; }
    | OFFPART term { $$ = $2; $$.modifier |= XM_OFFSET; }
    | SEGPART term { $$ = $2; $$.modifier |= XM_SEG; }
    ;

%%
