"""cpass -E/-P/-M/-H: #include and its search, line markers of included files, #line and
# <number>, dependency lines and the include listing."""
import os
import resource
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang


@pytest.fixture
def tree(env, workdir):
    """Writes {path: text} below the work directory and runs cpass there."""
    e = env_without_lang(env)

    def _run(files, *args, preexec_fn=None):
        for path, text in files.items():
            p = workdir / path
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        r = subprocess.run([str(CPASS), *args], cwd=str(workdir), env=e, capture_output=True,
                           text=True, timeout=60, preexec_fn=preexec_fn)
        return r.stdout, r.stderr, r.returncode

    return _run


def E(text, line=1, name="f.c"):
    return f'"{name}", line {line}: {text}\n'


def W(text, line=1, name="f.c"):
    return f'"{name}", line {line}: warning: {text}\n'


# Where an #include finds its file: the files written, the arguments after -Xa -P (the source
# last) and what -P prints. "{workdir}" in a text is the work directory.
@pytest.mark.parametrize("files, options, out", [
    pytest.param({"a/x.h": "in_a\n", "b/x.h": "in_b\n", "f.c": "#include <x.h>\n"},
                 ["-Ia", "-Ib", "f.c"], "in_a\n", id="first-directory-wins"),
    pytest.param({"a/y.h": "", "b/x.h": "in_b\n", "b/x.inc": "inc_b\n",
                  "f.c": "#include <x.h>\n#include <x.inc>\n"},
                 ["-Ia", "-Ib", "f.c"], "in_b\ninc_b\n", id="only-in-the-second-directory"),
    pytest.param({"a/sub/y.h": "a_sub\n", "b/sub/x.h": "b_sub\n",
                  "f.c": "#include <sub/x.h>\n#include <sub/y.h>\n"},
                 ["-Ia", "-Ib", "f.c"], "b_sub\na_sub\n", id="subdirectory-part"),
    pytest.param({"dir/x.h": "beside\n", "a/x.h": "in_a\n", "dir/src.c": '#include "x.h"\n'},
                 ["-Ia", "dir/src.c"], "beside\n", id="quoted-name-looks-beside-the-includer-first"),
    pytest.param({"a/x.h": "in_a\n", "dir/src.c": '#include "x.h"\n'},
                 ["-Ia", "dir/src.c"], "in_a\n", id="quoted-name-falls-back-to-the-directories"),
    pytest.param({"a/x.h": '#include "y.h"\n', "a/y.h": "a_y\n", "y.h": "top_y\n",
                  "f.c": "#include <x.h>\n"},
                 ["-Ia", "f.c"], "a_y\n", id="quoted-name-is-relative-to-the-including-header"),
    pytest.param({"std/x.h": "std_x\n", "a/x.h": "a_x\n", "f.c": "#include <x.h>\n#include <z.h>\n",
                  "std/z.h": "std_z\n"},
                 ["-Ia", "-Ystd", "f.c"], "a_x\nstd_z\n", id="standard-directory-is-last"),
    pytest.param({"abs.h": "abs\n", "f.c": '#include "{workdir}/abs.h"\n'},
                 ["f.c"], "abs\n", id="absolute-name"),
])
def test_include_search(tree, workdir, files, options, out):
    files = {path: text.replace("{workdir}", str(workdir)) for path, text in files.items()}
    assert tree(files, "-Xa", "-P", *options) == (out, "", 0)


def test_absolute_name_under_usr_include(tree):
    files = {"f.c": "#include </usr/include/nothere-x.h>\n"}
    assert tree(files, "-Xa", "-P", "f.c") == (
        "", W("#include of /usr/include/... may be non-portable")
        + E("cannot find include file: </usr/include/nothere-x.h>"), 2)


@pytest.mark.parametrize("line, err", [
    ("#include", "#include directive missing file name"),
    ('#include ""', "empty file name"),
    ("#include 5", "bad file specification"),
    ("#include x", "bad file specification"),
    ("#include <nothere.h>", "cannot find include file: <nothere.h>"),
    ('#include "nothere.h"', 'cannot find include file: "nothere.h"'),
    ('#include "sub"', 'cannot find include file: "sub"'),
])
def test_include_errors(tree, line, err):
    files = {"f.c": line + "\nz\n", "sub/.keep": ""}
    assert tree(files, "-Xa", "-P", "f.c") == ("z\n", E(err), 2)


