#!/usr/bin/python3
"""The demo directory that `make run` opens: the same bytes on every run,
tables an independent reader accepts, and a colour file that shows the
highlights.

    demo_data.py <talvor_demo_data binary> <installed TALVOR.CLR>

Exit 0 passed, 1 failed.
"""
import datetime
import filecmp
import os
import struct
import subprocess
import sys
import tempfile

import dbfread

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def generate(tool, directory):
    result = subprocess.run([tool, directory], capture_output=True, text=True)
    check(result.returncode == 0, "the generator failed: " + result.stderr)


def check_tables(directory):
    """Record counts, deleted records, memo texts and a long character field."""
    expected = {"CUSTOMER.DBF": (15, 3), "NOTES.DBF": (4, 0), "READINGS.DBF": (5000, 0),
                "PARTS.DBF": (6, 0)}
    for name, (count, deleted) in expected.items():
        table = dbfread.DBF(os.path.join(directory, name), load=True)
        check(len(table.records) + len(table.deleted) == count, name + ": record count")
        check(len(table.deleted) == deleted, name + ": deleted records")
        with open(os.path.join(directory, name), "rb") as raw:
            header = raw.read(12)
        check(struct.unpack("<I", header[4:8])[0] == count, name + ": header record count")
        check(header[1:4] == bytes([126, 12, 1]), name + ": last update 12/01/2026")
    notes = dbfread.DBF(os.path.join(directory, "NOTES.DBF"), load=True)
    bodies = [record["BODY"] for record in notes.records]
    check(sum(1 for body in bodies if body) == 3 and None in bodies, "NOTES.DBT memo texts")
    parts = dbfread.DBF(os.path.join(directory, "PARTS.DBF"))
    lengths = {field.name: field.length for field in parts.fields}
    check(len(lengths) == 20 and lengths["NOTE"] == 300, "PARTS.DBF: 20 fields, NOTE of 300")
    check(list(parts)[0]["ACTIVE"] is True, "PARTS.DBF: fields after the long one line up")


def mem_entries(path):
    """(name, type byte, value bytes) of each entry up to the 1Ah byte."""
    data = open(path, "rb").read()
    sizes = {0xCE: lambda h: 8, 0xC4: lambda h: 8, 0xCC: lambda h: 1,
             0xC3: lambda h: h[16] + 256 * h[17]}
    entries, at = [], 0
    while at < len(data) and data[at] != 0x1A:
        head = data[at:at + 32]
        size = sizes[head[11]](head)
        entries.append((head[:11].split(b"\0")[0].decode(), head[11], data[at + 32:at + 32 + size]))
        at += 32 + size
    check(at == len(data) - 1, "SETTINGS.MEM ends with one 1Ah byte")
    return entries


def check_other_files(directory):
    entries = {name: (kind, value) for name, kind, value in
               mem_entries(os.path.join(directory, "SETTINGS.MEM"))}
    check(sorted({kind for kind, _ in entries.values()}) == [0xC3, 0xC4, 0xCC, 0xCE],
          "SETTINGS.MEM holds every type")
    check(entries["COMPANY"][1] == b"Northern Supply Ltd\0", "SETTINGS.MEM text value")
    check(struct.unpack("<d", entries["VATRATE"][1])[0] == 17.5, "SETTINGS.MEM number")
    julian = datetime.date(2027, 3, 31).toordinal() + 1721425
    check(struct.unpack("<d", entries["YEAREND"][1])[0] == julian, "SETTINGS.MEM date 03/31/2027")
    for name, offset, key in (("CUSTNAME.NTX", 22, b"UPPER(NAME)"), ("CUSTID.NDX", 24, b"ID")):
        block = open(os.path.join(directory, name), "rb").read(512)
        check(block[offset:offset + 56].split(b"\0")[0] == key, name + ": key expression")
    lines = open(os.path.join(directory, "TALVOR.CLR"), "rb").read().split(b"\r\n")
    check(len(lines) == 18 and lines[-1] == b"", "TALVOR.CLR: 17 CRLF lines")
    slots = [int(line) for line in lines[:17]]
    check(slots[2] != slots[1] and slots[4] != slots[3] and slots[5] != slots[0],
          "TALVOR.CLR: highlighted slots differ from the plain ones")
    installed = open(sys.argv[2], "rb").read()
    check(open(os.path.join(directory, "TALVOR.CLR"), "rb").read() == installed,
          "TALVOR.CLR: the installed default is not the demo's scheme")


def main():
    tool = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="talvor-demo.") as work:
        first, second = os.path.join(work, "a"), os.path.join(work, "b")
        generate(tool, first)
        generate(tool, second)
        names = sorted(os.listdir(first))
        match, mismatch, errors = filecmp.cmpfiles(first, second, names, shallow=False)
        check(not mismatch and not errors, "two runs differ: %s" % (mismatch + errors))
        if not failures:
            check_tables(first)
            check_other_files(first)
    for failure in failures:
        print("FAIL:", failure)
    print("PASS" if not failures else "%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
