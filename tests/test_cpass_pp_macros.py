"""cpass preprocessor macros: definitions and their diagnostics, -D and -U, the special macros,
expansion in preprocess-only output, the -xD dump, and a token comparison with gcc -E."""
import datetime
import re
import shutil
import subprocess

import pytest

from cpass_util import c_tokens, CPASS, env_without_lang


@pytest.fixture
def pp(env, workdir):
    e = env_without_lang(env)

    def _pp(source, *opts, name="f.c", mode="-Xa", out="-P"):
        (workdir / name).write_bytes(source.encode())
        args = [str(CPASS), mode, *opts]
        if out:
            args.append(out)
        args.append(name)
        r = subprocess.run(args, cwd=str(workdir), env=e, capture_output=True, timeout=60)
        return r.stdout.decode(), r.stderr.decode(), r.returncode

    return _pp


def w(line, text, name="f.c"):
    return f'"{name}", line {line}: warning: {text}\n'


def e(line, text, name="f.c"):
    return f'"{name}", line {line}: {text}\n'


# Definitions, then a use line; the output of the use line (-P), standard error and status.
DEFINITIONS = [
    ("twice_same", "#define X 1\n#define X 1\nX\n", "-Xa", " 1\n", "", 0),
    ("redefined", "#define X 1\n#define X 2\nX\n", "-Xa", " 2\n", w(2, "macro redefined: X"), 0),
    ("params_renamed", "#define F(a) a\n#define F(b) b\nF(3)\n", "-Xa", " 3 \n", "", 0),
    ("params_renamed_xc", "#define F(a) a\n#define F(b) b\nF(3)\n", "-Xc", " 3 \n",
     w(2, "macro redefined: F"), 0),
    ("white_space_differs", "#define X a+b\n#define X a + b\nX\n", "-Xa", " a + b\n",
     w(2, "macro redefined: X"), 0),
    ("define_file", "#define __FILE__ x\n__FILE__\n", "-Xa", ' "f.c"\n',
     w(1, 'ANSI C predefined macro "__FILE__" cannot be redefined'), 0),
    ("define_defined", "#define defined 1\ndefined\n", "-Xa", "defined\n",
     w(1, 'cannot define "defined"'), 0),
    ("undef_stdc", "#undef __STDC__\n__STDC__\n", "-Xa", "__STDC__\n", w(1, "undefining __STDC__"), 0),
    ("undef_line", "#undef __LINE__\n__LINE__\n", "-Xa", " 2\n",
     w(1, 'ANSI C predefined macro "__LINE__" cannot be undefined'), 0),
    ("undef_defined", "#undef defined\n", "-Xa", "", w(1, 'cannot undefine "defined"'), 0),
    ("undef_stdc_version", "#undef __STDC_VERSION__\n__STDC_VERSION__\n", "-Xa",
     "__STDC_VERSION__\n", w(1, "undefining __STDC_VERSION__"), 0),
    ("redefine_stdc", "#define __STDC__ 5\n__STDC__\n", "-Xa", " 5\n",
     w(1, "macro redefined: __STDC__"), 0),
    ("undef_then_define", "#define X 1\n#undef X\nX\n#define X 2\nX\n", "-Xa", "X\n 2\n", "", 0),
    ("undef_unknown", "#undef nothing\nnothing\n", "-Xa", "nothing\n", "", 0),
    ("object_with_paren", "#define F (a) a\nF(1)\n", "-Xa", " ( a ) a ( 1 )\n", "", 0),
    ("duplicate_param", "#define G(a,a) a\nG(1,2)\n", "-Xa", " 1 \n",
     w(1, "duplicate formal parameter: a"), 0),
    ("sharp_non_formal", "#define H(x) #y\nH(1)\n", "-Xa", "H(1)\n",
     e(1, 'non-formal identifier follows "#" in #define'), 2),
    ("sharp_not_identifier", "#define H(x) #+\nH(1)\n", "-Xa", "H(1)\n",
     e(1, '"#" must be followed by formal identifier in #define'), 2),
    ("sharp_in_object_like", "#define H #y\nH\n", "-Xa", " # y\n", "", 0),
    ("begin_with_paste", "#define K ## x\nK\n", "-Xa", " x\n",
     w(1, 'cannot begin macro replacement with "##"'), 0),
    ("end_with_paste", "#define L x ##\nL\n", "-Xa", " x\n",
     w(1, 'cannot end macro replacement with "#" or "##"'), 0),
    ("paste_after_sharp", "#define M(a) #a ## ## a\nM(1)\n", "-Xa", ' "1" ## 1 \n',
     w(1, 'bad use of "#" or "##" in macro #define'), 0),
    ("empty_define", "#define\n", "-Xa", "", e(1, "empty #define directive line"), 2),
    ("define_number", "#define 3\n", "-Xa", "", e(1, "#define requires macro name"), 2),
    ("incomplete_params", "#define F(a\nF(1)\n", "-Xa", "F(1)\n",
     e(1, "incomplete #define macro parameter list"), 2),
    ("two_names", "#define F(a b)\nF(1)\n", "-Xa", "F(1)\n", e(1, "syntax error in macro parameters"), 2),
    ("comma_first", "#define F(,a) a\n", "-Xa", "", e(1, "syntax error in macro parameters"), 2),
    ("close_after_comma", "#define F(a,) a\n", "-Xa", "", e(1, "syntax error in macro parameters"), 2),
    ("ellipsis", "#define V(a, ...) a\n", "-Xa", "",
     e(1, "invalid token in #define macro parameters: ..."), 2),
    ("empty_undef", "#undef\n", "-Xa", "", e(1, "empty #undef directive, identifier expected"), 2),
    ("undef_number", "#undef 3\n", "-Xa", "", e(1, "identifier expected after #undef"), 2),
    ("undef_extra", "#define X 1\n#undef X Y\nX\n", "-Xa", "X\n",
     w(2, "tokens ignored at end of directive line"), 0),
]


