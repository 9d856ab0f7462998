#!/usr/bin/python3
"""How talvor ends when it is not quit: SIGTERM and a hang-up of its
terminal must give the terminal back and end with a non-zero status, never
kill the program outright or leave it spinning.

    endings.py <talvor binary> <data directory>

Exit 0 passed, 1 failed.
"""
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from output_bytes import read_until_quiet, start  # noqa: E402

LEAVE_FULL_SCREEN = b"\x1b[?1049l"  # rmcup of xterm-256color


def wait_for_end(pid, seconds=5.0):
    """The wait status of the child, or None when it has not ended in time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


def ended_with_error(status):
    """True when the program ended by itself with a non-zero status."""
    return status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) != 0


def main_screen(program, directory):
    """Starts the program and passes its banner; pid and fd, or None."""
    pid, fd = start(program, directory)
    read_until_quiet(fd)
    os.write(fd, b" ")
    if b"KIRITIMA.DBF" not in read_until_quiet(fd):
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        return None
    return pid, fd


def terminated(program, directory):
    """SIGTERM while a key is awaited: the full screen is left, status non-zero."""
    started = main_screen(program, directory)
    if started is None:
        return "the main screen did not appear"
    pid, fd = started
    os.kill(pid, signal.SIGTERM)
    after = read_until_quiet(fd)
    status = wait_for_end(pid)
    os.close(fd)
    if not ended_with_error(status):
        return "SIGTERM: wait status %r" % status
    if LEAVE_FULL_SCREEN not in after:
        return "SIGTERM: the terminal was not given back: %r" % after[-120:]
    return None


def hung_up(program, directory):
    """The terminal goes away: the program ends soon, status non-zero."""
    started = main_screen(program, directory)
    if started is None:
        return "the main screen did not appear"
    pid, fd = started
    os.close(fd)
    status = wait_for_end(pid)
    if not ended_with_error(status):
        return "hang-up: wait status %r" % status
    return None


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="talvor-endings.") as directory:
        for name in ("KIRITIMA.DBF", "LUX.DBF"):
            shutil.copy(os.path.join(sys.argv[2], name), directory)
        for check in (terminated, hung_up):
            failure = check(program, directory)
            if failure:
                failures.append(failure)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
