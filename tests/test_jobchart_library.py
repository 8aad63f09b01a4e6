"""The staged plug-in file as a loader sees it: its soname, its dependencies, the twelve names
it exports with C linkage and where its undefined symbols come from."""
import re
import subprocess

from conftest import BUILD, STAGE

PLUGIN = STAGE / "lib" / "libJobloom.so.1"
HOST = BUILD / "tests" / "drivers" / "jobchart_host"
ENTRY_POINTS = {"chartConstructor", "chartDestructor", "scrollToTime", "setViewableTime", "setElapsedTime",
                "getElapsedTime", "startJobTracking", "stopJobTracking", "updateActiveJobs", "setUserCallback",
                "callUserCallback", "setTimeUnits"}
RUN_TIME = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"}
LOADER_LIBS = RUN_TIME | {"libX11.so.6", "libXt.so.6", "libXm.so.4"}


def dynamic(path):
    return subprocess.run(["readelf", "-d", str(path)], capture_output=True, text=True, check=True).stdout


def symbols(path, *options):
    """Names (without versions) of the dynamic symbols nm lists with OPTIONS: {name: type}."""
    out = subprocess.run(["nm", "-D", *options, str(path)], capture_output=True, text=True, check=True).stdout
    result = {}
    for line in out.splitlines():
        fields = line.split()
        result[fields[-1].split("@")[0]] = fields[-2]
    return result


def test_soname_and_dependencies():
    d = dynamic(PLUGIN)
    assert re.findall(r"\(SONAME\).*\[(.*)\]", d) == ["libJobloom.so.1"]
    needed = set(re.findall(r"\(NEEDED\).*\[(.*)\]", d))
    assert "libc.so.6" in needed and needed <= RUN_TIME, needed


def test_exports_exactly_the_entry_points():
    exported = symbols(PLUGIN, "--defined-only")
    assert set(exported) == ENTRY_POINTS
    assert set(exported.values()) == {"T"}


def test_undefined_symbols_come_from_the_loader():
    undefined = {n for n, t in symbols(PLUGIN, "--undefined-only").items() if t == "U"}
    # The libraries a Motif program such as the host loads, as the dynamic linker finds them.
    ldd = subprocess.run(["ldd", str(HOST)], capture_output=True, text=True, check=True).stdout
    paths = dict(re.findall(r"^\s*(\S+) => (\S+)", ldd, re.M))
    assert LOADER_LIBS <= set(paths), paths
    provided = set()
    for lib in LOADER_LIBS:
        provided |= set(symbols(paths[lib], "--defined-only"))
    assert undefined - provided == set()
    assert any(n.startswith("Xt") for n in undefined) and "xmScrollBarWidgetClass" in undefined