@pytest.mark.parametrize("source,mode,out,err,status",
                         [c[1:] for c in DEFINITIONS], ids=[c[0] for c in DEFINITIONS])
def test_definitions(pp, source, mode, out, err, status):
    assert pp(source, mode=mode) == (out, err, status)


USE = "X F i386 Y\n"

OPTIONS = [
    ("define_undef", ["-DX", "-UX"], "X F  1 Y\n", "", 0),
    ("undef_define", ["-UX", "-DX"], "X F  1 Y\n", "", 0),
    ("empty_value", ["-DX="], " F  1 Y\n", "", 0),
    ("no_value", ["-DX"], " 1 F  1 Y\n", "", 0),
    ("value", ["-DX=a b"], " a b F  1 Y\n", "", 0),
    ("value_blanks", ["-D", "X = 3 "], " 3 F  1 Y\n", "", 0),
    ("function_like", ["-D", "F(a)=a"], "X  1  1 Y\n",
     'command line: warning: -D option argument not followed by "="\n', 0),
    ("not_identifier", ["-D1"], "X F  1 Y\n", "command line: -D option argument not an identifier\n", 2),
    ("empty_define", ["-D", ""], "X F  1 Y\n",
     "command line: -D option argument not an identifier\n", 2),
    ("empty_undef", ["-U", ""], "X F  1 Y\n",
     "command line: -U option argument not an identifier\n", 2),
    ("undef_two", ["-DX", "-DY", "-U", "X Y"], "X F  1  1\n",
     'command line: warning: tokens ignored after "-U{identifier}"\n', 0),
    ("undef_not_identifier", ["-U3"], "X F  1 Y\n",
     "command line: -U option argument not an identifier\n", 2),
    ("undef_i386", ["-Ui386"], "X F i386 Y\n", "", 0),
    ("no_defaults", ["-A-"], "X F i386 Y\n", "", 0),
    ("redefined_by_option", ["-DX=1", "-DX=2"], " 2 F  1 Y\n",
     "command line: warning: macro redefined: X\n", 0),
]


