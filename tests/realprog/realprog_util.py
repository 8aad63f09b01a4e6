"""What the real-program scripts share: the staged programs they build with, the cache of
fetched sources and its checks."""
import hashlib
import os
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
STAGE = pathlib.Path(os.environ.get("FORGEBAY_STAGE", HERE.parent.parent / "build" / "stage"))
BUILD = pathlib.Path(os.environ.get("FORGEBAY_BUILD", STAGE.parent))
CPASS = STAGE / "bin" / "cpass"
ASMX = STAGE / "bin" / "asmx"
RUNTIME = STAGE / "lib" / "libi386rt.a"
AS32 = '#!/bin/sh\nexec as --32 "$@"\n'


class Failure(Exception):
    pass


def default_cache():
    return pathlib.Path(os.environ.get("FORGEBAY_REALPROG_CACHE", BUILD / "realprog"))


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()
