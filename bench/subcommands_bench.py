#!/usr/bin/python3
"""The subcommands for scripts against their limits, in one run:

    subcommands_bench.py <talvor binary> [--pairs N] [--records N]

  export --format=csv  against `cat table > file`, and against pgdbf when
                       it is installed (the same table, to a file);
  validate -o FILE     against the full screen's validation to a disk
                       report, on a pseudo-terminal (pty_bench.py);
  import --from CSV    of the exported CSV into an empty copy, against
                       `cat file.csv > file`.

Program and limit alternate run by run; each figure is the median of the
per-pair ratios.  The table is pty_bench.py's: 1,000,000 records of 70
bytes by default.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_bench  # noqa: E402


def seconds_of(command, output, statuses=(0,)):
    """Seconds a command takes with its standard output into a file."""
    with open(output, "wb") as out:
        start = time.perf_counter()
        status = subprocess.run(command, stdout=out, stderr=subprocess.DEVNULL).returncode
        seconds = time.perf_counter() - start
    if status not in statuses:
        raise RuntimeError("%s ended with status %d" % (" ".join(command), status))
    os.remove(output)
    return seconds


def pairs_of(pairs, program, limit):
    """The median ratio and times of program against limit, alternating."""
    ratios, programs, limits = [], [], []
    for _ in range(pairs):
        limits.append(limit())
        programs.append(program())
        ratios.append(programs[-1] / limits[-1])
    return statistics.median(ratios), statistics.median(programs), statistics.median(limits)


def report(name, against, figures, target):
    ratio, program, limit = figures
    verdict = "" if target is None else ("  (target %.1fx: %s)" % (target, "met" if ratio <= target else "MISSED"))
    print("%-28s %7.3f s  %-34s %7.3f s  ratio %5.2f%s" % (name, program, against, limit, ratio, verdict))


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    binary = os.path.abspath(args[0])
    pairs, records = 5, 1000000
    for i, arg in enumerate(args):
        if arg == "--pairs": pairs = int(args[i + 1])
        if arg == "--records": records = int(args[i + 1])
    work = tempfile.mkdtemp(prefix="talvor-subcommands-")
    try:
        table = os.path.join(work, "T.DBF")
        pty_bench.write_table(table, records)
        out = os.path.join(work, "out")
        print("== %d records of %d bytes" % (records, pty_bench.RECORD))
        export = lambda: seconds_of([binary, "export", table], out)
        cat = lambda: seconds_of(["cat", table], out)
        report("export --format=csv", "cat table > file", pairs_of(pairs, export, cat), 3.0)
        if shutil.which("pgdbf"):
            pgdbf = lambda: seconds_of(["pgdbf", table], out)
            report("export --format=csv", "pgdbf table > file", pairs_of(pairs, export, pgdbf), 1.0)
        else:
            print("pgdbf is not installed: no comparison with it")
        directory = pty_bench.fresh_directory(work, table, "screen")
        # Every tenth record of the table has a bad amount: status 1.
        validate = lambda: seconds_of([binary, "validate", "-o", os.path.join(work, "report"), table], out, (1,))
        def screen():
            leftover = os.path.join(directory, "TALVOR.TXT")
            if os.path.exists(leftover):
                os.remove(leftover)  # else the program asks whether to overwrite it
            return pty_bench.run_program(binary, directory, pty_bench.validation, records)[0]
        report("validate -o FILE", "the full screen's V to a disk file", pairs_of(pairs, validate, screen), 1.2)
        csv_file = os.path.join(work, "T.CSV")
        # The bad amounts of the table would stop the import at once.
        exported = subprocess.run([binary, "export", table], check=True, stdout=subprocess.PIPE).stdout
        with open(csv_file, "wb") as f:
            f.write(exported.replace(b",abc,", b",0.00,"))
        empty = os.path.join(work, "EMPTY.DBF")
        shutil.copy(table, empty)
        subprocess.run([binary, "zap", "--yes", empty], check=True)
        target = os.path.join(work, "I.DBF")
        def imported():
            for name in (target, os.path.join(work, "I.OLD")):
                if os.path.exists(name):
                    os.remove(name)
            shutil.copy(empty, target)
            return seconds_of([binary, "import", target, "--from", csv_file], out)
        cat_csv = lambda: seconds_of(["cat", csv_file], out)
        report("import --from CSV", "cat file.csv > file", pairs_of(pairs, imported, cat_csv), 5.0)
        # The import syncs the new table before it takes the table's name;
        # cat does not: the same with the copy synced.
        def cat_csv_synced():
            start = time.perf_counter()
            with open(out, "wb") as f:
                subprocess.run(["cat", csv_file], check=True, stdout=f)
                os.fsync(f.fileno())
            seconds = time.perf_counter() - start
            os.remove(out)
            return seconds
        report("import --from CSV", "cat file.csv > file + fsync", pairs_of(pairs, imported, cat_csv_synced), 5.0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