@pytest.mark.parametrize("opts,out,err,status", [c[1:] for c in OPTIONS], ids=[c[0] for c in OPTIONS])
def test_options(pp, opts, out, err, status):
    assert pp(USE, *opts) == (out, err, status)


def test_dash_d_value_keeps_tokens_of_the_definition(pp):
    assert pp("#define X 1\nX\n", "-DX=1") == (" 1\n", "", 0)
    assert pp("#define X 1\nX\n", "-DX=2") == (" 1\n", w(1, "macro redefined: X"), 0)


SPECIALS = [
    ("stdc_xa", "-Xa", "__STDC__ __STDC_VERSION__ i386\n", " 0  199409L  1\n"),
    ("stdc_xc", "-Xc", "__STDC__ __STDC_VERSION__ i386\n", " 1  199409L i386\n"),
    ("stdc_xt", "-Xt", "__STDC__ i386\n", " 0  1\n"),
    ("stdc_xs", "-Xs", "__STDC__ i386\n", " 0  1\n"),
    ("line", "-Xa", "\n\n\n\n\n\nx __LINE__ y\n", "\n\n\n\n\n\nx  7 y\n"),
    ("line_in_call", "-Xa", "#define F(a) a\nF(\n__LINE__\n)\n__LINE__\n", " 2\n 5\n"),
    ("defined_is_not_a_macro", "-Xa", "defined\n", "defined\n"),
]


@pytest.mark.parametrize("mode,source,out", [c[1:] for c in SPECIALS], ids=[c[0] for c in SPECIALS])
def test_special_macros(pp, mode, source, out):
    assert pp(source, mode=mode) == (out, "", 0)


def test_file_name_with_quote(pp):
    assert pp("__FILE__\n", name='a"b.c') == (' "a\\"b.c"\n', "", 0)
    assert pp("__FILE__\n", name="a\\b.c") == (' "a\\\\b.c"\n', "", 0)


def test_date_and_time_follow_the_clock(pp):
    before = datetime.datetime.now()
    out, err, status = pp("__DATE__ __TIME__\n")
    after = datetime.datetime.now()
    assert (err, status) == ("", 0)
    m = re.fullmatch(r' ("[A-Z][a-z]{2} [ 1-3]\d \d{4}")  ("\d\d:\d\d:\d\d")\n', out)
    assert m, out
    date, clock = m.group(1), m.group(2)
    assert len(date) == 13 and len(clock) == 10
    stamp = datetime.datetime.strptime(date[1:-1].replace("  ", " ") + " " + clock[1:-1],
                                       "%b %d %Y %H:%M:%S")
    slack = datetime.timedelta(minutes=10)
    assert before - slack <= stamp <= after + slack


