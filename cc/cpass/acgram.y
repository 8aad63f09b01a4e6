/* The grammar of a translation unit. Token codes are the lexer's; only the dangling else
   conflicts, and an error just after a block's declarations, which the declarations' own
   recovery takes. */
%expect 2
%define lr.default-reduction consistent
%initial-action { dcl_init_hooks(); }

%code top {
#define YYINITDEPTH 700
#define YYMAXDEPTH 4000000
}

%code requires {
#include "lex_value.h"
#define YYSTYPE Lex_value
#define YYSTYPE_IS_TRIVIAL 1
}

%code {
#include <cstring>

#include "acgram.h"
#include "allo.h"
#include "cb_expr.h"
#include "cpass_msgs.h"
#include "decl.h"
#include "err.h"
#include "errarg.h"
#include "init.h"
#include "code.h"
#include "leaves.h"
#include "tree_build.h"
#include "lex.h"
#include "stmt.h"
#include "sym.h"
#include "trees.h"

// The generator's own texts, as this parser reports them.
static const char *parser_text(const char *text)
{
    return std::strcmp(text, "memory exhausted") == 0 ? "yacc stack overflow" : text;
}
#define YY_(text) parser_text(text)

namespace {

// An identifier before "(" names a function, which may be declared implicitly.
ND1 *called(const Lex_value &id) { return tr_chkname(tr_name(id.name, static_cast<int>(id.line)), true); }

}
}

%token T_AND 257 T_ANDAND 258 T_ASM 259 T_ASGOP 260 T_BREAK 261 T_CASE 262 T_CCON 263
%token T_COLON 264 T_COMMA 265 T_CONTINUE 266 T_DEFAULT 267 T_DIVOP 268 T_DO 269
%token T_ELLIPSIS 270 T_ELSE 271 T_ENUM 272 T_ASSIGN 273 T_EQUOP 274 T_FCON 275 T_FOR 276
%token T_GOTO 277 T_IDENT 278 T_IF 279 T_INCOP 280 T_ICON 281 T_LB 282 T_LC 283 T_LP 284
%token T_MINUS 285 T_OR 286 T_OROR 287 T_PLUS 288 T_QUEST 289 T_RB 290 T_RC 291 T_RELOP 292
%token T_RETURN 293 T_RP 294 T_SEMI 295 T_SHIFTOP 296 T_SIZEOF 297 T_STRUCT 298 T_STAR 299
%token T_STRING 300 T_STROP 301 T_SWITCH 302 T_TYPENAME 303 T_UNOP 304 T_WHILE 305 T_ER 306
%token T_CLASS 307 T_TYPE 308 T_VA_ARG_INCR 309

%nonassoc T_NAME_ALONE
%nonassoc T_LP
%right T_ASSIGN T_ASGOP
%right T_QUEST T_COLON
%left T_OROR
%left T_ANDAND
%left T_OR
%left T_ER
%left T_AND
%left T_EQUOP
%left T_RELOP
%left T_SHIFTOP
%left T_PLUS T_MINUS
%left T_STAR T_DIVOP

%%

unit
    : %empty { cg_eof(false); }
    | items { cg_eof(true); }
    ;

items
    : item
    | items item
    ;

/* An error recovers at the next ";" or "}" of the unit, wherever it began: a token that cannot
   begin an external declaration, or a fault in a declaration or function header. */
item
    : { dcl_start(); } external
    | error T_SEMI { dcl_recover(true); }
    | error T_RC { dcl_recover(true); }
    ;

external
    : declaration
    | specs ds_end s_dcor declarator function_begin function_rest
    | s_dcor declarator function_begin function_rest
    | init_dcls T_SEMI { dcl_start(); }
    | T_SEMI { dcl_topnull(); }
    | asm_statement
    ;

function_begin
    : %empty { dcl_norm($0.dn, DN_FUNCDEF); dcl_s_formal(); dcl_start(); }
    ;

function_rest
    : old_params { dcl_e_formal(); dcl_s_func(); } compound { dcl_e_func(); }
    ;

old_params
    : %empty
    | old_params declaration
    ;

ds_end
    : %empty { dcl_e_ds(); }
    ;

s_dcor
    : %empty { dcl_s_dcor(); }
    ;

