#!/usr/bin/python3
# Writes VFPTYPES.DBF/.FPT, a small Visual FoxPro table of the binary
# types, with Debian's python3-dbf (an independent writer).  Every field is
# nullable, so the null bit of a field is its position whatever the reader.
import datetime, decimal, os, sys
import dbf

os.chdir(os.path.dirname(os.path.abspath(sys.argv[0])))
for name in ("VFPTYPES.DBF", "VFPTYPES.FPT"):
    if os.path.exists(name):
        os.remove(name)
table = dbf.Table("VFPTYPES.DBF",
                  "NAME C(10) NULL; COUNT I NULL; PRICE Y NULL; STAMP T NULL; "
                  "RATIO B NULL; NOTE M NULL",
                  dbf_type="vfp")
table.open(dbf.READ_WRITE)
D = decimal.Decimal
table.append(("Alpha", 1, D("12.3400"), datetime.datetime(2006, 4, 20, 17, 13, 5), 0.5, "first"))
table.append(("Beta", -2147483647, D("-922337203685477.5807"),
              datetime.datetime(1999, 12, 31, 23, 59, 59), -1234.125, ""))
table.append((dbf.Null,) * 6)
table.append(("Gamma", 2147483646, D("0.0001"), datetime.datetime(2038, 1, 19, 3, 14, 8),
              1e-300, "third"))
table.close()