EXPANSION = [
    ("function_call", "-Xa", "#define F(a) a+1\nx=F(2);\n", "x= 2 + 1 ;\n", "", 0),
    ("object_in_line", "-Xa", "#define FOO 1\na FOO b\n", "a  1 b\n", "", 0),
    ("no_macros", "-Xa", "#define FOO 1\nint  a ,b;\n", "int  a ,b;\n", "", 0),
    ("rescan_with_source_paren", "-Xa", "#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)\n",
     " 2 * 9 * g\n", "", 0),
    ("self_reference", "-Xt", "#define x x\nx\n", " x\n", "", 0),
    ("self_reference_xa", "-Xa", "#define x x\nx\n", " x\n", "", 0),
    ("self_reference_xc", "-Xc", "#define x x\nx\n", " x\n", "", 0),
    ("mutual_xa", "-Xa", "#define a b\n#define b a\na\n", " a\n", "", 0),
    ("mutual_xc", "-Xc", "#define a b\n#define b a\na\n", " a\n", "", 0),
    ("mutual_xs", "-Xs", "#define a b\n#define b a\na\n", " a\n", "", 0),
    ("mutual_xt", "-Xt", "#define a b\n#define b a\na\n", "", e(3, "fatal: macro recursion"), 2),
    ("stringize", "-Xa", '#define str(s) #s\nstr( a  "b\\c")\n', ' "a \\"b\\\\c\\"" \n', "", 0),
    ("stringize_char", "-Xa", "#define str(s) #s\nstr('\"' '\\\\')\n", " \"'\\\"' '\\\\\\\\'\" \n", "", 0),
    ("stringize_wide", "-Xa", '#define str(s) #s\nstr(L"a\\n")\n', ' "L\\"a\\\\n\\"" \n', "", 0),
    ("paste_numbers", "-Xa", "#define cat(a,b) a ## b\ncat(1,2)\n", " 12 \n", "", 0),
    ("paste_plus", "-Xa", "#define cat(a,b) a ## b\ncat(+,+)\n", " ++\n", "", 0),
    ("paste_two_tokens", "-Xa", "#define cat(a,b) a ## b\ncat(.,x)\n", " . x \n", "", 0),
    ("paste_invalid", "-Xa", "#define cat(a,b) a ## b\ncat(1,x)\n", " 1x \n", e(2, "invalid token: 1x"), 2),
    ("paste_makes_macro", "-Xa", "#define cat(a,b) a ## b\n#define xy 42\ncat(x,y)\n", " 42 \n", "", 0),
    ("paste_not_expanded_first", "-Xa", "#define cat(a,b) a ## b\n#define A B\ncat(A,1)\n", " A1 \n", "", 0),
    ("paste_empty_right", "-Xa", "#define cat(a,b) a ## b\ncat(x,)\n", " x \n", "", 0),
    ("no_params_empty_call", "-Xa", "#define F() z\nF()\n", " z \n", "", 0),
    ("no_params_with_argument", "-Xa", "#define F() z\nF(1)\n", " z \n", w(2, "argument mismatch"), 0),
    ("too_many_arguments", "-Xa", "#define F(a) a\nF(1,2)\n", " 1 \n", w(2, "argument mismatch"), 0),
    ("too_few_arguments", "-Xa", "#define F(a,b) a b\nF(1)\n", " 1 \n",
     w(2, "argument mismatch") + w(2, "token-less macro argument"), 0),
    ("empty_argument", "-Xa", "#define F(a) [a]\nF()\n", " [ ]\n", "", 0),
    ("empty_argument_xc", "-Xc", "#define F(a) [a]\nF()\n", " [ ]\n", w(2, "token-less macro argument"), 0),
    ("empty_and_too_many_xc", "-Xc", "#define F(a) [a]\nF(,)\n", " [ ]\n",
     w(2, "argument mismatch") + w(2, "token-less macro argument"), 0),
    ("nested_parens", "-Xa", "#define F(a,b) [a|b]\nF((1,2),3)\n", " [ ( 1 , 2 ) | 3 ]\n", "", 0),
    ("argument_blanks", "-Xa", "#define S(a) #a\nS(  a /* c */ +\tb  )\n", ' "a + b" \n', "", 0),
    ("name_without_call", "-Xa", "#define F(a) a\nint F;\n", "int  F ;\n", "", 0),
    ("name_at_end_no_paren", "-Xa", "#define F(a) a\nx F\ny;\nz\n", "x  F\ny ;\nz\n", "", 0),
    ("name_at_end_paren_next", "-Xa", "#define F(a) <a>\nx F\n(1) y\nz\n", "x  < 1 > y\nz\n", "", 0),
    ("call_over_lines", "-Xa", "#define F(a,b) a+b\nx F(1,\n2\n) y\nz\n", "x  1 + 2 y\nz\n", "", 0),
    ("eof_in_call", "-Xa", "#define F(a) a\nF(1,\n2\n", " F ( 1 ,\n2\n",
     e(3, "EOF in argument list of macro: F"), 2),
    ("argument_not_called_past_its_end", "-Xa", "#define I(x) x\n#define G(a) a\nI(G)(1)\n",
     " 1\n", "", 0),
    ("translit_string_xt", "-Xt", '#define S(a) "a"\nS(x)\n', ' "x" \n', "", 0),
    ("translit_string_xa", "-Xa", '#define S(a) "a"\nS(x)\n', ' "a" \n', "", 0),
    ("translit_char_xt", "-Xt", "#define C(a) 'a'\nC(x)\n", " 'x' \n", "", 0),
    ("comment_pastes_xt", "-Xt", "#define P(a,b) a/**/b\n#define Q c/**/d\nP(x,y) Q\n", " xy   cd\n", "", 0),
    ("comment_blank_xa", "-Xa", "#define P(a,b) a/**/b\n#define Q c/**/d\nP(x,y) Q\n", " x y   c d\n", "", 0),
    ("object_like_nested", "-Xa", "#define A B C\n#define B 1\n#define C 2\nA\n", " 1 2\n", "", 0),
    ("hidden_inside_argument", "-Xa", "#define F(a) a\n#define X F(X)\nX\n", " X\n", "", 0),
    ("many_parameters", "-Xa",
     "#define M(" + ",".join(f"p{i}" for i in range(300)) + ") p299 p0 p256\n"
     "M(" + ",".join(str(i) for i in range(300)) + ")\n", " 299 0 256 \n", "", 0),
]


