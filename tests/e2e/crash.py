#!/usr/bin/python3
"""The crash test: the built talvor in a real terminal (tmux, 80x25)
restructures, or packs, a large table and is killed with SIGKILL at random
points (fixed seed).  After every kill the original table must be whole
under its own name or under its .OLD name, and at least a third of the
kills must have landed while the records were being copied.

Nothing waits a time that must be long enough: each key is sent once the
screen shows the one before it was taken (the program drops keys typed
ahead), two kills of three are aimed at the copy by the new file's size,
and after a kill the test waits for the process to be gone.

    crash.py <talvor binary> [rounds]

Exit 0 passed, 1 failed, 77 skipped (tmux cannot start).
"""
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

RECORDS = 1000000
DELETED_EVERY = 3  # every third record is marked deleted
SEED = 1403
FIELD_EDITOR = "Return To Review Mode"  # the help of the field editor


class Operation:
    """The keys that lead up to a command, the screen text that shows it is
    one key away, that key, and the header (record count, record length) of
    the finished new file."""

    def __init__(self, name, keys, ready, last, finished):
        self.name, self.keys, self.ready, self.last, self.finished = name, keys, ready, last, finished


OPERATIONS = [
    # AGE widened from N 3 to N 5, then W, R and Y.
    Operation("restructure", ["F", "Down", "Enter", "Enter", "5", "Enter", "Enter", "Escape",
                              "W", "R", "Enter", "Y"], "Okay To Restructure", "Enter", (RECORDS, 16)),
    # The second menu's P.
    Operation("pack", ["2"], "<P>ack", "P", (RECORDS - (RECORDS + 2) // DELETED_EVERY, 14)),
]


def make_table(records):
    """A table of NAME C 10 and AGE N 3 with the given number of records."""
    header = struct.pack("<BBBBIHH20x", 3, 126, 12, 1, records, 32 * 3 + 1, 14)
    header += struct.pack("<11sc4xBB14x", b"NAME", b"C", 10, 0)
    header += struct.pack("<11sc4xBB14x", b"AGE", b"N", 3, 0)
    body = b"".join((b"*" if i % DELETED_EVERY == 0 else b" ") + (b"R%09d" % i) + (b"%3d" % (i % 1000))
                    for i in range(records))
    return header + b"\r" + body + b"\x1a"


class Terminal:
    """One tmux server with one session running the program."""

    def __init__(self, work):
        self.socket = os.path.join(work, "tmux.sock")
        self.config = os.path.join(work, "tmux.conf")
        with open(self.config, "w") as out:
            out.write("set -g remain-on-exit on\nset -g status off\n")

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", self.config, *args],
                              capture_output=True, text=True, check=check)

    def launch(self, program, directory):
        command = "cd '%s' && exec env TERM=tmux-256color LC_ALL=C.UTF-8 '%s'" % (directory, program)
        return self.tmux("new-session", "-d", "-s", "crash", "-x", "80", "-y", "25", command,
                         check=False).returncode == 0

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "crash", check=False).stdout

    def press(self, key):
        self.tmux("send-keys", "-t", "crash", key)

    def state(self):
        """The cells with their colours and the cursor: what a key changes."""
        cells = self.tmux("capture-pane", "-e", "-p", "-t", "crash", check=False).stdout
        cursor = self.tmux("display", "-p", "-t", "crash", "#{cursor_x},#{cursor_y}", check=False).stdout
        return cells + cursor

    def press_taken(self, key, seconds=20.0):
        """Sends the key and waits until the screen shows it was taken."""
        before = self.state()
        self.press(key)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.state() != before:
                return True
            time.sleep(0.01)
        return False

    def pid(self):
        return int(self.tmux("display", "-p", "-t", "crash", "#{pane_pid}").stdout.strip())

    def wait_for(self, text, seconds=10.0):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in self.screen():
                return True
            time.sleep(0.02)
        return False

    def wait_for_absent(self, text, seconds=10.0):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text not in self.screen():
                return True
            time.sleep(0.02)
        return False

    def close(self):
        self.tmux("kill-server", check=False)


def start_operation(terminal, program, directory, operation):
    """Starts the program and types up to the last key of the operation;
    the pid of the program, or None when a screen never came."""
    if not terminal.launch(program, directory):
        return None
    if not terminal.wait_for("(press any key to continue)"):
        return None
    terminal.press("Space")
    if not terminal.wait_for("T.DBF"):
        return None
    for key in operation.keys:
        # Every key changes the screen or the cursor; the program drops keys
        # typed before it asks, so the next one waits for the change.
        if not terminal.press_taken(key):
            return None
        # A key hard on the heels of an Escape would make it Alt: the next
        # follows only once the field editor has shown it was left.
        if key == "F" and not terminal.wait_for(FIELD_EDITOR):
            return None
        if key == "Escape" and not terminal.wait_for_absent(FIELD_EDITOR):
            return None
    if not terminal.wait_for(operation.ready):
        return None
    return terminal.pid()


