"""Process-wide settings of the messaging library, driven through the test program bindle_probe:
the socket directory and its README, the credential style, the warning and fatal channels, the
trace log and its control file, and the detaching of a daemon."""
import os
import pathlib
import pwd
import shutil
import stat
import subprocess
import tempfile

import pytest

from conftest import BUILD

PROBE = BUILD / "lib" / "messaging" / "bindle" / "bindle_probe"
USER = pwd.getpwuid(os.getuid()).pw_name

README = [
    "This directory contains UNIX sockets used by the Orrelware Forgebay",
    "",
    "If processes that created the sockets die, the socket file remains in this",
    "directory. This directory, if it is in /tmp, will get safely cleaned up upon",
    "reboot.",
    "",
    "Alternatively, you might be tempted to 'rm -f *' in this directory but",
    "BE CAREFUL! If you remove the socket file and the process that created",
    "it is still running, you might at some indeterminate later time get an",
    "error message like:",
    "    warning: Service::listen(): couldn't register --",
    "    Transport::svc_register(): bind(\"UN:/tmp/*/bindle.*.socket\") failed --",
    "    Address already in use",
    "    fatal error: MyServiceSM::svc_register(): registration failed",
    "In order to avoid this make sure that Forgebay has been fully terminated",
    "before proceeding with the cleanup.",
    "If perchance you still get this message, look for the first number in the",
    "socket filename, for instance, bindle.3565.4.socket. That is the pid of the",
    "creator process, and it is probably still running in the background. It",
    "needs to be terminated.",
]


@pytest.fixture
def probe(tmp_path):
    """probe(*args, env=None, cwd=None) runs bindle_probe with TMPDIR in the test's directory."""
    tmp = tmp_path / "tmp"
    tmp.mkdir()

    def _probe(*args, env=None, cwd=None):
        e = {"PATH": "/usr/bin:/bin", "TMPDIR": f"{tmp}/", "LC_ALL": "C"}
        e.update(env or {})
        e = {k: v for k, v in e.items() if v is not None}
        return subprocess.run([str(PROBE), *map(str, args)], env=e, cwd=str(cwd or tmp_path),
                              capture_output=True, text=True, timeout=30)

    _probe.tmp = tmp
    return _probe


@pytest.mark.parametrize("display,suffix", [(None, ""), ("host:0.0", ".host:0"), (":1", ".:1"),
                                            (":0.0", ".:0")])
def test_base_directory_from_user_and_display(probe, display, suffix):
    r = probe("base", env={"DISPLAY": display})
    assert r.returncode == 0, r.stderr
    base = probe.tmp / f"bindle.{USER}{suffix}"
    assert r.stdout == f"{base}\n"
    assert stat.S_IMODE(base.stat().st_mode) == 0o700
    readme = base / "README"
    assert stat.S_IMODE(readme.stat().st_mode) == 0o400
    assert readme.read_text() == "\n".join(README) + "\n"


def test_base_from_environment_wins_and_is_set_once(probe, tmp_path):
    chosen = tmp_path / "chosen" / "deeper"
    r = probe("base-twice", tmp_path / "other", env={"TLBINDLE_BASE": str(chosen)})
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [
        "callback: bindle_probe: warning: Bindle::base(char *): can set only once -- "
        f"ignoring \"{tmp_path / 'other'}\" in preference to \"{chosen}\"",
        str(chosen)]
    assert not (tmp_path / "other").exists()
    assert (chosen / "README").exists()


@pytest.fixture
def shared_tmp():
    """A directory that every user can reach (the test's own directory is private)."""
    d = pathlib.Path(tempfile.mkdtemp(prefix="bindle_shared_", dir="/tmp"))
    d.chmod(0o1777)
    yield d
    shutil.rmtree(d)


@pytest.mark.parametrize("kind", ["mode 0755", "symbolic link", "other owner"])
def test_base_directory_made_by_someone_else_is_refused(probe, tmp_path, shared_tmp, kind):
    tmp = probe.tmp
    base = tmp / f"bindle.{USER}"
    if kind == "mode 0755":
        base.mkdir()
        base.chmod(0o755)
    elif kind == "symbolic link":
        target = tmp_path / "elsewhere"
        target.mkdir(mode=0o700)
        base.symlink_to(target)
    else:
        if os.getuid() != 0:
            pytest.skip("making a directory of another user needs root")
        tmp = shared_tmp
        base = tmp / f"bindle.{USER}"
        subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                        "mkdir", "-m", "700", str(base)], check=True, timeout=30)
    r = probe("base", env={"TMPDIR": f"{tmp}/"})
    assert r.returncode == 2
    assert r.stderr.splitlines() == [
        f"bindle_probe: fatal error: Bindle::base(): \"{base}\" is not a private directory",
        "bindle_probe: Exiting. exit code 2"]
    written = [base / "README"] if kind != "symbolic link" else list((tmp_path / "elsewhere").iterdir())
    assert not any(p.exists() for p in written)


@pytest.mark.parametrize("value,style", [(None, 0), ("NONE", 0), ("NULL", 1), ("SYS", 2)])
def test_credential_style_from_environment(probe, value, style):
    r = probe("auth", env={"_TLBINDLE_AUTH": value})
    assert (r.returncode, r.stdout) == (0, f"{style}\n")