@pytest.mark.parametrize("mode,source,out,err,status", [c[1:] for c in EXPANSION],
                         ids=[c[0] for c in EXPANSION])
def test_expansion(pp, mode, source, out, err, status):
    assert pp(source, mode=mode) == (out, err, status)


# The last token of an expansion and the text after it (or the text before an empty expansion
# and the text after it) get one blank between them only where they would read as one token.
ADJACENT = [
    ("plus_after_call", "#define F(a) a+\nF(1)+x\n", [], " 1 + +x\n"),
    ("minus_after_object", "#define G -\nG-1\n", [], " - -1\n"),
    ("plus_from_argument", "#define H(x) x\nH(+)+\n", [], " + +\n"),
    ("minus_assign", "#define M -\nM=1\n", [], " - =1\n"),
    ("shifts", "#define L <\nL<x L<=y\n", [], " < <x  < <=y\n"),
    ("dot_digit", "#define D(x) x\nD(.)5\n", [], " . 5\n"),
    ("and_and", "#define A(x) x &\nA(1)&y\n", [], " 1 & &y\n"),
    ("arrow", "#define G -\nG>p\n", [], " - >p\n"),
    ("slash_star", "#define S /\nS*c\n", [], " / *c\n"),
    ("slash_slash", "#define S /\nS/d\n", [], " / /d\n"),
    ("slash_comment_kept", "#define D /\nD/**/x\n", ["-C"], " / /**/x\n"),
    ("digraph", "#define L <\nL:x\n", [], " < :x\n"),
    ("digraph_sharps", "#define S(x) x\nS(%:)%:\n", [], " %: %:\n"),
    ("sharps", "#define S(x) x\nS(#)#\n", [], " # #\n"),
    ("ellipsis", "#define D(x) x\nD(.)..\n", [], " . ..\n"),
    ("assignments", "#define P(x) x\nP(|)|=a P(&)&b P(>)>=c P(*)=d\n", [],
     " | |=a  & &b  > >=c  * =d\n"),
    ("empty_between_minus", "#define E\n-E-\n", [], "- -\n"),
    ("empty_between_dot_digit", "#define E()\n.E()1\n", [], ". 1\n"),
    ("empty_after_expansion", "#define H(x) x\n#define E()\nH(+)E()+\n", [], " + +\n"),
    ("no_join_no_blank", "#define G -\nG+1;G!x G(y)\n", [], " -+1; -!x  - ( y )\n"),
    ("dots_no_blank", "#define P(x) x\nP(.).\n", [], " ..\n"),
    ("pasted_then_plus", "#define cat(a,b) a ## b\ncat(+,+)+\n", [], " +++\n"),
    ("names_and_numbers", "#define F(a) a\nF(x)y F(2)3\n", [], " x y  2 3\n"),
]


