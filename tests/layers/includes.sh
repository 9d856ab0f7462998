#!/bin/sh
# Fails when a source file includes a header of a layer above its own.  The
# layers, from the bottom: the platform; the table, memory-file and index
# formats, which may include nothing but their own folder and the platform;
# then colours, console, records, reports and app, each of which may
# include its own folder and any folder listed before it.
# Usage: includes.sh SRC-DIRECTORY
src=${1:?usage: includes.sh SRC-DIRECTORY}
order="platform tables memfiles indexes colours console records reports app"
cores="tables memfiles indexes"

rank() {
  n=0
  for layer in $order; do
    [ "$layer" = "$1" ] && { echo $n; return; }
    n=$((n + 1))
  done
  echo 99
}

allowed() {  # allowed FOLDER INCLUDED-FOLDER
  [ "$1" = "$2" ] && return 0
  case " $cores " in *" $1 "*) [ "$2" = platform ]; return ;; esac
  [ "$(rank "$2")" -lt "$(rank "$1")" ]
}

status=0
for layer in $order; do
  for file in "$src/$layer"/*.h "$src/$layer"/*.cpp; do
    [ -f "$file" ] || continue
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
      folder=${header%%/*}
      [ "$folder" = "$header" ] && folder="(none)"
      if ! allowed "$layer" "$folder"; then
        echo "$file includes \"$header\": $layer may not include $folder"
        status=1
      fi
    done
  done
done
[ $status -eq 0 ] && echo "every include stays in its layer or below"
exit $status