decl_tail
    : T_SEMI { dcl_chkend(1); dcl_start(); }
    | init_dcls T_SEMI { dcl_start(); }
    ;

declaration
    : specs ds_end decl_tail
    ;

init_dcls
    : init_dcl
    | init_dcls T_COMMA { dcl_clr_type(); } init_dcl
    ;

init_dcl
    : s_dcor declarator { dcl_norm($2.dn, DN_DECL); }
    | s_dcor declarator T_ASSIGN { dcl_norm($2.dn, DN_INIT); dcl_set_type(); in_start(); } initializer { in_end(); }
    ;

specs
    : spec
    | specs spec
    ;

spec
    : T_CLASS { dcl_tycl($1.op); }
    | T_TYPE { dcl_tycl($1.op); }
    | T_TYPENAME { dcl_type($1.sym, static_cast<int>($1.line)); }
    | struct_spec
    | enum_spec
    ;

struct_spec
    : T_STRUCT { dcl_tycl($1.op); } struct_rest
    ;

struct_rest
    : T_IDENT { dcl_tag($1.name, false, static_cast<int>($1.line)); }
    | T_IDENT { dcl_tag($1.name, true, static_cast<int>($1.line)); } member_body
    | { dcl_tag(nullptr, true); } member_body
    ;

member_body
    : T_LC { dcl_s_soru(); } members member_end { dcl_e_soru($3.dn); }
    ;

member_end
    : member_semi T_RC
    | T_RC { dcl_nosusemi(); }
    ;

members
    : member
    | members member_semi member { $$.dn = dcl_mlist($1.dn, $3.dn); }
    ;

/* A typedef name may begin the next member: the lexer is told before it reads on. */
member_semi
    : T_SEMI { dcl_set_type(); }
    ;

member
    : member_start specs ds_end member_dcls { $$.dn = $4.dn; }
    | member_start specs ds_end { $$.dn = dcl_mbr(0, false, nullptr); }
    | error { $$.dn = 0; }
    ;

member_start
    : %empty { dcl_start(); }
    ;

member_dcls
    : member_dcl
    | member_dcls T_COMMA { dcl_clr_type(); } member_dcl { dcl_set_type(); $$.dn = dcl_mlist($1.dn, $4.dn); }
    ;

/* A field width is an expression, as an array bound. */
width_colon
    : T_COLON { dcl_set_type(); }
    ;

member_dcl
    : s_dcor declarator { $$.dn = dcl_mbr($2.dn, false, nullptr); }
    | s_dcor declarator width_colon cond_expr { $$.dn = dcl_mbr($2.dn, true, $4.node); }
    | s_dcor width_colon cond_expr { $$.dn = dcl_mbr(0, true, $3.node); }
    | error { $$.dn = 0; }
    ;

enum_spec
    : T_ENUM { dcl_tycl($1.op); } enum_rest
    ;

enum_rest
    : T_IDENT { dcl_s_enu($1.name, false, static_cast<int>($1.line)); }
    | T_IDENT { dcl_s_enu($1.name, true, static_cast<int>($1.line)); } enum_body
    | { dcl_s_enu(nullptr, true); } enum_body
    ;

enum_body
    : T_LC enumerators T_RC { dcl_clr_type(); dcl_e_enu($2.dn); }
    | T_LC enumerators T_COMMA T_RC { dcl_clr_type(); dcl_noenumcomma(); dcl_e_enu($2.dn); }
    ;

enumerators
    : enumerator
    | enumerators T_COMMA enumerator { $$.dn = dcl_elist($1.dn, $3.dn); }
    ;

enumerator
    : T_IDENT { $$.dn = dcl_menu($1.name, false, static_cast<int>($1.line)); }
    | T_IDENT T_ASSIGN { dcl_set_type(); $$.dn = dcl_menu($1.name, true, static_cast<int>($1.line)); } cond_expr { dcl_clr_type(); dcl_eexpr($3.dn, $4.node); $$.dn = $3.dn; }
    ;

declarator
    : pointer direct_dcl { $$.dn = dcl_ofptr($1.dn, $2.dn); }
    | direct_dcl
    ;

pointer
    : star
    | pointer star { $$.dn = dcl_ofptr($1.dn, $2.dn); }
    ;