@pytest.mark.parametrize("source, out, err", [
    ("#define H <x.h>\n#include H\n", "x\n", ""),
    ('#define H "x.h"\n#include H\n', "x\n", ""),
    ("#define H < std io.h >\n#include H\n", "spaced\n", ""),
    ("#define D(n) <n.h>\n#include D(x)\n", "x\n", ""),
    ("#define N\n#include N\n", "", E("no file name after expansion", 2)),
    ("#define H <>\n#include H\n", "", E("empty header name", 2)),
    ("#define H <x.h\n#include H\n", "", E('no closing ">" in "#include <..."', 2)),
    ("#define H <x.h> junk\n#include H\n", "x\n", W("tokens ignored at end of directive line", 2)),
])
def test_include_through_macros(tree, source, out, err):
    files = {"i/x.h": "x\n", " std io.h ": "spaced\n", "f.c": source}
    assert tree(files, "-Xa", "-P", "-I.", "-Ii", "f.c") == (out, err, 2 if "line 2: w" not in err and err else 0)


def test_extra_tokens_after_the_name(tree):
    files = {"x.h": "x\n", "f.c": '#include "x.h" junk\n'}
    assert tree(files, "-Xa", "-P", "f.c") == ("x\n", W("tokens ignored at end of directive line"), 0)


def test_too_many_open_files(tree):
    files = {"f.c": '#include "f.c"\n'}

    def low_limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (16, 16))

    out, err, status = tree(files, "-Xa", "-P", "f.c", preexec_fn=low_limit)
    assert status == 2
    assert err.splitlines() == [
        err.splitlines()[0].split(": ")[0] + ': cannot open include file (too many open files): "f.c"']


def test_markers_of_an_included_file(tree):
    files = {"inc.h": "i1\ni2\n", "f.c": 'a\n#include "inc.h"\nb\n'}
    assert tree(files, "-Xa", "-E", "f.c") == (
        '# 1 "f.c"\na\n# 1 "./inc.h"\ni1\ni2\n# 3 "f.c"\nb\n', "", 0)


def test_messages_name_the_included_file(tree):
    files = {"inc.h": "\n#foo\n", "f.c": '#include "inc.h"\n#foo\n'}
    assert tree(files, "-Xa", "-P", "f.c") == (
        "\n", E("invalid directive", 2, "./inc.h") + E("invalid directive", 2), 2)


def test_line_directive(tree):
    files = {"f.c": 'a\n#line 10 "a.c"\nb\n#foo\n#line 20 "b.c"\nc\n#line 30\nd\n'}
    assert tree(files, "-Xa", "-E", "f.c") == (
        '# 1 "f.c"\na\n#file\t"a.c"\n# 10 "a.c"\nb\n# 20 "b.c"\nc\n# 30 "b.c"\nd\n',
        E("invalid directive", 11, "a.c"), 2)


def test_number_directive(tree):
    files = {"f.c": '# 7 "g.c"\nb\n# 9\nc\n'}
    assert tree(files, "-Xa", "-E", "f.c") == ('# 1 "f.c"\n# 7 "g.c"\nb\n# 9 "g.c"\nc\n', "", 0)


def test_line_directive_without_markers(tree):
    files = {"f.c": '#line 10 "a.c"\nb\n__LINE__\n'}
    out, err, status = tree(files, "-Xa", "-P", "f.c")
    assert out.startswith('#file\t"a.c"\nb\n') and (err, status) == ("", 0)


@pytest.mark.parametrize("line, opts, err", [
    ("#line 0", [], E("0 is invalid in #line directive")),
    ("# 0", [], E("0 is invalid in # <number> directive")),
    ("#line x", [], E('digit sequence expected after "#line"')),
    ("#line 0x1", [], E('digit sequence expected after "#line"')),
    ("# 0x1", [], E('identifier or digit sequence expected after "#"')),
    ("#line", [], E("no tokens in #line directive")),
    ("#line 5 x", [], W("string literal expected after #line <number>")
     + W("tokens ignored at end of directive line")),
    ("# 5 x", [], W("string literal expected after # <number>")
     + W("tokens ignored at end of directive line")),
    ('#line 5 "x.c" y', [], W("tokens ignored at end of directive line")),
    ("#line 40000", [], W("40000 is invalid in #line directive")),
    ("#line 40000", ["-Xc"], E("40000 is invalid in #line directive")),
    ("#line 32767", [], ""),
    ("# 40000", [], ""),
])
def test_line_errors(tree, line, opts, err):
    out, got, status = tree({"f.c": line + "\n"}, *(opts or ["-Xa"]), "-P", "f.c")
    assert got == err
    assert status == (2 if err and ": warning: " not in err else 0)


