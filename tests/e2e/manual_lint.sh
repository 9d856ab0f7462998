#!/bin/sh
# The manual page renders without a single warning.
#   manual_lint.sh <built talvor.1>
# Exit 0 passed, 1 failed.
set -u
page=$1
[ -s "$page" ] || { echo "FAIL: no manual page at $page"; exit 1; }
command -v groff >/dev/null || { echo "FAIL: groff is not installed (Debian package groff-base)"; exit 1; }
out=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
[ -z "$out" ] || { echo "FAIL: groff warns:"; echo "$out"; exit 1; }
if command -v mandoc >/dev/null; then
  out=$(mandoc -T lint -W warning "$page" 2>&1)
  [ -z "$out" ] || { echo "FAIL: mandoc warns:"; echo "$out"; exit 1; }
fi
# The page formats to text that names both menus and every exit status.
text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
for heading in "First menu" "Second menu" "EXIT STATUS" "ENVIRONMENT" "COLOUR FILE" "FILES"; do
  printf '%s\n' "$text" | grep -qF "$heading" || { echo "FAIL: no \"$heading\" in the page"; exit 1; }
done
echo "PASS: manual page"