star
    : T_STAR { dcl_s_ptrtsl(); } qualifiers_opt { $$.dn = dcl_ptrto(); }
    ;

qualifiers_opt
    : %empty
    | qualifiers_opt T_TYPE { dcl_tycl($2.op); }
    ;

direct_dcl
    : T_IDENT { $$.dn = dcl_dcor($1.name, static_cast<int>($1.line)); }
    | T_VA_ARG_INCR { $$.dn = dcl_dcor($1.name, static_cast<int>($1.line)); }
    | group_open declarator T_RP { dcl_rp(); $$.dn = $2.dn; }
    | direct_dcl bound_open T_RB { dcl_clr_type(); $$.dn = dcl_arrof($1.dn, nullptr); }
    | direct_dcl bound_open cond_expr T_RB { dcl_clr_type(); $$.dn = dcl_arrof($1.dn, $3.node); }
    | direct_dcl T_LP { dcl_f_lp(); } param_part T_RP { dcl_f_rp(); $$.dn = dcl_func($1.dn, $4.dn); }
    ;

/* Grouping parentheses of a declarator keep the declaration state of their outside. */
group_open
    : T_LP { dcl_lp(); }
    ;

/* An array bound is an expression: a typedef name there is a type (a cast, sizeof). The
   reductions after "[" and "]" take no look-ahead, so the lexer is told before it reads on. */
bound_open
    : T_LB { dcl_set_type(); }
    ;

param_part
    : %empty { $$.dn = 0; }
    | params
    | params param_comma T_ELLIPSIS { $$.dn = dcl_plist($1.dn, dcl_vparam()); }
    | T_ELLIPSIS { $$.dn = dcl_vparam(); }
    | idents
    ;

params
    : param
    | params param_comma param { $$.dn = dcl_plist($1.dn, $3.dn); }
    ;

/* A typedef name may begin the next parameter. */
param_comma
    : T_COMMA { dcl_set_type(); }
    ;

param
    : { dcl_start(); } specs ds_end s_dcor param_dcl { $$.dn = dcl_param($5.dn); }
    ;

param_dcl
    : %empty { $$.dn = 0; }
    | declarator
    | abstract
    ;

/* A bad entry keeps the names before it; a bad name is reported as a missing type. */
idents
    : T_IDENT { $$.dn = dcl_ident($1.name); }
    | idents T_COMMA T_IDENT { $$.dn = dcl_plist($1.dn, dcl_ident($3.name)); }
    | idents error { undfmesg(); yyclearin; $$.dn = $1.dn; }
    ;

type_name
    : { dcl_s_absdcl(); } specs ds_end s_dcor abstract_opt { $$.node = cb_type_name(tr_type(dcl_e_absdcl($5.dn))); }
    ;

abstract_opt
    : %empty { $$.dn = 0; }
    | abstract
    ;

abstract
    : pointer
    | pointer direct_abstract { $$.dn = dcl_ofptr($1.dn, $2.dn); }
    | direct_abstract
    ;

direct_abstract
    : group_open abstract T_RP { dcl_rp(); $$.dn = $2.dn; }
    | bound_open T_RB { dcl_clr_type(); $$.dn = dcl_arrof(0, nullptr); }
    | bound_open cond_expr T_RB { dcl_clr_type(); $$.dn = dcl_arrof(0, $2.node); }
    | direct_abstract bound_open T_RB { dcl_clr_type(); $$.dn = dcl_arrof($1.dn, nullptr); }
    | direct_abstract bound_open cond_expr T_RB { dcl_clr_type(); $$.dn = dcl_arrof($1.dn, $3.node); }
    | T_LP { dcl_f_lp(); } abstract_params T_RP { dcl_f_rp(); $$.dn = dcl_func(0, $3.dn); }
    | direct_abstract T_LP { dcl_f_lp(); } abstract_params T_RP { dcl_f_rp(); $$.dn = dcl_func($1.dn, $4.dn); }
    ;

abstract_params
    : %empty { $$.dn = 0; }
    | params
    | params param_comma T_ELLIPSIS { $$.dn = dcl_plist($1.dn, dcl_vparam()); }
    | T_ELLIPSIS { $$.dn = dcl_vparam(); }
    ;

