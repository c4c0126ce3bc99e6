#!/bin/bash
# Installs what is missing, builds, prepares the program folder and starts the program.
# The program folder is $QZ_HOME, default ~/qz. Files that are there are never overwritten.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/tools/install-deps.sh"
bash "$repo/tools/build.sh"

folder="${QZ_HOME:-$HOME/qz}"
mkdir -p "$folder"
( cd "$repo/program" && find . -type f ) | while read -r f; do
  if [ ! -e "$folder/$f" ]; then
    mkdir -p "$folder/$(dirname "$f")"
    cp "$repo/program/$f" "$folder/$f"
  fi
done
# A folder whose qz.conf (or QZ_DATABASE) names a server needs no file of its own.
if [ ! -e "$folder/qz.conf" ] && [ -z "${QZ_DATABASE:-}" ]; then
  [ -e "$folder/qz.fdb" ] || "$repo/build/qz-mkdb" "$folder/qz.fdb"
fi
echo "Program folder: $folder"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$repo/build/qz" --folder "$folder"
else
  echo "No display: serving the pages; open the URL below in a browser."
  exec "$repo/build/qz" --serve --folder "$folder"
fi
