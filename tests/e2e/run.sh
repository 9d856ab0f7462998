#!/bin/sh
# End-to-end test: the built talvor in a real terminal (tmux, 80x25) on a
# copy of a few tables, driven with keys as a user would press them.
#   run.sh <talvor binary> <data directory> [<build directory>]
# Exit 0 passed, 1 failed, 77 skipped (tmux cannot start at all).
set -u
# tmux and the program see UTF-8 whatever the caller's locale.
LC_ALL=C.UTF-8
export LC_ALL
# The caller's own settings never reach the program: each session names its own.
unset TALVOR TALVOR_CODEPAGE NO_COLOR
case $1 in /*) prog=$1 ;; *) prog=$(pwd)/$1 ;; esac
case $2 in /*) data=$2 ;; *) data=$(pwd)/$2 ;; esac
build=${3:-}  # the build directory, for an installation under a prefix of the test's own
python=/usr/bin/python3

work=$(mktemp -d "${TMPDIR:-/tmp}/talvor-e2e.XXXXXX") || exit 1
sock=$work/tmux.sock
tables=$work/tables
mkdir "$tables"
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT INT TERM

fail() {
  echo "FAIL: $*"
  echo "---- screen ----"
  tmux -S "$sock" capture-pane -p -t "$session" 2>/dev/null
  exit 1
}

# A few real tables; the first in name order is the one shown at start.
for t in KIRITIMA.DBF LUX.DBF SIDS.DBF; do
  cp "$data/$t" "$tables/" || fail "cannot copy $t"
done
chmod u+w "$tables"/*
# Highlighted files in blue on light grey, plain ones white on blue.
printf ' 31\r\n 31\r\n113\r\n 31\r\n113\r\n 47\r\n 31\r\n 31\r\n 31\r\n 31\r\n 23\r\n 31\r\n113\r\n 31\r\n 79\r\n 49\r\n 80\r\n' \
  > "$tables/TALVOR.CLR"

# The first table's field count and field names, read from the file itself.
fields=$("$python" - "$tables/KIRITIMA.DBF" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
names = []
for at in range(32, len(data) - 31, 32):
    if data[at] == 0x0D:
        break
    names.append(data[at:at + 11].split(b"\0")[0].decode("latin-1"))
print(len(names), *names[:11])
EOF
) || fail "cannot read the first table's fields"
set -- $fields
count=$1
shift

# Without a terminal the program says so on standard error and ends with 2.
"$prog" < /dev/null > "$work/stdout" 2> "$work/stderr"
status=$?
[ "$status" = 2 ] || fail "without a terminal: exit status $status, not 2"
[ -s "$work/stderr" ] && [ ! -s "$work/stdout" ] || fail "without a terminal: no message on standard error"

printf 'set -g remain-on-exit on\nset -g status off\n' > "$work/tmux.conf"
cd "$tables" || exit 1

# Starts the program in a new 80x25 session; the arguments go before it as
# environment settings.  The user's own colour file never takes part.
launch() {
  session=$1
  shift
  rm -f "$work/status"
  tmux -S "$sock" -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 \
    "env TERM=tmux-256color XDG_CONFIG_HOME='$work/no-config' $* sh -c '\"$prog\"; echo \$? > \"$work/status\"'" 2>"$work/tmux.err"
}
if ! launch colour; then
  echo "SKIP: tmux cannot start: $(cat "$work/tmux.err")"
  exit 77
fi

screen() { tmux -S "$sock" capture-pane -p -t "$session"; }
coloured() { tmux -S "$sock" capture-pane -p -e -t "$session"; }
press() { tmux -S "$sock" send-keys -t "$session" "$@"; }

# Waits until the screen shows the text (ten seconds at most).
wait_for() {
  tries=0
  until screen | grep -qF -- "$1"; do
    tries=$((tries + 1))
    [ $tries -gt 200 ] && fail "the screen never showed \"$1\""
    sleep 0.05
  done
}

# Waits until the screen has stayed the same for about 80 ms.
settle() {
  before=$(coloured)
  while sleep 0.08; now=$(coloured); [ "$now" != "$before" ]; do
    before=$now
  done
}

# The screen row of a file in the file list, counted from 1.
row_of() { screen | grep -nF -- "$1" | grep -vF "File Name" | head -n 1 | cut -d: -f1; }

# True when the file's row of the file list shows light grey behind it.
highlighted() {
  line=$(coloured | grep -F -- "$1" | grep -vF "File Name" | head -n 1)
  case $line in *"[47m"*"$1"*) return 0 ;; *) return 1 ;; esac
}

wait_for "(press any key to continue)"
press Space
wait_for "DBF File Name : KIRITIMA.DBF"
settle

# The header panel and the left pane show the first table.
screen | grep -qE "Field Count : +$count " || fail "field count $count not shown"
for name in "$@"; do
  screen | grep -qE "^.. +[0-9]+ $name " || fail "field $name not in the left pane"
done
# The file list holds every table with its size.
for t in KIRITIMA.DBF LUX.DBF SIDS.DBF; do
  size=$(wc -c < "$t" | tr -d ' ')
  screen | grep -qE "$t +$size " || fail "file list lacks $t of $size bytes"
done
highlighted KIRITIMA.DBF || fail "the first file is not highlighted"
[ "$(row_of KIRITIMA.DBF)" = 8 ] || fail "the file list does not start on row 8"

# Down moves the highlight; the header follows only after S.
press Down
settle
highlighted LUX.DBF || fail "Down did not highlight LUX.DBF"
highlighted KIRITIMA.DBF && fail "KIRITIMA.DBF stayed highlighted"
screen | grep -qF "DBF File Name : KIRITIMA.DBF" || fail "the header changed without S"
press s
wait_for "DBF File Name : LUX.DBF"

# With the automatic field display on, the header follows every move.
press a
settle
press Down
wait_for "DBF File Name : SIDS.DBF"
settle
highlighted SIDS.DBF || fail "Down did not highlight SIDS.DBF"
[ "$(row_of SIDS.DBF)" = $(($(row_of LUX.DBF) + 1)) ] || fail "SIDS.DBF is not below LUX.DBF"

# A terminal below 80x25 shows only a request to enlarge it; keys pressed
# meanwhile are no commands, and growing it back redraws the screen.
tmux -S "$sock" resize-window -t "$session" -x 70 -y 20 || fail "cannot resize the window"
wait_for "enlarge the terminal to 80x25"
press q
settle
tmux -S "$sock" resize-window -t "$session" -x 80 -y 25 || fail "cannot resize the window"
wait_for "DBF File Name : SIDS.DBF"
settle
screen | grep -qF "Are you sure" && fail "a key typed while too small ran a command"
highlighted SIDS.DBF || fail "the highlight was lost in the redraw"

# A tagged file shows the diamond of code page 437 (04h) before its name.
press t
wait_for "♦SIDS.DBF"

# Waits for the program's exit status and checks that it is 0.
ended_well() {
  tries=0
  until [ -s "$work/status" ]; do
    tries=$((tries + 1))
    [ $tries -gt 200 ] && fail "the program did not end"
    sleep 0.05
  done
  status=$(cat "$work/status")
  [ "$status" = 0 ] || fail "exit status $status, not 0"
}
# Quits as a user does (Q, then Y) and checks the closing line and status 0.
quit_and_end() {
  press q
  wait_for "Are you sure you wish to quit? (Y/N)"
  press y
  wait_for "TALVOR Done."
  ended_well
}

# Quit: Q asks, Y ends the program with its closing line and status 0.
quit_and_end

# Without colours and without UTF-8: the frame in ASCII, the highlight in
# reverse video.
launch plain NO_COLOR=1 LC_ALL=C || fail "cannot start a second session"
wait_for "(press any key to continue)"
press Space
wait_for "DBF File Name : KIRITIMA.DBF"
settle
screen | head -n 1 | grep -qE '^\+=+\+$' || fail "the frame is not drawn in ASCII"
line=$(coloured | grep -F "KIRITIMA.DBF " | grep -vF "File Name" | head -n 1)
case $line in *"[7m"*KIRITIMA.DBF* | *";7m"*KIRITIMA.DBF*) ;; *) fail "the highlight is not in reverse video" ;; esac
press t
wait_for "*KIRITIMA.DBF"
quit_and_end
# Keys sent in one write are all commands, and a paste fills an entry whole.
burst=$work/burst
mkdir "$burst"
for t in CO45_D90.DBF KIRITIMA.DBF LUX.DBF SIDS.DBF; do
  cp "$data/$t" "$burst/" || fail "cannot copy $t"
done
chmod u+w "$burst"/*
cp "$tables/TALVOR.CLR" "$burst/"
cd "$burst" || exit 1
launch burst || fail "cannot start a third session"
wait_for "(press any key to continue)"
press Space
wait_for "DBF File Name : CO45_D90.DBF"
settle
press Down Down Down
settle
highlighted SIDS.DBF || fail "three Downs sent together did not move three rows"
press Up Up Up
settle
highlighted CO45_D90.DBF || fail "three Ups sent together did not move back"
# Browse the NAME field (the seventh), then locate a pasted value in it.
press b Down Down Down Down Down Down s b
wait_for "Current Record Number : 1"
settle
press l
wait_for "FIELD SELECT"
press Enter
wait_for "LOCATE VALUE ENTRY"
settle
tmux -S "$sock" set-buffer -b value "Spartanburg County" || fail "cannot set the paste buffer"
tmux -S "$sock" paste-buffer -p -d -b value -t "$session" || fail "cannot paste"
wait_for "Sequence/Value To Locate : Spartanburg County"
for window in "LOCATE VALUE ENTRY" "BROWSE" "Field Select"; do
  press Escape
  tries=0
  while screen | grep -qF -- "$window"; do
    tries=$((tries + 1))
    [ $tries -gt 200 ] && fail "Esc did not close \"$window\""
    sleep 0.05
  done
done
settle
quit_and_end
cd "$tables" || exit 1
# The command shell: ! hands the terminal to a shell, which makes a table
# and moves elsewhere; EXIT comes back to the same screen, directory and
# highlight with the list read again, and a key typed while the shell ran
# is no command.
launch shell COMSPEC=/bin/sh || fail "cannot start the shell session"
wait_for "(press any key to continue)"
press Space
wait_for "DBF File Name : KIRITIMA.DBF"
press Down
settle
press s
wait_for "DBF File Name : LUX.DBF"
settle
screen > "$work/before"
press '!'
wait_for "Type EXIT to return to TALVOR"
wait_for "{TALVOR}"
# The shell waits until the q typed meanwhile has been echoed, so the key is
# surely typed while it runs, whatever the machine's load.
press "cp LUX.DBF NEWTAB.DBF; cd /; while [ ! -e '$work/typed' ]; do sleep 0.05; done; exit" Enter
press q
tries=0
until screen | grep -qx "q"; do
  tries=$((tries + 1))
  [ $tries -gt 200 ] && fail "the shell never echoed the q typed while it ran"
  sleep 0.05
done
: > "$work/typed"
# The main screen again; the shell's own screen showed the name typed.
wait_for "Current Directory :"
settle
screen > "$work/after"
"$python" - "$work/before" "$work/after" <<'EOF2' || fail "the screen after the shell is not the screen before it"
import sys
before = open(sys.argv[1], encoding="utf-8").read().split("\n")
after = open(sys.argv[2], encoding="utf-8").read().split("\n")
for row in range(25):
    a, b = before[row].ljust(80), after[row].ljust(80)
    # Rows 7-17 of the file list (columns 46-78) hold the list read again.
    if 7 <= row <= 17:
        a, b = a[:46] + a[79:], b[:46] + b[79:]
    if a != b:
        sys.exit("row %d: %r became %r" % (row, a, b))
EOF2
highlighted LUX.DBF || fail "LUX.DBF is no longer highlighted after the shell"
[ "$(row_of NEWTAB.DBF)" = $(($(row_of LUX.DBF) + 1)) ] || fail "NEWTAB.DBF is not listed after LUX.DBF"
screen | grep -qF "Are you sure" && fail "a key typed in the shell reached the program"
quit_and_end
rm -f NEWTAB.DBF

# The demo directory's index files show their key expressions.
if [ -n "$build" ] && [ -x "$build/tools/talvor_demo_data" ]; then
  "$build/tools/talvor_demo_data" "$work/demo" || fail "cannot make the demo directory"
  cd "$work/demo" || exit 1
  launch demo || fail "cannot start the demo session"
  wait_for "(press any key to continue)"
  press Space
  wait_for "DBF File Name :"
  press 2
  wait_for "<I>ndex File List"
  press i
  wait_for "INDEX FILE LIST"
  settle
  screen | grep -qE "^.CUSTNAME.NTX [0-9]{2}/[0-9]{2}/[0-9]{2} UPPER\(NAME\) " || fail "the .NTX key is not shown"
  screen | grep -qE "^.CUSTID.NDX   [0-9]{2}/[0-9]{2}/[0-9]{2} ID " || fail "the .NDX key is not shown"
  press q
  wait_for "<2>nd Menu"
  quit_and_end
  cd "$tables" || exit 1
fi

# The colour selection screen on an 8-colour terminal: the mode indicator
# blinks on the half that Up and Down change, and ESC gives the main screen
# back as it was.
launch eight TERM=xterm || fail "cannot start the 8-colour session"
wait_for "(press any key to continue)"
press Space
wait_for "DBF File Name : KIRITIMA.DBF"
settle
screen > "$work/before"
press x
wait_for "Color Selection"
settle
coloured | grep -F "Display Area" | grep -qF "5mFG" || fail "FG does not blink in foreground mode"
press b
settle
coloured | grep -F "Display Area" | grep -qF "5mBG" || fail "BG does not blink in background mode"
press Up Escape
wait_for "Current Directory :"
settle
screen | cmp -s - "$work/before" || fail "ESC did not give the main screen back as it was"
quit_and_end

# Tables in their own code page: NATURALE.DBF holds Lomé in code page 1252.
# Without a setting its byte E9h shows as the Θ of code page 437; with
# TALVOR_CODEPAGE=1252 it shows as é, a typed ü is stored as FCh and a
# character code page 1252 lacks is refused.
mkdir "$work/cp" && cp "$data/NATURALE.DBF" "$work/cp/" && chmod u+w "$work/cp/NATURALE.DBF" ||
  fail "cannot copy NATURALE.DBF"
cd "$work/cp" || exit 1
record_47() {
  "$python" -c 'import sys; d = open("NATURALE.DBF", "rb").read(); sys.stdout.write(d[65 + 46 * 81:65 + 47 * 81].hex())'
}
for setting in 437 1252; do
  launch "cp$setting" TALVOR_CODEPAGE=$setting || fail "cannot start with code page $setting"
  wait_for "(press any key to continue)"
  press Space
  wait_for "DBF File Name : NATURALE.DBF"
  settle
  for key in b s b g 4 7 Enter; do
    press "$key"
    settle
  done
  if [ $setting = 437 ]; then wait_for "N LomΘ "; else wait_for "N Lomé "; fi
  if [ $setting = 1252 ]; then
    unedited=$(record_47)
    for key in e Right Right Right 'Ж' 'ü' Enter y; do
      press "$key"
      settle
    done
    wait_for "N Lomü "
    edited=$(record_47)
    [ "$edited" = "$(printf '%s' "$unedited" | sed 's/e9/fc/')" ] ||
      fail "the edit stored $edited, not ü as FCh in place of E9h in $unedited"
  fi
  press Escape
  settle
  press Escape
  settle
  quit_and_end
done

# A restructure of 10,000,000 records shows its window and counter while it
# copies, though it never asks for a key.  The copy may end within one frame
# of the screen on a fast machine, so the program runs on a clock a thousand
# times faster than the wall's, which makes every change of the counter due,
# and what it sent is read from the pane's byte stream rather than from a
# capture taken at some moment of the copy.
copy=$work/copy
mkdir "$copy"
"$python" - "$copy/BIG.DBF" <<'EOF'
import struct, sys
count = 10000000
header = struct.pack("<BBBBIHH20x", 3, 126, 12, 1, count, 65, 2)
header += b"CODE".ljust(11, b"\0") + b"C" + bytes(4) + bytes([1, 0]) + bytes(14) + b"\r"
with open(sys.argv[1], "wb") as table:
    table.write(header + b" X" * count + b"\x1a")
EOF
[ -s "$copy/BIG.DBF" ] || fail "cannot write the large table"
cd "$copy" || exit 1
command -v faketime >/dev/null || fail "faketime is missing (Debian package faketime)"
launch copy "faketime -f '+0 x1000'" || fail "cannot start the restructure session"
wait_for "(press any key to continue)"
press Space
wait_for "DBF File Name : BIG.DBF"
settle
press F
wait_for "Return To Review Mode"
for key in Enter Enter DC DC DC 2 Enter; do
  press $key
  settle
done
# The next key may follow only once the field editor has seen the Escape:
# a key hard on its heels would make it Alt.
press Escape
tries=0
while screen | grep -qF "Return To Review Mode"; do
  tries=$((tries + 1))
  [ $tries -gt 200 ] && fail "Esc did not leave the field editor"
  sleep 0.05
done
press W
wait_for "(R)estructure"
press R Enter
wait_for "Okay To Restructure"
stream=$work/stream
tmux -S "$sock" pipe-pane -o -t "$session" "cat > '$stream'" || fail "cannot read the pane's output"
press Y Enter
tries=0
until [ -s "$copy/BIG.OLD" ] && ! screen | grep -qF "RESTRUCTURE RUNNING"; do
  tries=$((tries + 1))
  [ $tries -gt 600 ] && fail "the restructure did not end"
  sleep 0.05
done
settle
tmux -S "$sock" pipe-pane -t "$session"
grep -aqF "RESTRUCTURE RUNNING" "$stream" || fail "the restructure never sent its window"
# The counter's digits as the terminal received them: a number of four or
# more digits below the count of records.
"$python" - "$stream" <<'EOF' || fail "the restructure never sent its counter while copying"
import re, sys
sent = open(sys.argv[1], "rb").read()
counts = [int(n) for n in re.findall(rb"(?<![0-9;?\[])[0-9]{4,8}(?![0-9;H])", sent)]
sys.exit(0 if any(999 < n < 10000000 for n in counts) else 1)
EOF
quit_and_end
rm -f "$copy/BIG.DBF" "$copy/BIG.OLD"

# Installed under a prefix of its own, the program finds its default colour
# file: in a directory and a home without one the highlight shows, in
# colour and, under NO_COLOR, in reverse video.  The built program finds the
# source tree's copy beside its build directory the same way.
built=$prog
if [ -n "$build" ]; then
  cmake --install "$build" --prefix "$work/prefix" >/dev/null 2>"$work/install.err" ||
    fail "cmake --install: $(cat "$work/install.err")"
  [ -s "$work/prefix/share/man/man1/talvor.1" ] || fail "the manual page was not installed"
  mkdir "$work/bare" "$work/home" && cp "$data/LUX.DBF" "$data/SIDS.DBF" "$work/bare/" || fail "cannot copy"
  chmod u+w "$work/bare"/*
  cd "$work/bare" || exit 1
  programs=$work/prefix/bin/talvor
  [ -f "$(dirname "$built")/../share/talvor/TALVOR.CLR" ] && programs="$built $programs"
  for prog in $programs; do
  for colours in 16 none; do
    if [ $colours = 16 ]; then no_color=; else no_color=NO_COLOR=1; fi
    launch "installed-$colours-$(echo "$prog" | cksum | cut -d' ' -f1)" HOME="$work/home" \
      XDG_CONFIG_HOME="$work/home/.config" $no_color || fail "cannot start $prog"
    wait_for "(press any key to continue)"
    press Space
    wait_for "DBF File Name : LUX.DBF"
    settle
    if [ $colours = 16 ]; then
      highlighted LUX.DBF || fail "$prog: the installed colours do not show the highlight"
    else
      line=$(coloured | grep -F "LUX.DBF " | grep -vF "File Name" | head -n 1)
      case $line in *"[7m"*LUX.DBF* | *";7m"*LUX.DBF*) ;; *) fail "$prog: under NO_COLOR the installed colours hide the highlight" ;; esac
    fi
    quit_and_end
  done
  done
fi
echo "PASS: end to end"
exit 0
