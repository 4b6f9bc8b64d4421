#!/usr/bin/env bash
# Writes the installer's lists of the program folder's files: what to install (FILES) and,
# in reverse, what the uninstaller removes (UNFILES), so that it removes nothing else.
# Usage: packaging/windows/file_lists.sh <program folder> <install list> <uninstall list>
set -euo pipefail
DIST="$(cd "$1" && pwd)"
FILES="$2"
UNFILES="$3"
windows_relative() { local rel="${1#./}"; [ "$rel" = "." ] && rel=""; echo "${rel//\//\\}"; }
: >"$FILES"
: >"$UNFILES"
while IFS= read -r dir; do
  rel="$(windows_relative "$dir")"
  echo "SetOutPath \"\$INSTDIR${rel:+\\$rel}\"" >>"$FILES"
  while IFS= read -r file; do
    echo "File \"$DIST/${dir#./}/$(basename "$file")\"" | sed 's|/\./|/|; s|//|/|g' >>"$FILES"
    echo "Delete \"\$INSTDIR\\$(windows_relative "$file")\"" >>"$UNFILES"
  done < <(cd "$DIST" && find "$dir" -mindepth 1 -maxdepth 1 -type f | sort)
done < <(cd "$DIST" && find . -type d | sort)
# Folders last, deepest first; RMDir leaves any folder that still holds something.
(cd "$DIST" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r dir; do
  echo "RMDir \"\$INSTDIR\\$(windows_relative "$dir")\"" >>"$UNFILES"
done
