/* The journal's grammar: one command per line; each command calls one action of the
   experiment. A syntax error or a failing action ends the parse through the parser. */
%define api.pure full
%define api.prefix {jrn_yy}
%define api.token.prefix {TK_}
%parse-param {Journal_parse& jp}
%lex-param {Journal_parse& jp}

%code requires {
#include <cstdint>
#include "timespec.h"
class Experiment;
struct Journal_parse;
}

%union {
  std::uint32_t num;
  std::uint64_t u64;
  const char* text;
  const Timespec* ts;
  int code;
}

%code {
#include "experiment.h"
#include "journal_lexer.h"

int jrn_yylex(JRN_YYSTYPE* value, Journal_parse& jp) { return jp.lexer.next(value); }
static void jrn_yyerror(Journal_parse& jp, const char*) { jp.errors++; }

/* Ends the parse as failed after an action whose result says so. */
#define FAIL_WHEN(cond) do { if (cond) YYABORT; } while (0)
#define ENDS(r) ((r) == Experiment::ACT_END_PARSE)
}

%token <text> COM FILENAME KERPACK VERSION HOSTNAME USERNAME PAGE_SIZE DVXPID ARCH HIRESTICK
%token <text> STACKBASE OS MEMORY COUNTM PROFILEM TRACEM WSETM SAMPLEM PROFTIMER SAMPLEINT RUN
%token <text> ATTACH SUSPEND RESUME EXIT SAMPLE SAMPLEON SAMPLEOFF SAMPLEBGN SAMPLEND OVERVIEW
%token <text> COUNTST COUNTS PROFILE TRACE WRKSET NOTE OFF FUNCTIONS STATEMENTS PCONLY STACK
%token <text> SYSCALLS ON INTERVAL MANUAL MEASURE PROGRAMMATIC SEGMENT CLOSESEG OPENSEG MODULE
%token <text> FUNCTION LINE STRING EOLINE TEXSEG TSTAMP RTIME UTIME STIME BTIME FTIME OTIME
%token <text> KTIME LTIME WTIME DTIME EETIME MINF MAJF NSWAP INBLK OUTBLK MSND MRCV SIGS VCTX
%token <text> ICTX SYSC IOCH WINSPL CCSEGMENT CCMODULE CCFUNCTION CCLINE COUNTER PACKET CALL
%token <text> RETURN TERM ARG1 ARG2 ARG3 ARG4 ARG5 ARG6 ARG7 ARG8 FARG CURFLT CURCALL STAMP
%token <text> ATSIGN CSTRING NAME COM_LIST YEOF
%token <num> NUMBER
%token <u64> STB
%token <ts> TIMESTAMP

%type <code> prof_mode_params wsm_params sample_mode_params

%start journal_file

%%

journal_file : journal_file line | line ;

line : command end                { if (jp.exited) YYACCEPT; }
     | overview_ccmds end | text_ccmds end | ctr_temp_ccmds end | ctr_data_ccmds end
     | profile_ccmds end | trace_ccmds end | wkset_ccmds end
     | YEOF                       { if (jp.exited) YYACCEPT; YYABORT; }
     ;

end : EOLINE ;

command : %empty | comment | inclusion | kerpack_cmd | version_cmd | hostname_cmd
        | username_cmd | pagesize_cmd | dvxpid_cmd | arch_cmd | os_cmd | stackbase_cmd
        | memory_cmd | count_mode_cmd | profile_mode_cmd | trace_mode_cmd
        | working_set_mode_cmd | sample_mode_cmd | profile_timer_cmd | sample_interval_cmd
        | run_cmd | texseg_cmd | segment_cmd | closeseg_cmd | openseg_cmd | module_cmd
        | function_cmd | line_cmd | string_cmd | attach_cmd | suspend_cmd | resume_cmd
        | sample_on_cmd | sample_off_cmd | sample_cmd | overview_cmd | counts_temp_cmd
        | counts_cmd | profile_cmd | trace_cmd | working_set_cmd | hiresticks_cmd | note
        | exit_cmd                    { jp.exited = true; }
        ;

comment : COM COM_LIST            { jp.exp.process_comment("#", $2 ? $2 : ""); }
        | COM                     { jp.exp.process_comment("#", ""); }
        ;
inclusion : ATSIGN FILENAME ;
spver : %empty | TIMESTAMP ;
texseg_cmd : TEXSEG ;
note : NOTE ;

