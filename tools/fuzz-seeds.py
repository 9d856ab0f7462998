#!/usr/bin/python3
"""Writes the generated seeds of the fuzzers into a directory.

  fuzz-seeds.py DIR          one table for every id byte, holding a field of
                             each type, one table for each field type (the
                             usual letters and a few others) with sample
                             values, and memory files with a variable of each
                             type
  fuzz-seeds.py DIR index    index file headers: keys at the offsets of each
                             kind, keys of 56 characters without an end,
                             files cut short of their key, bytes of 80h up
  fuzz-seeds.py DIR colours  colour files: the saved form, an 18th line, too
                             few lines, LF line ends, values out of range,
                             signs, letters, long lines, no final line end
"""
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


def index_header(keys, size=1024):
    """A header block of size bytes with each (offset, key) written in."""
    block = bytearray(size)
    for offset, key in keys:
        block[offset:offset + len(key)] = key
    return bytes(block[:size])


INDEX_SEEDS = {
    "ntx": index_header([(22, b"UPPER(NAME)")]),
    "ndx": index_header([(24, b"CITY+STR(ZIP,5)")]),
    "idx": index_header([(16, b"DTOS(BORN)")]),
    "all": index_header([(16, b"ZIP\0"), (22, b"QQCITY")]),
    "long": index_header([(16, b"K" * 80)]),
    "short": index_header([(22, b"UPPER(NAME)")], 30),
    "high": index_header([(22, bytes(range(0x80, 0xB8)))]),
    "empty": b"",
}

COLOUR_SEEDS = {
    "saved": b" 31\r\n" * 10 + b" 23\r\n" + b" 31\r\n" * 3 + b" 79\r\n 49\r\n 80\r\n",
    "page": b" 31\r\n" * 16 + b"132\r\n 66\r\n",
    "few": b" 31\r\n" * 10,
    "lf": b"7\n" * 16 + b"100\n40\n",
    "odd": b"-99\r\n9999\r\nabc\r\n +5\r\n\r\n" + b"255\r\n" * 11 + b"800\r\n 10\r\n",
    "long": b"1" * 200 + b"\r\n" + b" 31\r\n" * 16,
    "open": b" 31\r\n" * 16 + b" 90",
    "empty": b"",
}


def write_all(directory, seeds, extension):
    for name, data in seeds.items():
        with open(os.path.join(directory, name + extension), "wb") as out:
            out.write(data)


def main(directory, kind="tables"):
    os.makedirs(directory, exist_ok=True)
    if kind == "index":
        write_all(directory, INDEX_SEEDS, ".ntx")
        return
    if kind == "colours":
        write_all(directory, COLOUR_SEEDS, ".clr")
        return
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
    main(*sys.argv[1:3])
