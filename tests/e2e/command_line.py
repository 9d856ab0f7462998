#!/usr/bin/python3
"""The command line: --help and --version on standard output with status 0,
with and without a terminal; a wrong argument or directory as one line on
standard error with status 2; a directory argument as the first screen's
directory.

    command_line.py <talvor binary> <data directory> <project version>

Exit 0 passed, 1 failed.
"""
import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from output_bytes import read_until_quiet, start  # noqa: E402

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)


def without_terminal(program, arguments, stdout=subprocess.PIPE, settings=None):
    """Status, standard output and standard error of a run without a terminal."""
    env = dict(os.environ)
    env.pop("TALVOR_CODEPAGE", None)
    env.update(settings or {})
    run = subprocess.run([program] + arguments, stdin=subprocess.DEVNULL, stdout=stdout,
                         stderr=subprocess.PIPE, timeout=20, env=env)
    return run.returncode, run.stdout or b"", run.stderr


def on_terminal(program, arguments, directory):
    """Status and everything shown of a run on a pseudo-terminal that ends by itself."""
    pid, fd = start(program, directory, arguments)
    shown = read_until_quiet(fd)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), shown


def refusals(program, tables):
    """Every argument the program must refuse, and the one line it says so in."""
    table = os.path.join(tables, "LUX.DBF")
    cases = [
        ("unknown option", ["--bogus"], b"--bogus", None),
        ("short option", ["-h"], b"-h", None),
        ("missing directory", [os.path.join(tables, "NOSUCH")], b"NOSUCH", None),
        ("file, not a directory", [table], b"LUX.DBF", None),
        ("empty argument", [""], b"", None),
        ("two directories", [tables, tables], b"too many", None),
        ("option after a directory", [tables, "--help"], b"too many", None),
        ("unknown code page", [tables], b"TALVOR_CODEPAGE", {"TALVOR_CODEPAGE": "1253"}),
        ("code page in capitals", [], b"8859-1", {"TALVOR_CODEPAGE": "CP1252"}),
    ]
    for name, arguments, named, settings in cases:
        status, out, err = without_terminal(program, arguments, settings=settings)
        check(status == 2, "%s: status %d, not 2" % (name, status))
        check(out == b"", "%s: standard output %r" % (name, out))
        check(err.startswith(b"talvor: ") and err.count(b"\n") == 1 and err.endswith(b"\n"),
              "%s: not one line on standard error: %r" % (name, err))
        check(named in err, "%s: the message does not name %r: %r" % (name, named, err))


def answers(program, tables, version):
    """--help and --version, without a terminal and on one."""
    expected_version = b"talvor " + version.encode() + b" "
    for where in ("pipe", "terminal"):
        if where == "pipe":
            status, usage, err = without_terminal(program, ["--help"])
            check(err == b"", "--help wrote to standard error: %r" % err)
        else:
            status, usage = on_terminal(program, ["--help"], tables)
        check(status == 0, "--help on a %s: status %d" % (where, status))
        check(b"Usage: talvor [DIRECTORY]" in usage and b"--version" in usage,
              "--help on a %s: no usage text: %r" % (where, usage[:200]))
        if where == "pipe":
            status, shown, err = without_terminal(program, ["--version"])
            check(shown.startswith(expected_version) and shown.count(b"\n") == 1,
                  "--version: %r is not one line of version %s" % (shown, version))
        else:
            status, shown = on_terminal(program, ["--version"], tables)
            check(expected_version in shown, "--version on a terminal: %r" % shown)
        check(status == 0, "--version on a %s: status %d" % (where, status))
    # Output that cannot be written is no success.
    with open("/dev/full", "wb") as full:
        status, _, _ = without_terminal(program, ["--help"], stdout=full)
    check(status == 1, "--help into a full device: status %d, not 1" % status)


def starts_in_directory(program, tables, elsewhere):
    """talvor DIR from another directory shows DIR's tables and directory."""
    # Without a terminal a good directory still needs one.
    status, out, err = without_terminal(program, [tables])
    check(status == 2 and b"terminal" in err, "DIR without a terminal: %d %r" % (status, err))
    pid, fd = start(program, elsewhere, [tables])
    read_until_quiet(fd)
    os.write(fd, b" ")
    first = read_until_quiet(fd)
    check(b"KIRITIMA.DBF" in first and os.path.basename(tables).encode() in first,
          "DIR: the first screen does not show the directory's tables")
    os.write(fd, b"q")
    read_until_quiet(fd)
    os.write(fd, b"y")
    read_until_quiet(fd)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    check(os.waitstatus_to_exitcode(status) == 0, "DIR: quitting did not end with status 0")


def needs_full_screen(program, tables):
    """A terminal that cannot place the cursor is refused after the banner with
    one message and status 2, never drawn on."""
    for term in ("dumb", None):
        pid, fd = start(program, tables, term=term)
        read_until_quiet(fd)
        os.write(fd, b" ")
        shown = read_until_quiet(fd)
        # A loaded machine may take a moment to end it after its last byte.
        ended, status = os.waitpid(pid, os.WNOHANG)
        deadline = time.monotonic() + 10
        while ended == 0 and time.monotonic() < deadline:
            time.sleep(0.02)
            ended, status = os.waitpid(pid, os.WNOHANG)
        if ended == 0:  # still running: it went on to draw
            os.kill(pid, signal.SIGKILL)
            _, status = os.waitpid(pid, 0)
        os.close(fd)
        status = os.waitstatus_to_exitcode(status) if ended else -1
        check(status == 2, "TERM=%s: status %d, not 2" % (term, status))
        check(b"The terminal cannot show a full screen." in shown and b"\xe2\x95" not in shown,
              "TERM=%s: no refusal, or frame lines drawn: %r" % (term, shown[-200:]))


def main():
    program = os.path.abspath(sys.argv[1])
    data, version = sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="talvor-args.") as work:
        tables = os.path.join(work, "tables")
        elsewhere = os.path.join(work, "elsewhere")
        os.mkdir(tables)
        os.mkdir(elsewhere)
        for name in ("KIRITIMA.DBF", "LUX.DBF"):
            shutil.copy(os.path.join(data, name), tables)
        refusals(program, tables)
        answers(program, tables, version)
        starts_in_directory(program, tables, elsewhere)
        needs_full_screen(program, tables)
    for failure in FAILURES:
        print("FAIL:", failure)
    if FAILURES:
        return 1
    print("PASS: command line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
