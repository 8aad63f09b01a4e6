"""cpass -Xa -P over the system's C headers: no error, and the same tokens as gcc -E."""
import shutil
import subprocess

import pytest

from cpass_util import c_tokens, CPASS, env_without_lang

HEADERS = ["stdio.h", "stdlib.h", "string.h", "ctype.h", "errno.h", "signal.h", "time.h",
           "setjmp.h", "stddef.h", "stdarg.h", "assert.h", "locale.h", "math.h", "sys/types.h",
           "unistd.h"]

# gcc as a 32-bit ANSI preprocessor with cpass's predefined names and without its own.
GCC = ["gcc", "-m32", "-E", "-P", "-undef", "-nostdinc", "-std=iso9899:199409", "-Di386=1",
       "-U__has_attribute", "-U__has_c_attribute", "-U__has_cpp_attribute", "-U__has_builtin",
       "-U__has_include", "-U__has_include_next"]



@pytest.fixture
def gcc_include():
    if not shutil.which("gcc"):
        pytest.skip("gcc not installed")
    return subprocess.run(["gcc", "-print-file-name=include"], capture_output=True, text=True,
                          check=True).stdout.strip()


def run_both(workdir, env, source, gcc_include, extra=()):
    (workdir / "f.c").write_text(source)
    mine = subprocess.run([str(CPASS), "-Xa", "-P", *extra, f"-I{gcc_include}", "f.c"],
                          cwd=str(workdir), env=env_without_lang(env), capture_output=True,
                          text=True, timeout=120)
    ref = subprocess.run(GCC + [f"-I{gcc_include}", "-I/usr/include", "f.c"], cwd=str(workdir),
                         capture_output=True, text=True, timeout=120)
    if ref.returncode != 0:
        pytest.skip("gcc -m32 cannot preprocess the headers: " + ref.stderr[:200])
    return mine, ref


def test_header_corpus(workdir, env, gcc_include):
    source = "".join(f"#include <{h}>\n" for h in HEADERS)
    mine, ref = run_both(workdir, env, source, gcc_include)
    assert mine.returncode == 0
    errors = [line for line in mine.stderr.splitlines() if ": warning: " not in line]
    assert errors == []
    assert c_tokens(mine.stdout) == c_tokens(ref.stdout)


def test_header_corpus_with_use_of_the_headers(workdir, env, gcc_include):
    source = "".join(f"#include <{h}>\n" for h in HEADERS) + """
#if defined(EOF) && EOF < 0 && defined SEEK_SET && SIGINT == 2
int ok = EXIT_SUCCESS + (int) offsetof(struct tm, tm_sec) + isdigit('1') + errno;
#endif
#undef NDEBUG
void f(int x) { assert(x > 0); }
"""
    mine, ref = run_both(workdir, env, source, gcc_include)
    assert mine.returncode == 0
    assert c_tokens(mine.stdout) == c_tokens(ref.stdout)
    assert "ok" in c_tokens(mine.stdout)