def test_unknown_credential_style_is_fatal(probe):
    r = probe("auth", env={"_TLBINDLE_AUTH": "sys"})
    assert r.returncode == 2
    assert r.stdout == ""
    assert r.stderr == ("bindle_probe: fatal error: Bindle::auth_style(): unrecognized value 'sys' for "
                        "$_TLBINDLE_AUTH\nbindle_probe: Exiting. exit code 2\n")


def test_warnings_reach_only_the_callback(probe):
    quiet = probe("warn", "nobody hears this")
    assert (quiet.returncode, quiet.stdout, quiet.stderr) == (0, "", "")
    heard = probe("warn", "--cb", "50% heard")
    assert (heard.stdout, heard.stderr) == ("callback: bindle_probe: warning: 50% heard\n", "")


def test_daemon_messages_reach_the_system_log_unchanged(probe):
    r = probe("daemon-msg", "100% %s %d done")
    assert (r.stdout, r.stderr) == ("syslog: bindle_probe: 100% %s %d done\n", "")


def trace(probe, tmp_path, control_text, env=None):
    control = tmp_path / "control"
    control.write_text(control_text)
    e = {"TLBINDLE_LOG_INPUT": str(control), "TLBINDLE_LOG_STDOUT": "1"}
    e.update(env or {})
    return control, probe("trace", env=e)


def test_trace_lines_with_serial_numbers(probe, tmp_path):
    _, r = trace(probe, tmp_path, "# comment\n\nLogBindle SERIAL -SRCLOC   # on\nLogAuth TIMESTAMP SRCLOC\n"
                                  "LogAuth -TIMESTAMP\nLogSM TIMESTAMP SRCLOC SERIAL\n")
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[:2] == ["00000 LogBindle  probe line", "00001 LogBindle  probe again"]
    assert lines[2:] == ["category 'LogBindle' on SERIAL",
                         "category 'LogBindleMsgBytes' off",
                         "category 'LogAuth' on SRCLOC",
                         "category 'LogSurSM' off",
                         "category 'LogSM' on SERIAL TIMESTAMP SRCLOC"]


@pytest.mark.parametrize("line,message", [
    ("options -file", "option -file expects filename"),
    ("options -verbose", "bad option '-verbose'"),
])
def test_bad_control_file_options(probe, tmp_path, line, message):
    control, r = trace(probe, tmp_path, line + "\n")
    assert r.returncode == 0
    assert r.stderr == f"log_enable_from_file(\"{control}\") {message}\n"
    assert r.stdout.splitlines()[0] == "category 'LogBindle' off"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["control", "tmp"]


def test_unknown_category_only_says_so(probe, tmp_path):
    _, r = trace(probe, tmp_path, "LogNothing SERIAL\n")
    assert r.stderr == "log_enable('LogNothing') unrecognized category\n"
    assert "category 'LogBindle' off" in r.stdout


def test_log_file_is_made_anew_and_private(probe, tmp_path):
    victim = tmp_path / "victim"
    victim.write_text("keep me\n")
    log = tmp_path / "trace.log"
    log.symlink_to(victim)
    _, r = trace(probe, tmp_path, f"options -file {log}\nLogBindle\n", env={"TLBINDLE_LOG_STDOUT": None})
    assert r.returncode == 0, r.stderr
    assert victim.read_text() == "keep me\n"
    assert not log.is_symlink()
    assert stat.S_IMODE(log.stat().st_mode) == 0o600
    assert log.read_text() == "LogBindle  probe line\nLogBindle  probe again\n"


def test_control_file_in_the_current_directory_is_not_read(probe, tmp_path):
    victim = tmp_path / "victim"
    victim.write_text("as it was\n")
    (tmp_path / "C.bindle_probe.bindle").write_text("options -file victim\nLogBindle SERIAL\n")
    r = probe("trace", cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert victim.read_text() == "as it was\n"
    assert "category 'LogBindle' off" in r.stdout


@pytest.mark.parametrize("mode,code", [("ready", 0), ("exit3", 3), ("kill", 11)])
def test_daemon_start_reports_through_the_exit_code(probe, mode, code):
    r = probe("daemon", mode)
    assert r.returncode == code


def test_daemon_works_in_the_directory_it_is_given(probe, tmp_path):
    where = tmp_path / "daemon-home"
    where.mkdir()
    r = probe("daemon", "ready", where)
    assert r.returncode == 0
    assert (where / "cwd").read_text() == str(where)


@pytest.mark.parametrize("options", ["options -stdout", "options -file log -stdout", "options -stdout -file log"])
def test_control_file_options_echo_and_log(probe, tmp_path, options):
    _, r = trace(probe, tmp_path, options + "\nLogBindle\n", env={"TLBINDLE_LOG_STDOUT": None})
    assert (r.returncode, r.stderr) == (0, "")
    lines = ["LogBindle  probe line", "LogBindle  probe again"]
    assert r.stdout.splitlines()[:2] == lines
    if "-file" in options:
        assert (tmp_path / "log").read_text().splitlines() == lines
