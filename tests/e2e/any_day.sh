#!/bin/sh
# Runs test programs at other dates and in zones far from UTC, so that no
# test can come to depend on the day the suite happens to run.  The clock is
# moved for the programs only: file times that tests set are left alone
# (NO_FAKE_STAT), as the kernel stamps them.
#   any_day.sh TEST-PROGRAM...
set -u
command -v faketime >/dev/null || { echo "faketime is missing (Debian package faketime)" >&2; exit 1; }
failed=0
for when in "2026-12-31 23:59:50" "2028-02-29 12:00:00" "2038-01-19 03:14:00" "2039-06-15 23:30:00"; do
  for zone in Pacific/Kiritimati Pacific/Pago_Pago; do
    for program in "$@"; do
      if ! NO_FAKE_STAT=1 TZ=$zone faketime -f "@$when" "$program" >"${TMPDIR:-/tmp}/any_day.$$" 2>&1; then
        echo "FAILED at $when in $zone: $program"
        grep -E '^\[  FAILED  \]|Failure' "${TMPDIR:-/tmp}/any_day.$$" | head -n 20
        failed=1
      fi
    done
  done
done
rm -f "${TMPDIR:-/tmp}/any_day.$$"
exit $failed
