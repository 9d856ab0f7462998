#!/usr/bin/python3
"""The prompt of the command shell that ! runs, in each shell installed of
bash, dash and zsh: talvor runs on a pseudo-terminal with COMSPEC naming the
shell and a home directory whose own start-up files set another prompt; the
shell must show {TALVOR} and the current directory, after reading the
user's files, and leave no file of its own behind once EXIT brings talvor
back.

    shell_prompt.py <talvor binary> <data directory>

Exit 0 passed, 1 failed, 77 when none of the shells is installed.
"""
import os
import select
import shutil
import signal
import sys
import tempfile
import time

from output_bytes import read_until_quiet, start

# The user's zsh files live where their .zshenv points ZDOTDIR, as many
# keep them under ~/.config.
USER_FILES = {
    ".bashrc": "echo USER-RC-READ\nPS1='user> '\n",
    ".zshenv": "ZDOTDIR=$HOME/zdot\n",
    "zdot/.zshrc": "echo USER-RC-READ\nPS1='user> '\n",
}
READS_USER_FILES = {"bash", "zsh"}


def read_until(fd, wanted, deadline=15.0):
    """What the terminal receives until the bytes hold wanted (or the
    deadline passes, or the output ends)."""
    received = b""
    end = time.monotonic() + deadline
    while wanted not in received and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        received += chunk
    return received


def check_shell(program, data, shell, root):
    """The failures of one shell's run, as texts."""
    home, work, temporary = (os.path.join(root, shell, part) for part in ("home", "work", "tmp"))
    for directory in (home, work, temporary):
        os.makedirs(directory)
    os.makedirs(os.path.join(home, "zdot"))
    for name, text in USER_FILES.items():
        with open(os.path.join(home, name), "w") as rc:
            rc.write(text)
    shutil.copy(os.path.join(data, "LUX.DBF"), work)
    environment = {"COMSPEC": shell, "HOME": home, "TMPDIR": temporary}
    saved = {name: os.environ.get(name) for name in environment}
    os.environ.update(environment)
    os.environ.pop("SHELL", None)
    try:
        pid, fd = start(program, work)
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
    try:
        return talk_to_shell(fd, pid, shell, work, temporary)
    finally:
        try:
            os.kill(pid, signal.SIGKILL)  # only when it is still there
        except ProcessLookupError:
            pass
        else:
            os.waitpid(pid, 0)
        os.close(fd)


def talk_to_shell(fd, pid, shell, work, temporary):
    """Opens the shell with !, leaves it with EXIT and quits; the failures."""
    failures = []
    prompt = b"{TALVOR} " + os.path.realpath(work).encode()
    read_until(fd, b"press any key")
    read_until_quiet(fd)
    os.write(fd, b" ")
    read_until(fd, b"LUX.DBF")
    read_until_quiet(fd)  # keys typed while the screen is drawn are dropped
    os.write(fd, b"!")
    shown = read_until(fd, prompt)
    if prompt not in shown:
        failures.append("%s: no {TALVOR} prompt with the directory: %r" % (shell, shown[-300:]))
    if shell in READS_USER_FILES and b"USER-RC-READ" not in shown:
        failures.append("%s: the user's own start-up file was not read: %r" % (shell, shown[-300:]))
    if b"user> " in shown.split(b"USER-RC-READ")[-1]:
        failures.append("%s: the user's prompt came after the user's file" % shell)
    os.write(fd, b"exit\r")
    back = read_until(fd, b"LUX.DBF")
    read_until_quiet(fd)
    if b"LUX.DBF" not in back:
        failures.append("%s: EXIT did not bring talvor back: %r" % (shell, back[-300:]))
    if os.listdir(temporary):
        failures.append("%s: files left behind: %s" % (shell, os.listdir(temporary)))
    os.write(fd, b"q")
    read_until_quiet(fd)
    os.write(fd, b"y")
    if b"TALVOR Done." not in read_until(fd, b"TALVOR Done."):
        failures.append("%s: talvor did not quit" % shell)
    else:
        os.waitpid(pid, 0)
    return failures


def main():
    program = os.path.abspath(sys.argv[1])
    data = sys.argv[2]
    shells = [shell for shell in ("bash", "dash", "zsh") if shutil.which(shell)]
    if not shells:
        print("SKIP: none of bash, dash and zsh is installed")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="talvor-prompt.") as root:
        for shell in shells:
            failures += check_shell(program, data, shell, root)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("PASS: %s" % ", ".join(shells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
