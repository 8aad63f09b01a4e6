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

/* The token of an instruction-table class is the class + 256. */
%token YYUNDEF 1000
%token <ins> P_GLOBL 320 P_LOCAL 321 P_WEAK 322 P_SET 323 P_EVEN 324 P_ALIGN 325 P_ZERO 326
%token <ins> P_ZALIGN 327 P_BSS 328 P_FILE 329 P_TEXT 330 P_DATA 331 P_IDENT 332 P_COMM 333
%token <ins> P_LCOMM 334 P_SECTION 335 P_VERSION 336 P_PREVIOUS 337 P_PUSHSECTION 338
%token <ins> P_POPSECTION 339 P_BYTE 340 P_VALUE 341 P_DEF 342 P_VAL 343 P_SCL 344 P_TYPE 345
%token <ins> P_STRING 346 P_2BYTE 347 P_4BYTE 348 P_VOLATILE 349 P_NONVOLATILE 350 P_FLOAT 351
%token <ins> P_DOUBLE 352 P_EXT 353 P_LONG 354 P_BCD 355 P_TAG 357 P_LINE 358 P_SIZE 359
%token <ins> P_DIM 360 P_ENDEF 361 P_LN 362 P_JMPMARK 363 P_STABN 364 P_STABS 365 P_XSTABS 366
/* Mnemonics, by class; the internal classes 111 to 124 start no statement. */
%token <ins> C1 257 C2 258 C3 259 C4 260 C5 261 C6 262 C7 263 C8 264 C9 265 C10 266 C11 267
%token <ins> C12 268 C13 269 C14 270 C15 271 C16 272 C17 273 C18 274 C19 275 C21 277 C22 278
%token <ins> C23 279 C24 280 C25 281 C26 282 C27 283 C28 284 C29 285 C30 286 C31 287 C32 288
%token <ins> C33 289 C34 290 C35 291 C36 292 C37 293 C38 294 C39 295 C40 296 C41 297 C42 298
%token <ins> C43 299 C44 300 C45 301 C46 302 C47 303 C48 304 C49 305 C50 306 C51 307 C52 308
%token <ins> C53 309 C54 310 C55 311 C56 312 C57 313 C58 314 C59 315 C60 316 C61 317 C62 318
%token <ins> C63 319 C184 440 C185 441 C194 450 C195 451 C196 452 C197 453 C198 454 C199 455
%token <ins> C200 456 C201 457 C202 458 C203 459 C204 460 C205 461 C206 462 C207 463 C208 464
%token <ins> C209 465 C210 466 C211 467 C212 468 C213 469 C214 470 C215 471 C217 473 C218 474
%token <ins> C219 475 C220 476
/* Registers: no statement of these begins with one. */
%token <ins> R_ST 276 R_16C 425 R_16B 426 R_16A 427 R_16D 428 R_16S 429 R_SEG 430 R_8 431
%token <ins> R_8A 432 R_8C 433 R_32C 442 R_32B 443 R_32A 444 R_32S 445 R_32D 446 R_CTL 447
%token <ins> R_DBG 448 R_TST 449 R_MMX 472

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
      C1
    | C2
    | C3
    | C4
    | C5
    | C6
    | C7
    | C8
    | C9
    | C10
    | C11
    | C12
    | C13
    | C14
    | C15
    | C16
    | C17
    | C18
    | C19
    | C21
    | C22
    | C23
    | C24
    | C25
    | C26
    | C27
    | C28
    | C29
    | C30
    | C31
    | C32
    | C33
    | C34
    | C35
    | C36
    | C37
    | C38
    | C39
    | C40
    | C41
    | C42
    | C43
    | C44
    | C45
    | C46
    | C47
    | C48
    | C49
    | C50
    | C51
    | C52
    | C53
    | C54
    | C55
    | C56
    | C57
    | C58
    | C59
    | C60
    | C61
    | C62
    | C63
    | C184
    | C185
    | C194
    | C195
    | C196
    | C197
    | C198
    | C199
    | C200
    | C201
    | C202
    | C203
    | C204
    | C205
    | C206
    | C207
    | C208
    | C209
    | C210
    | C211
    | C212
    | C213
    | C214
    | C215
    | C217
    | C218
    | C219
    | C220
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
      R_16C | R_16B | R_16A | R_16D | R_16S | R_SEG | R_8 | R_8A | R_8C | R_32C | R_32B | R_32A
    | R_32S | R_32D | R_CTL | R_DBG | R_TST | R_MMX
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
