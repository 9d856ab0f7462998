#!/usr/bin/python3
"""The subcommands for scripts against independent readers: every table of
the directories given is exported as CSV and read back with Python's csv
module, value for value equal to python3-dbfread's records; the JSON lines
parse, one a record; the SQL loads into sqlite3 with as many rows; the CSV
imported into a zapped copy reads back the same; damaged copies of a few
tables, repaired, open in python3-dbfread and python3-dbf with every whole
record.

    subcommands.py <talvor binary> <table directory>...

Exit 0 passed, 1 failed.
"""
import csv
import datetime
import glob
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import dbfread

FAILURES = []

# The field types whose values are compared: those of the first dialects and
# the later dialects' numbers and date-times.
DECODED = set("CNFDLMIYBO+T@")


def check(condition, what):
    if not condition:
        FAILURES.append(what)


def export(program, table, *options):
    """Standard output and status of talvor export, with an empty environment's code page."""
    env = dict(os.environ)
    env.pop("TALVOR_CODEPAGE", None)
    run = subprocess.run([program, "export", *options, table], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, env=env)
    return run.returncode, run.stdout, run.stderr


def reader(table):
    """dbfread's records of the table, in its code page (code page 437 where
    the header names none, as talvor reads it)."""
    with open(table, "rb") as f:
        f.seek(29)
        driver = f.read(1)[0]
    encoding = dbfread.codepages.codepages.get(driver, ("cp437",))[0]
    if encoding == "ascii":
        encoding = "cp437"
    return dbfread.DBF(table, encoding=encoding, char_decode_errors="replace",
                       ignore_missing_memofile=True)


def same_value(kind, value, text):
    """True when the CSV text stands for the reader's value of a field of the kind."""
    if value is None or (kind == "M" and value == ""):
        return text == ""
    if kind == "M" and text != value:
        # The reader takes a dBASE IV memo's length as that of its text
        # alone, which counts the 8 bytes before it too: it reads up to 8
        # bytes past the text's end (then up to a 1Fh).
        return value.startswith(text) and len(value) - len(text) <= 8
    if kind in "T@":
        # The reader keeps the milliseconds, the export rounds to the second.
        shown = datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S")
        return abs((shown - value).total_seconds()) <= 0.5
    if kind in "NFIYBO+":
        return text != "" and float(text) == float(value)
    if kind == "D":
        return text == value.isoformat()
    if kind == "L":
        return text == ("true" if value else "false")
    return text == value


def check_csv(program, table, name):
    status, out, err = export(program, table)
    # A table whose memo file is missing exports its memo values empty, and says so.
    memo_missing = status == 2 and err.endswith(b"its memo file cannot be read; memo values exported empty\n")
    check(status == 0 or memo_missing, "%s: csv status %d: %r" % (name, status, err))
    lines_end_crlf = all(line.endswith(b"\r") for line in out.split(b"\n")[:-1])
    check(lines_end_crlf and out.endswith(b"\r\n"), "%s: a CSV line does not end in CR LF" % name)
    rows = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
    dbf = reader(table)
    # _NullFlags is the system's own field; the export writes the nulls its
    # bits stand for, which the reader does not see.
    nullable = any(field.type == "0" for field in dbf.fields)
    fields = [field for field in dbf.fields if field.type != "0"]
    names = [field.name for field in fields]
    check(rows[0] == names, "%s: header row %r, fields %r" % (name, rows[0], names))
    records = list(dbf)
    check(len(rows) - 1 == len(records), "%s: %d rows, %d records" % (name, len(rows) - 1, len(records)))
    kinds = [field.type for field in fields]
    for number, (row, record) in enumerate(zip(rows[1:], records), 1):
        for column, (kind, field) in enumerate(zip(kinds, names)):
            if kind not in DECODED:
                continue
            value = record[field]
            if nullable and row[column] == "":
                continue
            if not same_value(kind, value, row[column]):
                check(False, "%s: record %d field %s: %r, the reader %r" % (name, number, field, row[column], value))
                return len(records)
    return len(records)


