"""What every staged command-line program does with an option it does not take: its message and
a status that is not success (or, where the program is meant to go on, its warning)."""
import re

import pytest

from conftest import STAGE

USAGE_FERRYIN = r"^Usage: ferryin \[-w child_ws\]"
# program and arguments -> (exit status, a pattern its standard error must match)
CASES = {
    "ferryin": (["ferryin", "-Z"], 1, USAGE_FERRYIN),
    "ferryin without an option's value": (["ferryin", "-w"], 1, USAGE_FERRYIN),
    "ferryout": (["ferryout", "-Z"], 1, r"^Usage: ferryout "),
    "ws_rewind": (["ws_rewind", "-Z"], 1, r"^Usage: ws_rewind "),
    "resolve": (["resolve", "-Z"], 1, r"^Usage:  resolve \[-f\] \[-n\] \[-w ws\]"),
    "rcsfold": (["rcsfold", "-Z"], 1, r"^usage: rcsfold -p parentdir"),
    "sfilemeld": (["sfilemeld", "-Z"], 100, r"^Usage: sfilemeld "),
    "keystow unknown subcommand": (["keystow", "bogus"], 1, r"^keystow ferryin "),
    "keystow passes the option on": (["keystow", "ferryin", "-Z"], 1, USAGE_FERRYIN),
    "workspace unknown subcommand": (["workspace", "bogus"], 1, r"^workspace access "),
    "workspace create": (["workspace", "create", "-Z", "x"], 1, r"^workspace create wsname"),
    "workspace list": (["workspace", "list", "-Z"], 1, r"^workspace list \[-r\]"),
    "workspace name": (["workspace", "name", "-Z"], 1, r"^workspace name  \n"),
    "workspace filemv": (["workspace", "filemv", "-Z", "a", "b"], 1, r"^Usage: workspace f1 f2"),
    "snapmk unknown subcommand": (["snapmk", "bogus"], 1, r"^snapmk create "),
    "snapmk extract": (["snapmk", "extract", "-Z"], 1, r"^snapmk extract \[-w workspace\]"),
    "def.dir.flp": (["def.dir.flp", "-Z"], 1, r"^usage: def\.dir\.flp \[-V\]"),
    "asmx without an input": (["asmx", "-Z"], 1, r"Illegal flag \(Z\) - ignored\nUsage: "),
    "lintpass": (["lintpass", "-Z"], 1, r"lintpass: invalid option -- 'Z'"),
    "lintpass without an option's value": (["lintpass", "-o"], 1,
                                            r"lintpass: option requires an argument -- 'o'"),
    "lnpref": (["lnpref", "-Z"], 1, r"invalid option -- 'Z'\nusage: lnpref \[-i_\] \[-ix\] \[-V\]"),
    "lnpref with a file argument": (["lnpref", "a.ln"], 1, r"^usage: lnpref "),
    "tvctl": (["tvctl", "-Z"], 2, r"^usage: tvctl "),
    "tvbroker": (["tvbroker", "-Z"], 2, r"^usage: tvbroker "),
}


def program(name):
    staged = STAGE / "bin" / name
    return staged if staged.exists() else STAGE / "forgebay" / "bin" / name


@pytest.mark.parametrize("args, status, message", CASES.values(), ids=CASES.keys())
def test_bad_option(run, args, status, message):
    r = run([program(args[0]), *args[1:]], input="")
    assert r.returncode == status, r.stderr
    assert re.search(message, r.stderr), r.stderr


def test_asmx_goes_on_after_an_unknown_letter(run, workdir):
    (workdir / "a.s").write_text("\tnop\n")
    r = run([program("asmx"), "-Z", "a.s"])
    assert (r.returncode, (workdir / "a.o").exists()) == (0, True)
    assert "Warning: Illegal flag (Z) - ignored" in r.stderr


def test_lintpass_reads_its_files_after_a_refused_option(run, workdir):
    # The file is still read (and found missing: status 8, which outranks the option's 1).
    r = run([program("lintpass"), "-Z", workdir / "missing.ln"])
    assert r.returncode == 8, r.stderr
