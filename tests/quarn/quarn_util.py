"""Helpers of quarn's black-box tests: cpass runs with -y arguments and test assemblers."""
import os
import re
import subprocess

from conftest import STAGE
from cpass_util import CPASS

AS32 = '#!/bin/sh\nexec as --32 "$@"\n'
# Records its arguments in as.args, one a line, and assembles nothing.
RECORDING = '#!/bin/sh\nfor a in "$@"; do echo "$a"; done > as.args\n'


def assembler(directory, script=AS32, name="as32"):
    path = directory / name
    path.write_text(script)
    path.chmod(0o755)
    return path


def quarn(tmp_path, source, *yargs, args=("-Xa",), env_extra=None, name="t.c"):
    """cpass ARGS -y Y1 -y Y2 ... NAME on SOURCE, run in TMP_PATH."""
    (tmp_path / name).write_text(source)
    env = dict(os.environ, LC_ALL="C")
    env.pop("TMPDIR", None)
    env.update(env_extra or {})
    command = [str(CPASS), *args]
    for y in yargs:
        command += ["-y", y]
    return subprocess.run([*command, name], cwd=tmp_path, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def has_routine_text(assembly, routine):
    """Whether the assembly text holds code for ROUTINE (a label with an instruction after it)."""
    return re.search(rf"(?m)^{re.escape(routine)}:\n\t(?!\.)\S", assembly) is not None


def i386rt_archive():
    """The run-time archive (64-bit arithmetic, x87 conversions) that cpass's programs link."""
    return STAGE / "lib" / "libi386rt.a"
