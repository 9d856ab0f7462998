#!/bin/bash
# The bash completion file completes subcommands, options, --format values
# and tables.
#   completion.sh <completion file>
# Exit 0 passed, 1 failed.
set -u
. "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch ORDERS.DBF people.dbf notes.txt && mkdir sub
failed=0
# complete WORDS... expected: the sorted replies for the last word.
complete_words() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _talvor
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed "s/ $//" | LC_ALL=C sort | tr '\n' ' ')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: talvor ${*}: got '$got', expected '$expected'"
    failed=1
  fi
}
complete_words "validate " talvor val
complete_words "pack " talvor p
complete_words "structure sub/ " talvor s
complete_words "--format= " talvor export --for
complete_words "csv jsonl sql " talvor export --format=
complete_words "json text " talvor structure --format=
complete_words "--yes " talvor zap --y
complete_words "ORDERS.DBF people.dbf sub/ " talvor export ""
[ $failed = 0 ] && echo "PASS: bash completion"
exit $failed
