#!/usr/bin/python3
"""Long operations as a user waits for them: the real program, curses backend
included, on a pseudo-terminal (TERM=xterm-256color), against the speed of
the disk measured in the same run.

   pty_bench.py <talvor binary> [--pairs N] [--records N] [--small N] [--big N]
                [--only validation,locate,...] [--against <other binary>]

Each operation is timed from the key that starts it until the program waits
for a key again (blocked reading its terminal); the bytes it sends to the
terminal meanwhile are counted.  Its limit is timed in the same run: a
128 KiB read loop (checked against cat), `cat file > copy`, or `cp` and
`sync`; beside the last two, a floor without process start-ups, timed in
this process: a 1 MiB copy loop, flushed with fsync where the limit syncs.
Floor, limit and program take turns run by run; the figures are the
medians of the per-run ratios; the peak memory is the largest VmHWM of the
program's runs, read from /proc before it quits.  Locate runs twice: for
the last record's value, whose first byte no other value has, and (on a
table whose NAMEs are "NAME" and the record number in seven digits) for
the value of the record five before the last, whose first byte every
value has.  With --against, another build of the program runs beside each
run of the first (after it, and before it every other time), against the
same floor and limit, and has rows of its own: the two compare in one run
on one machine.  Every
operation runs at --records (1,000,000), then at --small and --big
(100,000 and 10,000,000; 0 leaves a size out) to show that time grows
linearly and memory not at all.  The last lines are one table.
"""
import os
import pty
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

FIELDS = [(b"NAME", b"C", 30, 0), (b"CITY", b"C", 21, 0), (b"AMOUNT", b"N", 10, 2), (b"BORN", b"D", 8, 0)]
RECORD = 1 + sum(field[2] for field in FIELDS)  # 70 bytes
LAST_NAME = b"ZZ-THE-LAST-ONE"


def numbered_name(n):
    """The NAME of record n of the numbered table."""
    return b"NAME%07d" % n


def common_needle(count):
    """The numbered table's value that locate looks for: five records before
    the last, so the search reads nearly the whole table."""
    return numbered_name(count - 5)


def table_header(count):
    """The header, the field descriptors and the 0Dh byte."""
    header_length = 32 * (len(FIELDS) + 1) + 1
    header = bytearray(32)
    header[0:4] = bytes([3, 126, 12, 1])
    header[4:8] = count.to_bytes(4, "little")
    header[8:10] = header_length.to_bytes(2, "little")
    header[10:12] = RECORD.to_bytes(2, "little")
    for name, kind, length, decimals in FIELDS:
        header += name.ljust(11, b"\0") + kind + bytes(4) + bytes([length, decimals]) + bytes(14)
    return header + b"\r"


def record(flag, name, amount):
    return flag + name.ljust(30) + b"SOMEWHERE".ljust(21) + amount.rjust(10) + b"19991231"


