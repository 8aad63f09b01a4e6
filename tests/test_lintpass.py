"""lintpass driver: options and their messages, input files, exit statuses and signals."""
import functools
import os
import resource
import signal
import subprocess
import time

import pytest

from conftest import STAGE
from lint import lnfix

LINTPASS = STAGE / "forgebay" / "bin" / "lintpass"
MISSING = "/n/x.ln"
EMPTY_ENHANCED = lnfix.enhanced("enhanced\nfile a.c\n")
EMPTY_OLD = lnfix.old("old\nmodule 1\n")
CANNOT_OPEN = f"error: cannot open '{MISSING}'\n"


def lint_env(env):
    e = dict(env)
    e.pop("LANG", None)
    e.pop("NLSPATH", None)
    return e


def lint(env, *args, cwd=None):
    return subprocess.run([str(LINTPASS), *args], env=lint_env(env), cwd=cwd,
                          capture_output=True, text=True, timeout=30)


@pytest.mark.parametrize("opts", [[], ["-V"], ["-Xq", "-Nq"], ["-o", "lib.ln", "-NL", MISSING]])
def test_nothing_to_read_prints_nothing(env, opts):
    r = lint(env, *opts)
    assert r.returncode == 0
    assert r.stdout == ""
    assert r.stderr == ("lintpass: Forgebay Compilers 5.0 98/12/15\n" if "-V" in opts else "")


@pytest.mark.parametrize("opts, lines", [
    (["-Xq"], "error: unknown language version 'q'\n"),
    (["-Xab"], 'error: language version "a"?\n'),
    (["-Xqz"], "error: unknown language version 'q'\nerror: language version \"q\"?\n"),
    (["-Nq"], "error: bad flag: -Nq\n"),
    (["-Nzq"], "error: bad flag: -Nzq\n"),
    (["-erroff=E_FOO"], "warning: bad message tag: E_FOO\n"),
    (["-erroffE_FOO"], "error: bad -e option\nerror: bad -e option\n"),
    (["-Nplx", "-Nv5", "-Nv0", "-Nzsc", "-NarchX", "-3", "arg", "-Xc", "-erroff=%none"], ""),
])
def test_option_messages_come_before_the_open_error(env, opts, lines):
    r = lint(env, *opts, MISSING)
    assert (r.stdout, r.returncode) == (lines + CANNOT_OPEN, 8)


def test_options_and_files_alternate(env, tmp_path):
    good = tmp_path / "a.ln"
    good.write_bytes(EMPTY_ENHANCED)
    r = lint(env, str(good), "-Xq", MISSING)
    assert (r.stdout, r.returncode) == ("error: unknown language version 'q'\n" + CANNOT_OPEN, 8)


@functools.lru_cache(maxsize=None)
def sanitized():
    """Whether the staged lintpass is a sanitizer build, whose shadow memory a bound would refuse."""
    return b"__asan_init" in LINTPASS.read_bytes()


def bounded_memory():
    """An address space of 1 GiB: a run that grows without end fails at once, not the machine."""
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


DOUBLE_DASH = [
    (["--", MISSING], CANNOT_OPEN),
    (["--"], ""),
    (["a.ln", "--"], ""),
    (["a.ln", "--", MISSING, "a.ln"], CANNOT_OPEN),
    (["-Xq", "--", "-Xq"], "error: unknown language version 'q'\nerror: cannot open '-Xq'\n"),
    (["--", "--"], "error: cannot open '--'\n"),
    (["-o", "--", "a.ln", "--", MISSING], CANNOT_OPEN),
]


@pytest.mark.parametrize("words, lines", DOUBLE_DASH, ids=[" ".join(w) for w, _ in DOUBLE_DASH])
def test_double_dash_ends_the_options(env, tmp_path, words, lines):
    """Every word after "--" names a file, read once; the run ends within the usual bound."""
    (tmp_path / "a.ln").write_bytes(EMPTY_ENHANCED)
    r = subprocess.run([str(LINTPASS), *words], env=lint_env(env), cwd=tmp_path, capture_output=True,
                       text=True, timeout=30, preexec_fn=None if sanitized() else bounded_memory)
    assert (r.stdout, r.stderr, r.returncode) == (lines, "", 8 if lines else 0)


def test_readable_files_give_status_0(env, tmp_path):
    files = []
    for name, data in [("a.ln", EMPTY_ENHANCED), ("b.ln", EMPTY_OLD)]:
        (tmp_path / name).write_bytes(data)
        files.append(str(tmp_path / name))
    r = lint(env, *files)
    assert (r.stdout, r.stderr, r.returncode) == ("", "", 0)


