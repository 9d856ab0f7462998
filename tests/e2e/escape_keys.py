#!/usr/bin/python3
"""The escape sequences of keys, sent to talvor on a pseudo-terminal as raw
bytes: Down and Up in their CSI form (ESC [ B), which xterm's terminfo does
not name while keypad mode is on, move the file list's highlight, and a
sequence of no key is dropped whole rather than read as ESC and letters.

    escape_keys.py <talvor binary> <data directory>

Exit 0 passed, 1 failed.
"""
import os
import shutil
import signal
import sys
import tempfile

from output_bytes import read_until_quiet, start

CSI_DOWN = b"\x1b[B"
CSI_UP = b"\x1b[A"
CTRL_B_AS_OTHER_KEYS = b"\x1b[27;5;66~"  # a key the program has not: its digits are menu keys
SECOND_MENU = b"Color Configuration"


def main():
    program = os.path.abspath(sys.argv[1])
    data = sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="talvor-escapes.") as directory:
        for name in ("KIRITIMA.DBF", "LUX.DBF", "SIDS.DBF"):
            shutil.copy(os.path.join(data, name), directory)
        pid, fd = start(program, directory)
        if b"press any key" not in read_until_quiet(fd):
            print("FAIL: no banner")
            return 1
        os.write(fd, b" ")
        if b"KIRITIMA.DBF" not in read_until_quiet(fd):
            print("FAIL: the main screen did not appear")
            return 1
        os.write(fd, CSI_DOWN)
        down = read_until_quiet(fd)
        os.write(fd, CTRL_B_AS_OTHER_KEYS + CSI_UP)
        up = read_until_quiet(fd)
        os.write(fd, b"q")
        read_until_quiet(fd)
        os.write(fd, b"y")
        ending = read_until_quiet(fd)
        if b"TALVOR Done." not in ending:
            os.kill(pid, signal.SIGKILL)  # left in some window by a misread key
        _, status = os.waitpid(pid, 0)
    failed = False
    if b"LUX.DBF" not in down or b"BROWSE" in down:
        print("FAIL: ESC [ B did not move the highlight down: %r" % down[-300:])
        failed = True
    if b"KIRITIMA.DBF" not in up or SECOND_MENU in up:
        print("FAIL: the unknown sequence was not dropped whole, or ESC [ A did not move up: %r" % up[-300:])
        failed = True
    if b"TALVOR Done." not in ending or not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        print("FAIL: the program did not quit cleanly")
        failed = True
    if failed:
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
