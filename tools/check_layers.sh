#!/bin/bash
# Checks that every include of the program points down the layers:
#   app -> dispatch -> beans, ledger, report, maint -> db
# (ledger also uses beans and report). A folder may include itself and what it links.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [db]="db"
  [beans]="beans db"
  [report]="report db"
  [maint]="maint db"
  [ledger]="ledger beans report db"
  [dispatch]="dispatch beans ledger report maint db"
  [app]="app dispatch beans ledger report maint db"
)

status=0
for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.cpp "$folder"/*.h; do
    [ -e "$file" ] || continue
    while IFS= read -r target; do
      if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
        echo "$file includes $target/: $folder may include only ${allowed[$folder]}"
        status=1
      fi
    done < <(sed -n 's|^#include "\([a-z_]*\)/.*"|\1|p' "$file")
  done
done
exit $status
