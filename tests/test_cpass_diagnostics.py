"""cpass diagnostics: HTML form with editor and help links, and the catalogue that translates
the messages (found from the run directory or through NLSPATH)."""
import subprocess

import pytest

from cpass_util import CPASS, catalogue, env_without_lang, layout

HELP_VOLUME = "KTRX_QDEV_ZC_cpass.error_help.sdl"


def html(link, text):
    return f"<HTML>\n<PRE>\n{link}{text}</PRE>\n</HTML>\n"


def cannot_open(file, path):
    msg = f"internal compiler error: cannot open {path}"
    return html(f'<A HREF="editor:{file}:0:0:error:{msg}">"{file}", </A>: ', msg + "\n")


@pytest.fixture
def cc(env, workdir):
    (workdir / "t.c").write_text("int x;\n")
    e = env_without_lang(env)

    def _cc(*args, prog=CPASS, env_extra=None):
        ee = dict(e)
        ee.update(env_extra or {})
        return subprocess.run([str(prog), *map(str, args)], cwd=str(workdir), env=ee,
                              capture_output=True, text=True, timeout=60)

    return _cc


def test_html_fatal_error(cc):
    r = cc("-el3", "-r", "/nonexistent/x", "t.c")
    assert (r.stderr, r.returncode) == (cannot_open("t.c", "/nonexistent/x"), 10)


def test_html_after_earlier_error_reports_23(cc):
    r = cc("-el3", "-Qz", "-r", "/nonexistent/x", "t.c")
    assert r.returncode == 10
    assert r.stderr == "bad -Q\n" + html(
        '<A HREF="editor:t.c:0:0:error:cannot recover from previous errors">"t.c", </A>: ',
        "cannot recover from previous errors\n")


def test_html_help_link_when_help_volume_exists(cc, tmp_path):
    prog = layout(tmp_path / "inst")
    sdl = tmp_path / "inst" / "lib" / "locale" / "C" / "LC_MESSAGES" / HELP_VOLUME
    sdl.parent.mkdir(parents=True)
    sdl.write_text("")
    text = "cannot recover from previous errors"
    helpdir = f"{prog.parent}/../lib/locale/C/LC_MESSAGES/{HELP_VOLUME}"
    r = cc("-el3", "-Qz", "-r", "/nonexistent/x", "t.c", prog=prog)
    assert r.returncode == 10
    assert r.stderr == "bad -Q\n" + html(
        f'<A HREF="editor:t.c:0:0:error:{text}">"t.c", </A>: '
        f'<A HREF="help:{helpdir}:E-CANNOT-RECOVER:{text}\n"><IMG SRC="KTRX-internal-info-sign" ALT="???"></A> ',
        text + "\n")
    # Message 46 has no help tag: no help link even with the volume there.
    r = cc("-el3", "-r", "/nonexistent/x", "t.c", prog=prog)
    assert r.stderr == cannot_open("t.c", "/nonexistent/x")


def test_html_escapes_file_names(cc, workdir):
    (workdir / 'a&b".c').write_text("int x;\n")
    r = cc("-el3", "-r", "/x<y>/z", 'a&b".c')
    assert (r.stderr, r.returncode) == (cannot_open("a&amp;b&quot;.c", "/x&lt;y&gt;/z"), 10)


def test_plain_mode_levels(cc):
    for level in ("-el0", "-el1"):
        r = cc(level, "-r", "/nonexistent/x", "t.c")
        assert r.stderr == '"t.c", internal compiler error: cannot open /nonexistent/x\n'
    r = cc("-el2", "-O9", "-r", "/nonexistent/x", "t.c")
    assert (r.stderr, r.returncode) == ("warning: unrecognized -O option value, optimization level 2 assumed\n", 10)


@pytest.mark.parametrize("bindir", ["bin", "sub/bin", "10%N/bin"])
def test_catalogue_beside_the_run_directory(cc, tmp_path, bindir):
    # bin/../lib/locale and sub/bin/../../lib/locale are the same place.
    prog = layout(tmp_path / "inst", bindir)
    catalogue(tmp_path / "inst" / "lib/locale/C/LC_MESSAGES", {35: "Stufe 2 angenommen", 14: "Warnung"})
    r = cc("-O9", "t.c", prog=prog)
    assert (r.stderr, r.returncode) == ("Warnung: Stufe 2 angenommen\n", 0)


@pytest.mark.parametrize("lang", ["C", "C.UTF-8"])
def test_catalogue_of_the_c_locale_serves_any_locale_name(cc, tmp_path, lang):
    prog = layout(tmp_path / "inst")
    catalogue(tmp_path / "inst" / "lib/locale/C/LC_MESSAGES", {35: "Stufe 2 angenommen"})
    r = cc("-O9", "t.c", prog=prog, env_extra={"LANG": lang, "LC_ALL": ""})
    assert (r.stderr, r.returncode) == ("warning: Stufe 2 angenommen\n", 0)


def test_user_nlspath_comes_first(cc, tmp_path):
    prog = layout(tmp_path / "inst")
    catalogue(tmp_path / "inst" / "lib/locale/C/LC_MESSAGES", {35: "from the run directory"})
    mine = catalogue(tmp_path / "mine", {35: "from NLSPATH"})
    r = cc("-O9", "t.c", prog=prog, env_extra={"NLSPATH": f"{mine.parent}/%N.cat"})
    assert r.stderr == "warning: from NLSPATH\n"
    # A user path without the catalogue leaves the run directory's.
    r = cc("-O9", "t.c", prog=prog, env_extra={"NLSPATH": f"{tmp_path}/none/%N.cat"})
    assert r.stderr == "warning: from the run directory\n"


def test_no_catalogue_gives_defaults(cc, tmp_path):
    prog = layout(tmp_path / "inst")
    r = cc("-O9", "-Xq", "t.c", prog=prog)
    assert r.stderr == ("warning: unrecognized -O option value, optimization level 2 assumed\n"
                        "unknown language version 'q'\n"
                        "command line: fatal: -X flag must have a single argument\n")


def test_staged_catalogue_matches_defaults(cc, stage):
    r = cc("-errtags", "-O9", "-erroff=NOPE", "-Xsa", "t.c", prog=stage / "forgebay/bin/cpass")
    assert r.stderr == ("warning: unrecognized -O option value, optimization level 2 assumed (E_BAD_O_OPT)\n"
                        "warning: bad message tag: NOPE (E_BAD_MESSAGE_TAG)\n"
                        'language version "sa"?\n'
                        "command line: fatal: -X flag must have a single argument\n")
