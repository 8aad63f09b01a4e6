"""A private copy of the staged layout for the GUI library's driver: the driver in
<root>/forgebay/bin (so its run directory is there), the staged catalogues, a copy of the
graphics directory that tests may add images to, and <root>/bin for stand-in programs."""
import os
import pathlib
import shutil
import subprocess

from conftest import BUILD, STAGE
from xharness import WAIT

DRIVER = BUILD / "tests" / "drivers" / "mgui_driver"


class Layout:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.bin = self.root / "forgebay" / "bin"
        self.bin.mkdir(parents=True)
        shutil.copy(DRIVER, self.bin / "mgui_driver")
        locale = self.root / "forgebay" / "lib" / "locale" / "C"
        locale.mkdir(parents=True)
        (locale / "LC_MESSAGES").symlink_to(STAGE / "forgebay" / "lib" / "locale" / "C" / "LC_MESSAGES")
        self.graphics = locale / "graphics"
        shutil.copytree(STAGE / "forgebay" / "lib" / "locale" / "C" / "graphics", self.graphics)
        self.tools = self.root / "bin"
        self.tools.mkdir()

    @property
    def driver(self):
        return self.bin / "mgui_driver"

    def stub(self, name, script, mode=0o755):
        path = self.tools / name
        path.write_text("#!/bin/sh\n" + script)
        path.chmod(mode)
        return path


def children(pid):
    """(pid, state) of every process whose parent is PID."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            text = pathlib.Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        fields = text.rsplit(")", 1)[1].split()
        if int(fields[1]) == pid:
            found.append((int(entry), fields[0]))
    return found


def xprop(env, window, *props):
    return subprocess.run(["xprop", "-id", str(window), *props], env=env, capture_output=True, text=True,
                          check=True, timeout=WAIT).stdout