initializer
    : assignment { cb_expr_init($1.node, false); in_init($1.node); }
    | T_LC { in_lc(); } init_list init_close { in_rc(); }
    ;

init_close
    : T_RC
    | T_COMMA T_RC
    ;

init_list
    : initializer
    | init_list T_COMMA initializer
    ;

compound
    : T_LC { sm_lc(); } declarations statements T_RC { sm_rc(); }
    ;

/* A declaration that goes wrong recovers inside its block, as a statement does. */
declarations
    : %empty
    | declarations declaration
    | declarations error T_SEMI { dcl_recover(false); dcl_start(); }
    ;

statements
    : %empty
    | statements statement
    ;

statement
    : compound
    | T_SEMI
    | expr T_SEMI { sm_expr($1.node); }
    | if_head statement { sm_if_end(); }
    | if_head statement T_ELSE { sm_if_else(); } statement { sm_if_end(); }
    | T_SWITCH T_LP expr T_RP { sm_sw_start($3.node); } statement { sm_sw_end(); }
    | T_WHILE T_LP expr T_RP { sm_wh_start($3.node); } statement { sm_wh_end(); }
    | T_DO { sm_do_start(); } statement T_WHILE T_LP expr T_RP T_SEMI { sm_do_end($6.node); }
    | T_FOR T_LP expr_opt T_SEMI { sm_for_init($3.node, static_cast<int>($1.line)); } expr_opt T_SEMI { sm_for_control($6.node); }
      expr_opt T_RP { sm_for_iter($9.node); } statement { sm_for_end(); }
    | T_GOTO label_name T_SEMI { sm_goto($2.name, static_cast<int>($2.line)); }
    | T_CONTINUE T_SEMI { sm_continue(); }
    | T_BREAK T_SEMI { sm_break(); }
    | T_RETURN expr_opt T_SEMI { sm_return($2.node); }
    | T_IDENT T_COLON { sm_deflab($1.name, static_cast<int>($1.line)); } statement
    | T_CASE cond_expr T_COLON { sm_sw_case($2.node); } statement
    | T_DEFAULT T_COLON { sm_default(); } statement
    | asm_statement
    | error T_SEMI { dcl_recover(false); }
    | error T_RC { dcl_recover(false); }
    ;

if_head
    : T_IF T_LP expr T_RP { sm_if_start($3.node); }
    ;

asm_statement
    : T_ASM T_LP T_STRING T_RP T_SEMI { cg_asmold($3.node); }
    ;

expr_opt
    : %empty { $$.node = nullptr; }
    | expr
    ;

expr
    : assignment
    | expr T_COMMA assignment { $$.node = tr_build(COMOP, $1.node, $3.node); }
    ;

assignment
    : cond_expr
    | cast T_ASSIGN assignment { $$.node = tr_build(ASSIGN, $1.node, $3.node); }
    | cast T_ASGOP assignment { $$.node = tr_build($2.op, $1.node, $3.node); }
    | binary T_PLUS T_ASSIGN assignment { $$.node = tr_asg_build(PLUS, $1.node, $4.node); }
    | binary T_MINUS T_ASSIGN assignment { $$.node = tr_asg_build(MINUS, $1.node, $4.node); }
    | binary T_STAR T_ASSIGN assignment { $$.node = tr_asg_build(MUL, $1.node, $4.node); }
    | binary T_DIVOP T_ASSIGN assignment { $$.node = tr_asg_build($2.op, $1.node, $4.node); }
    | binary T_SHIFTOP T_ASSIGN assignment { $$.node = tr_asg_build($2.op, $1.node, $4.node); }
    | binary T_AND T_ASSIGN assignment { $$.node = tr_asg_build(AND, $1.node, $4.node); }
    | binary T_OR T_ASSIGN assignment { $$.node = tr_asg_build(OR, $1.node, $4.node); }
    | binary T_ER T_ASSIGN assignment { $$.node = tr_asg_build(ER, $1.node, $4.node); }
    ;

cond_expr
    : binary
    | binary T_QUEST expr T_COLON cond_expr
      { $$.node = tr_build(QUEST, $1.node, tr_build(COLON, $3.node, $5.node)); }
    ;