kerpack_cmd : KERPACK spver       { jp.exp.process_kerpack_cmd($1); } ;
version_cmd : VERSION NUMBER      { jp.exp.process_version_cmd($1, $2); } ;
hostname_cmd : HOSTNAME CSTRING   { jp.exp.process_hostname_cmd($1, $2); } ;
stackbase_cmd : STACKBASE STB     { jp.exp.process_stackbase_cmd($1, $2); } ;
username_cmd : USERNAME CSTRING   { jp.exp.process_username_cmd($1, $2); } ;
pagesize_cmd : PAGE_SIZE NUMBER   { jp.exp.process_pagesize_cmd($1, $2); } ;
dvxpid_cmd : DVXPID NUMBER        { jp.exp.process_dvxpid_cmd($1, $2); } ;
arch_cmd : ARCH CSTRING           { jp.exp.process_arch_cmd($1, $2); } ;
os_cmd : OS CSTRING               { jp.exp.process_os_cmd($1, $2); } ;
memory_cmd : MEMORY NUMBER        { jp.exp.process_memory_cmd($1, $2); } ;

count_mode_cmd : COUNTM count_mode_params   { jp.exp.process_count_mode_cmd($1); } ;
count_mode_params : OFF | FUNCTIONS | STATEMENTS ;
trace_mode_cmd : TRACEM trace_mode_params   { jp.exp.process_trace_mode_cmd($1); } ;
trace_mode_params : OFF | SYSCALLS ;
profile_mode_cmd : PROFILEM prof_mode_params
                                  { jp.exp.process_profile_mode_cmd($1, $2); } ;
prof_mode_params : OFF { $$ = 1; } | PCONLY { $$ = 2; } | STACK { $$ = 4; } ;
working_set_mode_cmd : WSETM wsm_params
                                  { jp.exp.process_working_set_mode_cmd($1, $2); } ;
wsm_params : OFF { $$ = 1; } | ON { $$ = 2; } ;
sample_mode_cmd : SAMPLEM sample_mode_params
                                  { jp.exp.process_sample_mode_cmd($1, $2); } ;
sample_mode_params : OFF { $$ = 1; } | INTERVAL { $$ = 1; } | MANUAL { $$ = 2; }
                   | MEASURE { $$ = 4; } | PROGRAMMATIC { $$ = 8; } ;
profile_timer_cmd : PROFTIMER NUMBER
                                  { jp.exp.process_profile_timer_cmd($1, $2); } ;
sample_interval_cmd : SAMPLEINT NUMBER
                                  { jp.exp.process_sample_interval_cmd($1, $2); } ;

run_cmd : RUN TIMESTAMP NUMBER        { jp.exp.process_run_cmd($1, $2, $3); } ;
attach_cmd : ATTACH TIMESTAMP NUMBER  { jp.exp.process_attach_cmd($1, $2, $3); } ;
suspend_cmd : SUSPEND TIMESTAMP       { jp.exp.process_suspend_cmd($1, $2); } ;
resume_cmd : RESUME TIMESTAMP NUMBER  { jp.exp.process_resume_cmd($1, $2, $3); } ;
exit_cmd : EXIT TIMESTAMP             { jp.exp.process_exit_cmd($1, $2); } ;
sample_on_cmd : SAMPLEON TIMESTAMP    { jp.exp.process_sample_on_cmd($1, $2); } ;
sample_off_cmd : SAMPLEOFF TIMESTAMP
                      { FAIL_WHEN(ENDS(jp.exp.process_sample_off_cmd($1, $2))); } ;
sample_cmd : SAMPLE TIMESTAMP NUMBER
                      { FAIL_WHEN(ENDS(jp.exp.process_sample_cmd($1, $2, $3))); } ;
overview_cmd : OVERVIEW NUMBER NUMBER
                      { FAIL_WHEN(jp.exp.process_overview_cmd($1, $2, $3) >= 2); } ;
openseg_cmd : OPENSEG TIMESTAMP NUMBER
                      { jp.exp.process_openseg_cmd($1, $2, $3); } ;
closeseg_cmd : CLOSESEG TIMESTAMP NUMBER
                      { FAIL_WHEN(jp.exp.process_closeseg_cmd($1, $2, $3) >= 2); } ;