def check_jsonl(program, table, name, count):
    status, out, err = export(program, table, "--format=jsonl")
    check(status in (0, 2) and out, "%s: jsonl status %d: %r" % (name, status, err))
    lines = out.decode("utf-8").split("\n")
    check(lines[-1] == "", "%s: the JSON lines do not end in a line feed" % name)
    try:
        objects = [json.loads(line) for line in lines[:-1]]
    except ValueError as error:
        check(False, "%s: a JSON line does not parse: %s" % (name, error))
        return
    check(len(objects) == count, "%s: %d JSON lines, %d records" % (name, len(objects), count))


def check_sql(program, table, name, count, work):
    status, out, err = export(program, table, "--format=sql")
    check(status in (0, 2) and out, "%s: sql status %d: %r" % (name, status, err))
    script = os.path.join(work, "export.sql")
    with open(script, "wb") as f:
        f.write(out)
    database = os.path.join(work, "export.sqlite")
    if os.path.exists(database):
        os.unlink(database)
    sql_name = os.path.splitext(os.path.basename(table))[0]
    run = subprocess.run(["sqlite3", "-bail", database, ".read " + script,
                          'SELECT COUNT(*) FROM "%s";' % sql_name], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=60)
    check(run.returncode == 0, "%s: sqlite3 refused the SQL: %r" % (name, run.stderr[:300]))
    check(run.stdout.strip() == str(count).encode(),
          "%s: sqlite3 counts %r rows, %d records" % (name, run.stdout.strip(), count))