binary
    : cast
    | binary T_OROR binary { $$.node = tr_build(OROR, $1.node, $3.node); }
    | binary T_ANDAND binary { $$.node = tr_build(ANDAND, $1.node, $3.node); }
    | binary T_OR binary { $$.node = tr_build(OR, $1.node, $3.node); }
    | binary T_ER binary { $$.node = tr_build(ER, $1.node, $3.node); }
    | binary T_AND binary { $$.node = tr_build(AND, $1.node, $3.node); }
    | binary T_EQUOP binary { $$.node = tr_build($2.op, $1.node, $3.node); }
    | binary T_RELOP binary { $$.node = tr_build($2.op, $1.node, $3.node); }
    | binary T_SHIFTOP binary { $$.node = tr_build($2.op, $1.node, $3.node); }
    | binary T_PLUS binary { $$.node = tr_build(PLUS, $1.node, $3.node); }
    | binary T_MINUS binary { $$.node = tr_build(MINUS, $1.node, $3.node); }
    | binary T_STAR binary { $$.node = tr_build(MUL, $1.node, $3.node); }
    | binary T_DIVOP binary { $$.node = tr_build($2.op, $1.node, $3.node); }
    ;

cast
    : unary
    | T_LP type_name T_RP cast { $$.node = tr_cast_e($2.node, $4.node); }
    | T_LP type_name T_RP T_LP T_VA_ARG_INCR va_operand T_RP { $$.node = tr_va_arg_incr($2.node, $6.va); }
    | T_LP type_name T_RP T_VA_ARG_INCR va_operand { $$.node = tr_va_arg_incr($2.node, $5.va); }
    ;

va_operand
    : T_LP va_operand T_RP { $$.va = $2.va; }
    | T_LP type_name T_RP unary { $$.va = va_arg_alloc($2.node, $4.node); }
    ;

unary
    : postfix
    | T_INCOP unary { $$.node = tr_build($1.op, $2.node, nullptr); }
    | T_UNOP cast { $$.node = tr_build($1.op, $2.node, nullptr); }
    | T_MINUS cast { $$.node = tr_build(UNARY_MINUS, $2.node, nullptr); }
    | T_PLUS cast { $$.node = tr_build(UPLUS, $2.node, nullptr); }
    | T_STAR cast { $$.node = tr_build(STAR, $2.node, nullptr); }
    | T_AND cast { $$.node = tr_build(UNARY_AND, $2.node, nullptr); }
    | T_AND T_ELLIPSIS { $$.node = tr_dotdotdot($2.op != 0); }
    | T_SIZEOF unary { $$.node = tr_sizeof_expr($2.node); }
    | T_SIZEOF T_LP type_name T_RP { $$.node = tr_sizeof($3.node); }
    ;

postfix
    : primary
    | postfix T_LB expr T_RB { $$.node = tr_build(LB, $1.node, $3.node); }
    | postfix T_LP T_RP { $$.node = tr_build(UCALL, $1.node, nullptr); }
    | T_IDENT T_LP T_RP { $$.node = tr_build(UCALL, called($1), nullptr); }
    | postfix T_LP arguments T_RP { $$.node = tr_build(CALL, $1.node, $3.node); }
    | T_IDENT T_LP arguments T_RP { $$.node = tr_build(CALL, called($1), $3.node); }
    | postfix T_STROP member_name { $$.node = tr_build($2.op, $1.node, tr_su_mbr($2.op, $1.node, $3.name, static_cast<int>($3.line))); }
    | postfix T_INCOP { $$.node = tr_build($2.op, nullptr, $1.node); }
    ;

/* Labels have a name space of their own; at a statement's start the lexer reads a typedef
   name before ":" as an identifier. */
label_name
    : T_IDENT
    | T_TYPENAME
    ;

member_name
    : T_IDENT
    | T_TYPENAME
    ;

arguments
    : assignment
    | arguments T_COMMA assignment { $$.node = tr_build(CM, $1.node, $3.node); }
    ;

primary
    : T_IDENT %prec T_NAME_ALONE { $$.node = tr_chkname(tr_name($1.name, static_cast<int>($1.line)), false); }
    | T_ICON
    | T_FCON
    | T_CCON
    | T_STRING
    | T_LP expr T_RP { $$.node = $2.node; }
    ;

%%
