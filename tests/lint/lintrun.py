"""Running the staged lintpass on lint files written by lnfix."""
import subprocess

import lnfix
from conftest import STAGE

LINTPASS = STAGE / "forgebay" / "bin" / "lintpass"


def write(directory, files):
    """Writes {name: text} (enhanced or old text forms, or bytes) into DIRECTORY; the paths."""
    paths = []
    for name, text in files.items():
        if isinstance(text, bytes):
            data = text
        elif text.lstrip().startswith("old"):
            data = lnfix.old(text)
        else:
            data = lnfix.enhanced(text)
        path = directory / name
        path.write_bytes(data)
        paths.append(str(path))
    return paths


# Options that leave only the messages of merging declarations.
MERGE_ONLY = ["-u", "-x", "-m", "-erroff=E_TYPEDEF_UNUSE,E_ENUM_UNUSE,E_INCL_NO_US,E_INCL_MNO_US,"
              "E_FUNC_RET_ALWAYS_IGNOR,E_FUNC_RET_MAYBE_IGNORED,E_FUNC_VAL_USED_NONE_RET"]


def lintpass(env, *args, cwd=None):
    e = {k: v for k, v in env.items() if k not in ("LANG", "NLSPATH")}
    return subprocess.run([str(LINTPASS), *args], env=e, cwd=cwd, capture_output=True,
                          text=True, timeout=30)


def messages(result):
    """The message lines of a -Npp run, without the source context."""
    return [line for line in result.stdout.splitlines()
            if line and not line.startswith("      |") and not line.startswith("   ...|")
            and not line.startswith("*******")]