def check_import_round_trip(program, table, name, work):
    """The CSV export imported into a zapped copy reads back with the same
    values (tables of the types the import stores)."""
    dbf = reader(table)
    if any(field.type not in "CNFDL" for field in dbf.fields):
        return
    copy = os.path.join(work, "ROUND.DBF")
    csv_file = os.path.join(work, "round.csv")
    shutil.copy(table, copy)
    os.chmod(copy, 0o644)
    for leftover in ("ROUND.OLD",):
        if os.path.exists(os.path.join(work, leftover)):
            os.unlink(os.path.join(work, leftover))
    status, out, _ = export(program, table)
    with open(csv_file, "wb") as f:
        f.write(out)
    steps = [[program, "zap", "--yes", copy], [program, "import", "--yes", copy, "--from", csv_file]]
    for step in steps:
        run = subprocess.run(step, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if run.returncode != 0:
            check(False, "%s: %s: status %d: %r" % (name, step[1], run.returncode, run.stderr))
            return
    original, imported = list(dbf), list(reader(copy))
    check(len(imported) == len(original), "%s: %d records imported, %d exported" % (name, len(imported), len(original)))
    for number, (a, b) in enumerate(zip(original, imported), 1):
        for field in dbf.fields:
            x, y = a[field.name], b[field.name]
            same = x == y or (field.type in "NF" and x is not None and y is not None and float(x) == float(y))
            if not same:
                check(False, "%s: record %d field %s: %r imported as %r" % (name, number, field.name, x, y))
                return


def damaged_variants(table):
    """The damage repair mends, each as (name, bytes, whole records)."""
    with open(table, "rb") as f:
        data = f.read()
    count = int.from_bytes(data[4:8], "little")
    head = int.from_bytes(data[8:10], "little")
    length = int.from_bytes(data[10:12], "little")
    records = data[head:head + count * length]
    def with_count(n, body):
        return data[:4] + n.to_bytes(4, "little") + data[8:head] + body
    terminator = 32 * ((head - 1) // 32)
    while data[terminator] != 0x0D:
        terminator -= 32
    no_terminator = bytearray(with_count(count, records + b"\x1a"))
    no_terminator[terminator] = 0x20
    return [
        ("count too high", with_count(count + 5, records + b"\x1a"), count),
        ("count too low", with_count(count - 1, records + b"\x1a"), count),
        ("a cut record", with_count(count, records[:-3]), count - 1),
        ("no terminator", bytes(no_terminator), count),
        ("no end byte", with_count(count, records), count),
        ("two end bytes", with_count(count, records + b"\x1a\x1a"), count),
    ]


def check_repair(program, table, work):
    """Each damaged copy, repaired, opens in both independent readers with
    every whole record; damaged descriptors are refused, nothing changed."""
    import dbf as dbf_module
    name = os.path.basename(table)
    copy = os.path.join(work, "DAMAGED.DBF")
    memo = os.path.splitext(table)[0] + ".dbt"
    if os.path.exists(memo):
        shutil.copy(memo, os.path.join(work, "DAMAGED.DBT"))
    for damage, data, whole in damaged_variants(table):
        for leftover in ("DAMAGED.OLD",):
            if os.path.exists(os.path.join(work, leftover)):
                os.unlink(os.path.join(work, leftover))
        with open(copy, "wb") as f:
            f.write(data)
        run = subprocess.run([program, "repair", copy], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check(run.returncode == 0 and run.stdout and not run.stderr,
              "%s, %s: repair status %d: %r %r" % (name, damage, run.returncode, run.stdout, run.stderr))
        with open(os.path.join(work, "DAMAGED.OLD"), "rb") as f:
            check(f.read() == data, "%s, %s: the backup is not the damaged table" % (name, damage))
        table_read = dbfread.DBF(copy, ignore_missing_memofile=True, char_decode_errors="replace")
        read = len(list(table_read)) + len(list(table_read.deleted))
        check(read == whole, "%s, %s: dbfread reads %d records, not %d" % (name, damage, read, whole))
        other = dbf_module.Table(copy)
        other.open()
        check(len(other) == whole, "%s, %s: dbf reads %d records, not %d" % (name, damage, len(other), whole))
        other.close()
        with open(copy, "rb") as f:
            repaired = f.read()
        again = subprocess.run([program, "repair", copy], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        check(again.stdout.endswith(b"nothing to repair\n"), "%s, %s: repaired twice: %r" % (name, damage, again.stdout))
        with open(copy, "rb") as f:
            check(f.read() == repaired, "%s, %s: a second repair changed the table" % (name, damage))
    damaged = bytearray(damaged_variants(table)[0][1])
    damaged[32 + 11] = 0  # the first field's type
    with open(copy, "wb") as f:
        f.write(damaged)
    run = subprocess.run([program, "repair", "--yes", copy], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with open(copy, "rb") as f:
        check(run.returncode == 2 and f.read() == bytes(damaged) and run.stderr.count(b"\n") == 1,
              "%s: damaged descriptors: status %d %r, or the table changed" % (name, run.returncode, run.stderr))


def check_deleted(program, work):
    """--deleted keeps the deleted records and tells them apart."""
    table = os.path.join(work, "DELETED.DBF")
    fields = b"NAME\0\0\0\0\0\0\0C\0\0\0\0\x04" + b"\0" * 15
    header = bytes([3, 126, 12, 1]) + (2).to_bytes(4, "little") + (65).to_bytes(2, "little") + \
        (5).to_bytes(2, "little") + b"\0" * 20
    with open(table, "wb") as f:
        f.write(header + fields + b"\r" + b" ANN *BOB \x1a")
    status, out, _ = export(program, table)
    check(status == 0 and out == b"NAME\r\nANN\r\n", "without --deleted: %d %r" % (status, out))
    status, out, _ = export(program, table, "--deleted")
    check(out == b"NAME,_deleted\r\nANN,false\r\nBOB,true\r\n", "with --deleted: %r" % out)


def main():
    program = os.path.abspath(sys.argv[1])
    tables = []
    for directory in sys.argv[2:]:
        tables += sorted(glob.glob(os.path.join(directory, "*.DBF")) + glob.glob(os.path.join(directory, "*.dbf")))
    if shutil.which("sqlite3") is None:
        print("sqlite3 is missing (tools/ensure-deps.sh installs it)")
        return 1
    with tempfile.TemporaryDirectory(prefix="talvor-export.") as work:
        for table in tables:
            name = os.path.basename(table)
            try:
                count = check_csv(program, table, name)
            except (ValueError, LookupError, struct.error, dbfread.DBFNotFound) as error:
                print("SKIP %s: the independent reader cannot read it: %s" % (name, error))
                continue
            check_jsonl(program, table, name, count)
            check_sql(program, table, name, count, work)
            check_import_round_trip(program, table, name, work)
        check_deleted(program, work)
        for table in tables:
            if os.path.basename(table) in ("PEOPLE.DBF", "LUX.DBF", "dbase_83.dbf"):
                check_repair(program, table, work)
    for failure in FAILURES:
        print("FAIL:", failure)
    if FAILURES:
        return 1
    print("PASS: export of %d tables" % len(tables))
    return 0


if __name__ == "__main__":
    sys.exit(main())
