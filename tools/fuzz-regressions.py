#!/usr/bin/python3
"""Writes the kept regression inputs of the fuzz targets, small damaged files
of the kinds earlier faults were about, into tests/fuzz/cases/<target>/.

  fuzz-regressions.py [CASES_DIR]   (default: tests/fuzz/cases beside tools/)

The same bytes every run; make test replays them through their targets.
"""
import os
import struct
import sys

TABLE_TARGETS = ["load", "validate", "browse", "restructure", "pack"]
FIELDS = [("NAME", "C", 6, 0), ("BORN", "D", 8, 0), ("AMOUNT", "N", 6, 2), ("OK", "L", 1, 0)]
RECORDS = [[b"ANN", b"19991231", b"12.50", b"T"], [b"BOB", b"20260229", b"-3", b"?"]]


def table(fields, records=RECORDS, count=None):
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    count = len(records) if count is None else count
    out = struct.pack("<BBBBIHH20x", 3, 126, 12, 1, count, header_length, record_length)
    for name, kind, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name, kind, length, decimals)
    out += b"\r"
    for values in records:
        out += b" "
        for (_, kind, length, _), value in zip(fields, values):
            pad = b" " * (length - len(value))
            out += pad + value if kind == b"N" else value + pad
    return out + b"\x1a"


PLAIN = [(name.encode(), kind.encode(), length, decimals) for name, kind, length, decimals in FIELDS]


def with_field(slot, name=None, kind=None):
    changed = list(PLAIN)
    old = changed[slot]
    changed[slot] = (old[0] if name is None else name, old[1] if kind is None else kind, old[2], old[3])
    return changed


def table_cases():
    whole = table(PLAIN)
    first_record = 32 + 32 * len(PLAIN) + 1
    return {
        # a zero type byte in a middle descriptor ends no scan of the fields
        "zero-type-in-middle.dbf": table(with_field(1, kind=b"\0")),
        # a name beginning with a digit ends no list of fields
        "field-named-2nd.dbf": table(with_field(2, name=b"2ND")),
        # the second descriptor's name is all zero bytes
        "second-name-zero.dbf": table(with_field(1, name=b"")),
        # the header claims more records than the file holds
        "more-records-claimed.dbf": table(PLAIN, count=40),
        # the file ends inside the second record
        "ends-inside-record.dbf": whole[:first_record + 22 + 9],
    }


def mem_entry(name, type_byte, length, decimals):
    return struct.pack("<11sB4xBB14x", name, type_byte, length, decimals)


def index_header(offset, key, size):
    block = bytearray(size)
    block[offset:offset + len(key)] = key[:max(0, size - offset)]
    return bytes(block)


def other_cases():
    return {
        "memfile": {
            # a text entry whose length (decimals byte high) runs far past the file
            "text-length-past-end.mem": mem_entry(b"CITY", 0xC3, 0xFF, 0xFF) + b"Oslo\0",
            # a number entry cut inside its double, then nothing
            "number-cut.mem": mem_entry(b"TOTAL", 0xCE, 12, 2) + b"\x00\x00\x40",
        },
        "index": {
            # shorter than the key offset of each kind plus 56 bytes: the key runs to the end
            "shorter-than-key.ntx": index_header(22, b"CITY+NAME", 40),
            # a key with no ending zero within its 56 bytes, nor for long after
            "key-without-end.ntx": index_header(22, b"K" * 300, 512),
        },
        "colours": {
            # too few lines, the last one cut inside its number and without a line end
            "cut-short.clr": b" 31\r\n 27\r\n 11",
            # numbers out of range and a long line
            "out-of-range.clr": b"999\r\n-12\r\n" + b"7" * 300 + b"\r\n" * 15,
        },
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fuzz", "cases")
    plan = {target: table_cases() for target in TABLE_TARGETS}
    plan.update(other_cases())
    for target, cases in plan.items():
        directory = os.path.join(root, target)
        os.makedirs(directory, exist_ok=True)
        for name, data in cases.items():
            with open(os.path.join(directory, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