@pytest.mark.parametrize("source,opts,out", [c[1:] for c in ADJACENT], ids=[c[0] for c in ADJACENT])
def test_adjacent_tokens_stay_apart(pp, source, opts, out):
    assert pp(source, *opts) == (out, "", 0)


TRANSITION = [
    ("string_xt", "-Xt", '#define S(a) "a"\n', w(1, "macro replacement within a string literal")),
    ("char_xt", "-Xt", "#define C(a) 'a'\n", w(1, "macro replacement within a character constant")),
    ("string_xa", "-Xa", '#define S(a) "a"\n', w(1, "no macro replacement within a string literal")),
    ("char_xa", "-Xa", "#define C(a) 'a'\n", w(1, "no macro replacement within a character constant")),
    ("string_no_param", "-Xt", '#define S(a) "b"\n', ""),
    ("comment_xt", "-Xt", "#define P a/**/b\n", w(1, 'comment is replaced by "##"')),
    ("comment_xa", "-Xa", "#define P a/**/b\n", w(1, "comment does not concatenate tokens")),
    ("comment_not_between", "-Xt", "#define P a/**/+\n", ""),
]


@pytest.mark.parametrize("mode,source,err", [c[1:] for c in TRANSITION], ids=[c[0] for c in TRANSITION])
def test_transition_warnings(pp, mode, source, err):
    assert pp(source, "-transition", mode=mode) == ("", err, 0)
    assert pp(source, mode=mode) == ("", "", 0)


def test_markers_after_call_over_lines(pp):
    src = "#define F(a,b) a+b\nx F(1,\n2\n) y\nz\n"
    assert pp(src, out="-E") == ('# 1 "f.c"\n# 2\nx  1 + 2 y\n# 5\nz\n', "", 0)


def test_directives_inside_arguments(pp):
    src = '#define F(a) [a]\nF(1\n#ident "v"\n#define Q 7\n+Q)\nQ\n'
    assert pp(src) == (" [ 1 + 7 ]\n 7\n", e(3, "directive not honored in macro argument list"), 2)


PRAGMAS = [
    ("weak", "#define f x\n#define g y\n#pragma weak f = g\n", "#pragma\tweak f = g\n"),
    ("pack", "#define N 4\n#pragma pack(N)\n", "#pragma\tpack(4)\n"),
]


@pytest.mark.parametrize("source,out", [c[1:] for c in PRAGMAS], ids=[c[0] for c in PRAGMAS])
def test_pragma_operands(pp, source, out):
    assert pp(source) == (out, "", 0)


DUMP_SOURCE = "#define B(x,y) x+y\n#define A 1\n#define C() z\n#define S(a) #a ## a\n#undef B\n#define B(x,y) x+y\n"


def test_dump_with_markers(pp):
    out, err, status = pp(DUMP_SOURCE, "-xD", "-DQ=1", out="-E")
    assert (err, status) == ("", 0)
    assert out == ('# 1 "f.c"\n# 2 "f.c"\n# define A 1\n# 6 "f.c"\n# define B(x,y) x+y\n'
                   '# 3 "f.c"\n# define C()z\n# 4 "f.c"\n# define S(a) #a##a\n')


def test_dump_without_markers(pp):
    out, err, status = pp(DUMP_SOURCE, "-xD", out="-P")
    assert (out, err, status) == ("# define A 1\n# define B(x,y) x+y\n# define C()z\n"
                                  "# define S(a) #a##a\n", "", 0)