segment_cmd : SEGMENT NUMBER NUMBER
                      { FAIL_WHEN(jp.exp.process_segment_cmd($1, $2, $3) != 0); } ;
module_cmd : MODULE NUMBER NUMBER
                      { FAIL_WHEN(ENDS(jp.exp.process_module_cmd($1, $2, $3))); } ;
function_cmd : FUNCTION NUMBER NUMBER
                      { FAIL_WHEN(ENDS(jp.exp.process_function_cmd($1, $2, $3))); } ;
line_cmd : LINE NUMBER NUMBER         { jp.exp.process_line_cmd($1, $2, $3); } ;
string_cmd : STRING NUMBER NUMBER
                      { FAIL_WHEN(jp.exp.process_string_cmd($1, $2, $3) != 0); } ;
counts_temp_cmd : COUNTST NUMBER NUMBER { jp.exp.process_counts_temp_cmd($1, $2, $3); } ;
counts_cmd : COUNTS NUMBER NUMBER     { jp.exp.process_counts_cmd($1, $2, $3); }
           | COUNTS ;
profile_cmd : PROFILE NUMBER NUMBER
                      { FAIL_WHEN(jp.exp.process_profile_cmd($1, $2, $3) >= 2); } ;
trace_cmd : TRACE NUMBER NUMBER       { jp.exp.process_trace_cmd($1, $2, $3); }
          | TRACE ;
working_set_cmd : WRKSET NUMBER NUMBER NUMBER
                      { FAIL_WHEN(jp.exp.process_working_set_cmd($1, $2, $3, $4) >= 2); } ;
hiresticks_cmd : HIRESTICK NUMBER
                      { FAIL_WHEN(jp.exp.process_hiresticks_cmd($1, $2) >= 1); } ;

ctr_temp_ccmds_params : MANUAL | FUNCTIONS | STATEMENTS ;

overview_ccmds : TSTAMP TIMESTAMP | RTIME TIMESTAMP | UTIME TIMESTAMP | STIME TIMESTAMP
               | BTIME TIMESTAMP | FTIME TIMESTAMP | OTIME TIMESTAMP | KTIME TIMESTAMP
               | LTIME TIMESTAMP | WTIME TIMESTAMP | DTIME TIMESTAMP | EETIME TIMESTAMP
               | TERM | MINF NUMBER | MAJF NUMBER | NSWAP NUMBER | INBLK NUMBER
               | OUTBLK NUMBER | MSND NUMBER | MRCV NUMBER | SIGS NUMBER | VCTX NUMBER
               | ICTX NUMBER | SYSC NUMBER | IOCH NUMBER | WINSPL NUMBER
               ;
text_ccmds : CCSEGMENT CSTRING NUMBER | CCMODULE CSTRING CSTRING
           | CCFUNCTION NAME NUMBER NUMBER NUMBER | CCLINE NUMBER NUMBER ;
ctr_temp_ccmds : CCSEGMENT NUMBER ctr_temp_ccmds_params ;
ctr_data_ccmds : COUNTER NAME '+' NUMBER ;
profile_ccmds : PACKET option_list ';' address_list ;
trace_ccmds : CALL TIMESTAMP TIMESTAMP argument_list ';' address_list
            | RETURN TIMESTAMP TIMESTAMP argument_list ';' address_list ;
wkset_ccmds : CCSEGMENT NUMBER NUMBER map ;
option_list : %empty | STAMP ':' NUMBER | UTIME ':' NUMBER | STIME ':' NUMBER
            | BTIME ':' NUMBER | FTIME ':' NUMBER | OTIME ':' NUMBER | KTIME ':' NUMBER
            | LTIME ':' NUMBER | WTIME ':' NUMBER | DTIME ':' NUMBER | EETIME ':' NUMBER
            | ARG1 ':' NUMBER | ARG2 ':' NUMBER | ARG3 ':' NUMBER | ARG4 ':' NUMBER
            | ARG5 ':' NUMBER | ARG6 ':' NUMBER | ARG7 ':' NUMBER | ARG8 ':' NUMBER
            | FARG ':' NUMBER | CURFLT ':' NUMBER | CURCALL ':' NUMBER ;
address_list : %empty | address_list NAME '+' NUMBER ;
argument_list : %empty | NUMBER CSTRING | NUMBER ;
map : %empty | map '_' | map 'r' | map 'W' ;

%%