def claimed_layout(path):
    """The record count and record length of a table whose file holds every
    record its header claims, or None."""
    try:
        with open(path, "rb") as table:
            header = table.read(12)
        size = os.path.getsize(path)
    except OSError:
        return None
    if len(header) < 12:
        return None
    count, header_length, record_length = struct.unpack("<IHH", header[4:12])
    return (count, record_length) if size >= header_length + count * record_length else None


def file_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return -1


def copy_begun(directory):
    """True once the table has its backup name and the new file is there."""
    return os.path.exists(os.path.join(directory, "T.OLD")) and file_size(os.path.join(directory, "T.DBF")) >= 0


def wait_until_gone(pid, seconds=30.0):
    """Waits until the killed process has ended (gone, or a zombie)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                    return True
        except (OSError, IndexError):
            return True
        time.sleep(0.005)
    return False


def kill_at(directory, pid, started, aim):
    """Kills the program: after aim seconds from the last key (a float), or
    once the new file has grown to aim bytes (an int) while the copy runs;
    a kill that finds the new file finished kills all the same."""
    path = os.path.join(directory, "T.DBF")
    if isinstance(aim, float):
        while time.monotonic() - started < aim:
            time.sleep(0.001)
    else:
        while time.monotonic() - started < 120:
            if copy_begun(directory) and file_size(path) >= aim:
                break
            time.sleep(0.0005)
    os.kill(pid, signal.SIGKILL)
    return wait_until_gone(pid)


def original_whole(directory, original):
    """Where the original is whole: "T.DBF", "T.OLD", or None."""
    for name in ("T.DBF", "T.OLD"):
        path = os.path.join(directory, name)
        if os.path.exists(path) and open(path, "rb").read() == original:
            return name
    return None


def round_trip(program, work, original, operation, delay):
    """One run of the operation, killed as kill_at says (delay None: left to
    finish).  A failure's text, or None; and the seconds the copy ran (left
    to finish) or when the kill came (killed)."""
    directory = tempfile.mkdtemp(dir=work)
    with open(os.path.join(directory, "T.DBF"), "wb") as out:
        out.write(original)
    terminal = Terminal(directory)
    try:
        pid = start_operation(terminal, program, directory, operation)
        if pid is None:
            return "the screen before the last key never came:\n" + terminal.screen(), 0.0
        started = time.monotonic()
        terminal.press(operation.last)
        if delay is None:
            finished = False
            while time.monotonic() - started < 60:
                if claimed_layout(os.path.join(directory, "T.DBF")) == operation.finished:
                    finished = True  # the new file's final header is written last
                    break
                time.sleep(0.005)
            elapsed = time.monotonic() - started
            if not finished:
                return "it did not finish:\n" + terminal.screen(), elapsed
            if original_whole(directory, original) != "T.OLD":
                return "when finished it left no whole T.OLD", elapsed
            return None, elapsed
        if not kill_at(directory, pid, started, delay):
            return "the killed program did not end", delay
        where = original_whole(directory, original)
        if where is None:
            return "killed at %r: the original is whole neither in T.DBF nor T.OLD" % (delay,), delay
        finished = claimed_layout(os.path.join(directory, "T.DBF")) == operation.finished
        return None, ("before the rename" if where == "T.DBF" else "after the copy" if finished
                      else "during the copy")
    finally:
        terminal.close()
        shutil.rmtree(directory, ignore_errors=True)


def main():
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    if shutil.which("tmux") is None:
        print("SKIP: no tmux")
        return 77
    work = tempfile.mkdtemp(prefix="talvor-crash-")
    try:
        original = make_table(RECORDS)
        chooser = random.Random(SEED)
        for operation in OPERATIONS:
            failure, duration = round_trip(program, work, original, operation, None)
            if failure is not None:
                print("FAIL: %s: %s" % (operation.name, failure))
                return 1
            print("a whole %s of %d records took %.3f s" % (operation.name, RECORDS, duration))
            count, length = operation.finished
            header_length = 32 * 3 + 1
            moments = {}
            for round_number in range(rounds):
                if round_number % 3 == 0:  # at any moment, before the rename too
                    aim = chooser.uniform(0.0, duration * 1.2)
                else:  # inside the copy, by how far the new file has grown
                    aim = header_length + int(chooser.uniform(0.05, 0.9) * count) * length
                failure, moment = round_trip(program, work, original, operation, aim)
                if failure is not None:
                    print("FAIL: %s, round %d: %s" % (operation.name, round_number, failure))
                    return 1
                moments[moment] = moments.get(moment, 0) + 1
            print("%s: %d kills, the original whole after each: %s" % (operation.name, rounds, moments))
            during = moments.get("during the copy", 0)
            if 3 * during < rounds:
                print("FAIL: %s: only %d of %d kills landed during the copy" % (operation.name, during, rounds))
                return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
