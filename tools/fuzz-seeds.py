#!/usr/bin/python3
"""Writes the generated seeds of the fuzzers into a directory: one table
for every id byte, holding a field of each type, one table for each field
type (the usual letters and a few others) with sample values, and memory
files with a variable of each type."""
import os
import struct
import sys

FIELDS = [("NAME", "C", 10, 0), ("BORN", "D", 8, 0), ("OK", "L", 1, 0), ("NOTES", "M", 10, 0),
          ("AMOUNT", "N", 8, 2), ("RATE", "F", 12, 4)]
SAMPLES = {"C": [b"ANN", b"", b"\xe9t\xe9"], "D": [b"19991231", b"", b"2026022X"],
           "L": [b"T", b"?", b"n"], "M": [b"1", b"", b"-3"], "N": [b"12.50", b"", b"-9e9"],
           "F": [b"3.1415", b"", b"1e308"], "B": [b"\x00" * 4], "I": [b"\x01\x00\x00\x00"],
           "@": [b"\x00" * 8], "0": [b"\x7f"]}
LENGTHS = {"C": 10, "D": 8, "L": 1, "M": 10, "N": 8, "F": 12, "B": 8, "I": 4, "@": 8, "0": 1}


def table(id_byte, fields, records):
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = struct.pack("<BBBBIHH20x", id_byte, 126, 12, 1, len(records), header_length, record_length)
    for name, kind, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), length, decimals)
    out += b"\r"
    for values in records:
        out += b" "
        for (name, kind, length, decimals), value in zip(fields, values):
            value = value[:length]
            pad = b" " * (length - len(value))
            out += pad + value if kind in "NF" else value + pad
    return out + b"\x1a"


def mem_entry(name, type_byte, length, decimals, value):
    return struct.pack("<11sB4xBB14x", name.encode(), type_byte, length, decimals) + value


def mem_file():
    text = b"Oslo"
    size = len(text) + 1
    return (mem_entry("CITY", 0xC3, size & 0xFF, size >> 8, text + b"\0")
            + mem_entry("WHEN", 0xC4, 1, 0, struct.pack("<d", 2461000.0))
            + mem_entry("DONE", 0xCC, 1, 0, b"\x01")
            + mem_entry("TOTAL", 0xCE, 12, 2, struct.pack("<d", -1234.5))
            + mem_entry("ODD", 0x41, 0, 0, b"") + b"\x1a")


def main(directory):
    os.makedirs(directory, exist_ok=True)
    sample = [[SAMPLES[f[1]][0] for f in FIELDS]]
    for id_byte in range(256):
        with open(os.path.join(directory, "id%02X.dbf" % id_byte), "wb") as out:
            out.write(table(id_byte, FIELDS, sample))
    for kind, values in SAMPLES.items():
        fields = [("F" + str(ord(kind)), kind, LENGTHS[kind], 2 if kind in "NF" else 0)]
        with open(os.path.join(directory, "type%02X.dbf" % ord(kind)), "wb") as out:
            out.write(table(0x03, fields, [[v] for v in values]))
    with open(os.path.join(directory, "vars.mem"), "wb") as out:
        out.write(mem_file())


if __name__ == "__main__":
    main(sys.argv[1])