def write_table(path, count):
    """count records, every tenth deleted and every tenth with a bad amount;
    the last record's NAME is the only one holding LAST_NAME."""
    header = table_header(count)
    plain = record(b" ", b"SOMEONE", b"1234.50")
    block = plain * 8 + record(b"*", b"SOMEONE", b"1234.50") + record(b" ", b"SOMEONE", b"abc")
    last = record(b" ", LAST_NAME, b"1234.50")
    assert len(plain) == RECORD
    with open(path, "wb") as table:
        table.write(header)
        whole, rest = divmod(count - 1, 10)
        chunk = block * 10000
        for _ in range(whole // 10000):
            table.write(chunk)
        table.write(block * (whole % 10000) + plain * rest + last + b"\x1a")


def write_numbered_table(path, count):
    """count records, none deleted and all valid, record n's NAME numbered_name(n)."""
    tail = b"SOMEWHERE".ljust(21) + b"1234.50".rjust(10) + b"19991231"
    with open(path, "wb") as table:
        table.write(table_header(count))
        for first in range(1, count + 1, 100000):
            table.write(b"".join(b" " + numbered_name(n).ljust(30) + tail
                                 for n in range(first, min(first + 100000, count + 1))))
        table.write(b"\x1a")


class Program:
    """The program on a pseudo-terminal; a thread reads and counts its output."""

    def __init__(self, binary, directory):
        self.received = 0
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.chdir(directory)
            env = {"TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "PATH": "/usr/bin:/bin",
                   "HOME": directory, "XDG_CONFIG_HOME": directory}
            os.execve(binary, [binary], env)
        import fcntl, struct, termios
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.reader = threading.Thread(target=self.read_output, daemon=True)
        self.reader.start()

    def read_output(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.received += len(data)

    def reads_so_far(self):
        with open("/proc/%d/io" % self.pid) as io:
            for line in io:
                if line.startswith("syscr:"):
                    return int(line.split()[1])
        return 0

    def waiting_for_key(self):
        try:
            with open("/proc/%d/syscall" % self.pid) as call:
                fields = call.read().split()
        except OSError:
            return False
        return len(fields) > 1 and fields[0] == "0" and fields[1] == "0x0"

    def press(self, keys, limit=600.0):
        """Sends keys and returns when the program has read them and waits
        for the next key; the seconds that took."""
        before = self.reads_so_far()
        start = time.perf_counter()
        os.write(self.master, keys)
        while not (self.reads_so_far() > before and self.waiting_for_key()):
            if time.perf_counter() - start > limit:
                raise RuntimeError("the program did not come back to a key after %r" % keys)
            time.sleep(0.0002)
        return time.perf_counter() - start

    def settle(self):
        """Lets the reader take the bytes already sent."""
        last = -1
        while last != self.received:
            last = self.received
            time.sleep(0.03)

    def peak_memory(self):
        """The program's peak resident memory so far in KiB (VmHWM); the
        child's own, not what pty.fork's Python held before the exec."""
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmHWM for the program")

    def finish(self):
        """Quits, waits for the end and closes the terminal."""
        try:
            os.write(self.master, b"q")
            time.sleep(0.05)
            os.write(self.master, b"y")
        except OSError:
            pass
        deadline = time.time() + 10
        while time.time() < deadline:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                os.close(self.master)
                return
            time.sleep(0.01)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.master)


# The keys as xterm sends them in the keypad mode the program turns on.
UP, DOWN, ENTER, ESC = b"\x1bOA", b"\x1bOB", b"\r", b"\x1b"
ALL_FIELDS = [b"b", b"s"] + [DOWN, b"s"] * (len(FIELDS) - 1) + [b"b"]


# Each operation: the keys that lead to it (each waited for), the key that
# starts it, and what follows to leave it before quitting.
def validation(records):
    return [b"v", b"d", ENTER], ENTER, []


def locate_keys(needle):
    return [b"b", b"s", b"b", b"l", ENTER] + [bytes([c]) for c in needle] + [ENTER, ENTER, ENTER], \
        b"y", [b"n", ESC, ESC, ESC]


def locate(records):
    return locate_keys(LAST_NAME)


def locate_common(records):
    return locate_keys(common_needle(records))


def record_report(records):
    # Every field of every record, from the first: the count is typed.
    count = [bytes([c]) for c in str(records).encode()]
    return ALL_FIELDS + [b"p", b"m", ENTER] + count + [ENTER, b"y", b"d", ENTER], ENTER, [ESC, ESC]


def restructure(records):
    # AMOUNT (the third field) from 10 to 12 bytes: every record is rebuilt.
    steps = [b"f", DOWN, DOWN, ENTER, ENTER, b"\x1b[3~", b"\x1b[3~", b"\x1b[3~", b"1", b"2", ENTER, ESC,
             b"w", b"r", ENTER]
    return steps, b"y" + ENTER, []


def restructure_adding(records):
    # A fifth field, C of 10, after the last: the records keep their bytes
    # and gain ten blanks each.
    steps = [b"f", DOWN, DOWN, DOWN, DOWN, ENTER] + [bytes([c]) for c in b"NOTE"] + [ENTER, b"c", ENTER] + \
            [b"1", b"0", ENTER, ESC, b"w", b"r", ENTER]
    return steps, b"y" + ENTER, []


def pack(records):
    return [b"2"], b"p", []


def read_loop(path):
    start = time.perf_counter()
    fd = os.open(path, os.O_RDONLY)
    while os.read(fd, 131072):
        pass
    os.close(fd)
    return time.perf_counter() - start


def copy_loop(path, copy, flush):
    """The floor of a copy: a 1 MiB read and write loop in this process,
    flushed to the disk when flush is set."""
    start = time.perf_counter()
    source = os.open(path, os.O_RDONLY)
    target = os.open(copy, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    while True:
        block = os.read(source, 1 << 20)
        if not block:
            break
        os.write(target, block)
    if flush:
        os.fsync(target)
    os.close(source)
    os.close(target)
    seconds = time.perf_counter() - start
    os.remove(copy)
    return seconds


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, **kwargs)
    return time.perf_counter() - start


def cat_to_copy(path, copy):
    with open(copy, "wb") as out:
        seconds = timed(["cat", path], stdout=out)
    os.remove(copy)
    return seconds


def cp_and_sync(path, copy):
    start = time.perf_counter()
    subprocess.run(["cp", path, copy], check=True)
    subprocess.run(["sync", copy], check=True)
    seconds = time.perf_counter() - start
    os.remove(copy)
    return seconds


def run_program(binary, directory, operation, records):
    """One run: start, lead in, time the operation, leave, quit."""
    program = Program(binary, directory)
    try:
        deadline = time.time() + 10
        while not program.waiting_for_key():
            if time.time() > deadline:
                raise RuntimeError("the program never asked for a key")
            time.sleep(0.001)
        program.press(b" ")  # the banner
        lead, start_key, leave = operation(records)
        for key in lead:
            program.press(key)
        program.settle()
        sent_before = program.received
        seconds = program.press(start_key)
        program.settle()
        sent = program.received - sent_before
        if os.environ.get("TALVOR_BENCH_DEBUG"):
            print("   ", operation.__name__, "%.1f ms" % (seconds * 1000), sent, "bytes;",
                  {name: os.path.getsize(os.path.join(directory, name)) for name in os.listdir(directory)})
        for key in leave:
            program.press(key)
        rss = program.peak_memory()
    finally:
        program.finish()
    return seconds, sent, rss


def fresh_directory(work, source, name):
    directory = os.path.join(work, name)
    shutil.rmtree(directory, ignore_errors=True)
    os.mkdir(directory)
    shutil.copy(source, os.path.join(directory, "T.DBF"))
    return directory


def median_figures(floors, limits, runs):
    """The medians of one program's runs: (seconds, bytes sent, peak KiB) each."""
    seconds = [run[0] for run in runs]
    return (statistics.median(floors), statistics.median(limits), statistics.median(seconds),
            statistics.median(s / l for s, l in zip(seconds, limits)),
            statistics.median(s / f for s, f in zip(seconds, floors)),
            int(statistics.median(run[1] for run in runs)), max(run[2] for run in runs))


def measure(binaries, work, table, records, operation, limit, floor, pairs, rewrites):
    """Floor, limit and each program in turn; returns the medians of each
    program's figures against the same floors and limits."""
    floors, limits, runs = [], [], [[] for _ in binaries]
    directory = None
    for pair in range(pairs):
        if rewrites or directory is None:
            directory = fresh_directory(work, table, "run")
        path = os.path.join(directory, "T.DBF")
        floor_seconds = floor(path) if floor else None
        limit_seconds = limit(path)
        floors.append(limit_seconds if floor_seconds is None else floor_seconds)  # the read loop is its own floor
        limits.append(limit_seconds)
        # Every other pair the programs take their turns the other way round.
        order = list(enumerate(binaries))
        for turn, (index, binary) in enumerate(order if pair % 2 == 0 else order[::-1]):
            if rewrites and turn > 0:
                directory = fresh_directory(work, table, "run")
            leftover = os.path.join(directory, "TALVOR.TXT")
            if os.path.exists(leftover):
                os.remove(leftover)
            runs[index].append(run_program(binary, directory, operation, records))
    return [median_figures(floors, limits, program_runs) for program_runs in runs]


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    binaries = [os.path.abspath(args[0])]
    pairs, records, small, big, only = 7, 1000000, 100000, 10000000, None
    for i, arg in enumerate(args):
        if arg == "--pairs": pairs = int(args[i + 1])
        if arg == "--records": records = int(args[i + 1])
        if arg == "--small": small = int(args[i + 1])
        if arg == "--big": big = int(args[i + 1])
        if arg == "--only": only = args[i + 1].split(",")
        if arg == "--against": binaries.append(os.path.abspath(args[i + 1]))
    work = tempfile.mkdtemp(prefix="talvor-bench-")
    try:
        tables = {"plain": (os.path.join(work, "source.dbf"), write_table),
                  "numbered": (os.path.join(work, "numbered.dbf"), write_numbered_table)}
        copy = os.path.join(work, "copy.dbf")
        copied = lambda p: cat_to_copy(p, copy)
        synced = lambda p: cp_and_sync(p, copy)
        copy_floor = lambda p: copy_loop(p, copy, False)
        flushed_floor = lambda p: copy_loop(p, copy, True)
        plans = [
            ("validation to a disk report", "plain", "read at cat speed", validation, read_loop, None,
             False),
            ("locate, a first byte of its own", "plain", "read at cat speed", locate, read_loop, None,
             False),
            ("locate, a first byte all share", "numbered", "read at cat speed", locate_common, read_loop,
             None, False),
            ("multiple-record report to disk", "plain", "cat file > copy", record_report, copied, copy_floor,
             False),
            ("restructure adding a field", "plain", "cp + sync", restructure_adding, synced, flushed_floor,
             True),
            ("restructure widening a number", "plain", "cp + sync", restructure, synced, flushed_floor, True),
            ("pack, 10 % deleted", "plain", "cp + sync", pack, synced, flushed_floor, True),
        ]
        if only:
            plans = [plan for plan in plans if plan[3].__name__ in only]
        rows = []
        for size in [records] + [extra for extra in (small, big) if extra > 0]:
            label = "%s records" % format(size, ",")
            for kind in sorted({plan[1] for plan in plans}):
                table, write = tables[kind]
                write(table, size)
                read_loop(table)  # the page cache holds the table from here on
                loop = statistics.median(read_loop(table) for _ in range(7))
                cat = statistics.median(timed(["cat", table], stdout=subprocess.DEVNULL) for _ in range(7))
                print("%s, %s table: 128 KiB read loop %.1f ms, cat %.1f ms: the loop is %.2fx cat" %
                      (label, kind, loop * 1000, cat * 1000, loop / cat), flush=True)
            for name, kind, limit_name, operation, limit, floor, rewrites in plans:
                each = measure(binaries, work, tables[kind][0], size, operation, limit, floor, pairs,
                               rewrites)
                for index, figures in enumerate(each):
                    mark = "" if index == 0 else " [%s]" % os.path.basename(binaries[index])
                    rows.append(("%s, %s%s" % (name, label, mark), limit_name) + figures)
                print("  done: %s, %s" % (name, label), flush=True)
        print()
        print("%-64s %-17s %8s %9s %9s %7s %8s %11s %9s" %
              ("operation", "limit", "floor ms", "limit ms", "TALVOR ms", "ratio", "to floor", "terminal B",
               "max RSS"))
        for name, limit_name, floor_s, limit_s, program_s, ratio, floor_ratio, sent, rss in rows:
            print("%-64s %-17s %8.1f %9.1f %9.1f %6.2fx %7.2fx %11d %5d KiB" %
                  (name, limit_name, floor_s * 1000, limit_s * 1000, program_s * 1000, ratio, floor_ratio,
                   sent, rss))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