def test_directory_is_a_read_error(env, tmp_path):
    r = lint(env, str(tmp_path))
    assert (r.stdout, r.returncode) == (f"error: read error from '{tmp_path}'\n", 8)


def test_object_names_are_only_reported(env, tmp_path):
    r = lint(env, "/n/x.o", "/n/y.a")
    assert (r.stdout, r.returncode) == ("error: cannot open '/n/x.o'\nerror: cannot open '/n/y.a'\n", 0)


def test_warnings_as_errors_and_tags(env):
    r = lint(env, "-Nu", "-errtags", "-erroff=E_FOO", MISSING)
    assert r.stdout == "error: bad message tag: E_FOO (E_BAD_MESSAGE_TAG)\n" \
                       "error: cannot open '/n/x.ln' (E_OPEN_F)\n"


@pytest.mark.parametrize("opts", [["-s", "-Xq"], ["-Xq", "-s"]])
def test_short_form_prints_when_posted(env, opts):
    r = lint(env, *opts, MISSING)
    assert (r.stdout, r.stderr, r.returncode) == \
        ("", "error: unknown language version 'q'\n" + CANNOT_OPEN, 8)


def test_source_order_lines_hold_tag_and_text(env):
    r = lint(env, "-Npp", "-errtags", "-Xq", MISSING)
    assert (r.stdout, r.returncode) == \
        ("E_BAD_LANG_VERSION, unknown language version 'q'\nE_OPEN_F, cannot open '/n/x.ln'\n", 8)


def test_erroff_silences_a_message(env):
    r = lint(env, "-erroff=E_BAD_FLAG", "-Nq", MISSING)
    assert (r.stdout, r.returncode) == (CANNOT_OPEN, 8)


# Signals arrive while lintpass blocks opening a FIFO that nobody writes.

def blocked_in_open(pid):
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()[0] in ("2", "257")  # open, openat
    except (OSError, IndexError):
        return False


def start_on_fifo(env, tmp_path, *opts, preexec_fn=None):
    fifo = tmp_path / "in.ln"
    os.mkfifo(fifo)
    p = subprocess.Popen([str(LINTPASS), *opts, str(fifo)], env=lint_env(env), text=True,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec_fn)
    end = time.monotonic() + 20
    while not blocked_in_open(p.pid):
        if p.poll() is not None or time.monotonic() > end:
            p.kill()
            pytest.fail("lintpass did not block on its FIFO")
        time.sleep(0.01)
    return p, fifo


@pytest.mark.parametrize("sig, lines", [
    (signal.SIGINT, ""),
    (signal.SIGSEGV, "error: Internal Error (Segmentation Fault) -- Please report this bug\n"),
    (signal.SIGBUS, "error: Internal Error (Bus Error) -- Please report this bug\n"),
    (signal.SIGILL, "error: Internal Error (Illegal Instruction) -- Please report this bug\n"),
    (signal.SIGFPE, "error: Internal Error (Arithmetic Exception) -- Please report this bug\n"),
])
def test_signal_prints_the_report_and_ends_with_3(env, tmp_path, sig, lines):
    p, _ = start_on_fifo(env, tmp_path, "-Xq")
    p.send_signal(sig)
    out, err = p.communicate(timeout=20)
    # Messages without a position keep their posting order.
    assert (out, p.returncode) == ("error: unknown language version 'q'\n" + lines, 3)


def test_ignored_interrupt_stays_ignored(env, tmp_path):
    p, fifo = start_on_fifo(env, tmp_path,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
    p.send_signal(signal.SIGINT)
    time.sleep(0.2)
    assert p.poll() is None
    with open(fifo, "wb") as f:
        f.write(EMPTY_OLD)
    out, err = p.communicate(timeout=20)
    assert (out, err, p.returncode) == ("", "", 0)


def test_running_out_of_memory_is_a_fatal_error(env, tmp_path):
    lots = "".join(f"sym s{i} class=20 type=int flags=0x8100 at=0:{i % 60000 + 1}:1:1\n" for i in range(200000))
    path = tmp_path / "big.ln"
    path.write_bytes(lnfix.enhanced("enhanced\nfile a.c\n" + lots))

    def small_memory():
        resource.setrlimit(resource.RLIMIT_AS, (32 << 20, 32 << 20))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    r = subprocess.run([str(LINTPASS), "-u", "-x", "-m", str(path)], env=lint_env(env), capture_output=True,
                       text=True, timeout=60, preexec_fn=small_memory)
    assert r.returncode == 10
    assert "Out of memory" in r.stdout + r.stderr
