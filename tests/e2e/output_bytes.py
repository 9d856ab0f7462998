#!/usr/bin/python3
"""Counts the bytes talvor sends to a real terminal for one move of the
file-list highlight: only the changed cells may go out, never the screen.

    output_bytes.py <talvor binary> <data directory>

Runs the program under a pseudo-terminal of 80x25 (TERM=xterm-256color) in a
directory with a few tables and a colour file whose highlighted file differs
from the plain ones, presses Down once and counts what arrives until the
output is quiet.  Exit 0 passed, 1 failed.
"""
import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

LIMIT = 200          # bytes allowed for one highlight move
QUIET = 0.5          # seconds without output that count as quiet
DOWN = b"\x1bOB"     # Down in the keypad mode ncurses switches on
COLOURS = [31, 31, 113, 31, 113, 47, 31, 31, 31, 31, 23, 31, 113, 31, 79, 49, 80]


def read_until_quiet(fd, first=5.0, deadline=20.0):
    """Everything the terminal receives from the first byte (awaited up to
    first seconds) until QUIET seconds pass without output."""
    received = b""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], QUIET if received else first)
        if not ready:
            return received
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return received
        if not chunk:
            return received
        received += chunk
    return received


def start(program, directory, arguments=(), term="xterm-256color"):
    """Forks the program on a new 80x25 pseudo-terminal; gives pid and fd.
    A term of None leaves TERM unset."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        env = dict(os.environ, TERM=term or "", LC_ALL="C.UTF-8")
        if term is None:
            env.pop("TERM")
        env.pop("NO_COLOR", None)
        env.pop("TALVOR", None)
        env["XDG_CONFIG_HOME"] = os.path.join(directory, ".no-config")  # not the user's colours
        os.execve(program, [program] + list(arguments), env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def main():
    program = os.path.abspath(sys.argv[1])
    data = sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="talvor-bytes.") as directory:
        for name in ("KIRITIMA.DBF", "LUX.DBF", "SIDS.DBF"):
            shutil.copy(os.path.join(data, name), directory)
        with open(os.path.join(directory, "TALVOR.CLR"), "wb") as clr:
            clr.write(b"".join(b"%3d\r\n" % value for value in COLOURS))
        pid, fd = start(program, directory)
        banner = read_until_quiet(fd)
        if b"press any key" not in banner:
            print("FAIL: no banner:", banner[-200:])
            return 1
        os.write(fd, b" ")
        first = read_until_quiet(fd)
        if b"KIRITIMA.DBF" not in first:
            print("FAIL: the main screen did not appear")
            return 1
        os.write(fd, DOWN)
        moved = read_until_quiet(fd)
        os.write(fd, b"q")
        read_until_quiet(fd)
        os.write(fd, b"y")
        ending = read_until_quiet(fd)
        _, status = os.waitpid(pid, 0)
    print("first screen %d bytes, highlight move %d bytes" % (len(first), len(moved)))
    if not moved:
        print("FAIL: nothing was sent for the move")
        return 1
    if b"LUX.DBF" not in moved:
        print("FAIL: the newly highlighted row was not redrawn: %r" % moved)
        return 1
    if len(moved) >= LIMIT:
        print("FAIL: the move sent %d bytes: %r" % (len(moved), moved))
        return 1
    if b"TALVOR Done." not in ending or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        print("FAIL: the program did not quit cleanly")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
