#!/bin/sh
# Installs the Debian packages that building and testing TALVOR need, when
# they are missing: with apt-get when run as root, otherwise it prints the
# one command that installs them.  With the argument "fuzz", also what
# `make fuzz` needs.
set -e
need=""
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
for p in g++ cmake ninja-build libncurses-dev libgtest-dev libbenchmark-dev tmux groff-base \
         python3 python3-dbfread python3-dbf faketime tzdata sqlite3 dash zsh; do
  have_pkg "$p" || need="$need $p"
done
# `make fuzz` alone needs clang and its sanitizer and libFuzzer runtimes.
if [ "$1" = fuzz ]; then
  for p in clang libclang-rt-14-dev; do
    have_pkg "$p" || need="$need $p"
  done
fi
[ -z "$need" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$need"
  DEBIAN_FRONTEND=noninteractive apt-get install -y $need >/dev/null 2>&1 || {
    apt-get update >/dev/null 2>&1
    DEBIAN_FRONTEND=noninteractive apt-get install -y $need
  }
else
  echo "TALVOR needs these Debian packages:$need" >&2
  echo "Install them with:  sudo apt-get install -y$need" >&2
  exit 1
fi