def test_line_through_macros(tree):
    files = {"f.c": '#define L 10\n#define F "z.c"\n#line L F\n__LINE__ __FILE__\n#define N\n#line N\n'}
    assert tree(files, "-Xa", "-P", "f.c") == (
        '#file\t"z.c"\n 10  "z.c"\n', E("no tokens after expansion", 12, "z.c"), 2)


def test_line_warns_once_when_browser_data_are_collected(tree):
    files = {"f.c": "#line 5\n#line 9\n"}
    assert tree(files, "-Xa", "-sb", "-P", "f.c") == (
        "", W("#line seen in source file. OrrelXrefBrowser data is likely to be incorrect."), 0)
    assert tree(files, "-Xa", "-P", "f.c") == ("", "", 0)


def test_line_without_effect_keeps_numbering(tree):
    files = {"f.c": "#line 40000\n#foo\n"}
    assert tree(files, "-Xc", "-P", "f.c") == (
        "", E("40000 is invalid in #line directive") + E("invalid directive", 2), 2)


def test_line_warning_changes_numbering(tree):
    files = {"f.c": "#line 40000\n#foo\n"}
    assert tree(files, "-Xa", "-P", "f.c") == (
        "", W("40000 is invalid in #line directive") + E("invalid directive", 40000), 2)


def test_number_directive_under_xc(tree):
    files = {"f.c": '# 5 "x.c"\n#include <h.h>\n', "std/h.h": '# 9 "y.c"\n'}
    out, err, status = tree(files, "-Xc", "-P", "-Ystd", "f.c")
    assert (err, status) == (W("interpreted as a #line directive")
                             + W("directive is an upward-compatible ANSI C extension"), 0)


def test_dependency_lines(tree):
    files = {"x.h": "#include <stdio.h>\n", "f.c": '#include "x.h"\n#warn\n'}
    out, err, status = tree(files, "-Xa", "-M0", "f.c")
    lines = out.splitlines()
    assert lines[:3] == ["f.o: f.c", "f.o: x.h", "f.o: /usr/include/stdio.h"]
    assert all(line.startswith("f.o: ") for line in lines)
    assert status == 2  # #warn is an invalid directive: still an error
    out1, err1, status1 = tree(files, "-Xa", "-M1", "f.c")
    assert out1.splitlines() == ["f.o: f.c", "f.o: x.h"]


def test_dependency_target_from_the_last_component(tree):
    files = {"d/g.x.c": ""}
    assert tree(files, "-Xa", "-M0", "d/g.x.c") == ("g.x.o: d/g.x.c\n", "", 0)


def test_dependency_lines_suppress_warnings(tree):
    files = {"f.c": "#if\n#endif\n#line 40000\n"}
    assert tree(files, "-Xa", "-M0", "f.c") == ("f.o: f.c\n", "", 0)


def test_dependency_lines_need_an_input(tree):
    out, err, status = tree({}, "-Xa", "-M0")
    assert (out, status) == ("", 2)
    assert "preprocessor: no input file specified with -M flag" in err


def test_dependency_target_needs_a_dot(tree):
    files = {"noext": "a\n"}
    out, err, status = tree(files, "-Xa", "-M0", "noext")
    assert (out, status) == ("", 2)
    assert err.endswith("invalid target filename\n")


def test_include_listing(tree):
    files = {"a.h": '#include "b.h"\n', "b.h": "#include <c.h>\n", "i/c.h": "",
             "f.c": '#include "a.h"\n#include "b.h"\n'}
    out, err, status = tree(files, "-Xa", "-P", "-H", "-Ii", "f.c")
    assert (err, status) == ("./a.h\n\t./b.h\n\t\ti/c.h\n./b.h\n\ti/c.h\n", 0)