def test_dump_orders_prefixes_first(pp):
    out, _, _ = pp("#define AB 2\n#define A 1\n#define B 3\n#define ABC 4\n", "-xD", out="-P")
    assert out == "# define A 1\n# define AB 2\n# define ABC 4\n# define B 3\n"


# --- token comparison with gcc ------------------------------------------------------------

CORPUS = {
    "basic": """#define N 10
#define SQ(x) ((x)*(x))
#define MAX(a,b) ((a)>(b)?(a):(b))
int a[N]; int b = SQ(N+1) + MAX(SQ(2), N);
""",
    "standard_example": """#define x 3
#define f(a) f(x * (a))
#undef x
#define x 2
#define g f
#define z z[0]
#define h g(~
#define m(a) a(w)
#define w 0,1
#define t(a) a
#define p() int
#define q(x) x
#define r(x,y) x ## y
#define str(x) # x
f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);
g(x+(3,4)-w) | h 5) & m
(f)^m(m);
p() i[q(0)] = { q(1), r(2,3) };
char c[6] = str(hello);
""",
    "stringize_example": """#define str(s) # s
#define xstr(s) str(s)
#define debug(s, t) printf("x" # s "= %d, x" # t "= %s", \\
 x ## s, x ## t)
#define INCFILE(n) vers ## n
#define glue(a, b) a ## b
#define xglue(a, b) glue(a, b)
#define HIGHLOW "hello"
#define LOW LOW ", world"
debug(1, 2);
fputs(str(strncmp("abc\\0d", "abc", '\\4')
 == 0) str(: @\\n), s);
xstr(INCFILE(2).h)
glue(HIGH, LOW);
xglue(HIGH, LOW)
""",
    "hiding": """#define f(a) a*g
#define g(a) f(a)
#define AA BB
#define BB AA
#define self self + 1
f(2)(9) AA BB self
#define ID(x) x
#define G(x) <x>
ID(G)(1) ID(ID)(2) ID(ID(ID(3)))
""",
    "lines": """#define F(a, b) a - b
F(1,
  2) F
(3, 4) F
;
int after;
""",
    "literals": """#define S(a) #a
#define T(a, b) S(a b)
S("a\\"b" '\\'' "\\\\") T(  x  ,  "y"  ) S(L'x') S(L"w\\"")
#define P(a, b) a ## b
P(x, 1) P(1, 2.5) P(<, <=) P(-, >) P(&, &) P(L, 'a') P(L, "s")
""",
    "specials": """__STDC__ __STDC_VERSION__
#define stdc __STDC__
stdc
""",
    "redefinition": """#define X 1
#undef X
#define X 2
#define Y(a) a
#define Y(a) a
X Y(3)
#define E
[E] [E E]
""",
    "adjacent": """#define F(a) a+
#define G -
#define H(x) x
#define E
#define N()
#define S /
F(1)+x G-1 H(+)+ G=1 G>p G-=2 H(<)<x H(<)<=y H(.)5 H(&)&z S*c
S/d H(<):w H(%:)%: H(#)# H(.).. H(|)|=v -E- .N()1 H(+)N()+ H(.). G+1;G!x
""",
}



@pytest.mark.skipif(not shutil.which("gcc"), reason="gcc not installed")
@pytest.mark.parametrize("name", sorted(CORPUS))
def test_same_tokens_as_gcc(pp, workdir, name):
    out, err, status = pp(CORPUS[name], mode="-Xc")
    assert (err, status) == ("", 0)
    ref = subprocess.run(["gcc", "-E", "-P", "-undef", "-nostdinc", "-std=iso9899:199409", "f.c"],
                         cwd=str(workdir), capture_output=True, text=True, check=True).stdout
    assert c_tokens(out) == c_tokens(ref)
