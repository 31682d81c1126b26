#!/usr/bin/env bash
# Checks that the kit reads bottom-up: a header in one folder includes only headers of the
# platform, of its own folder and of the folders below it. Source files may reach higher folders
# (an object asks its box to repaint), headers may not, so that no include circle forms.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(geometry objects document surface tools output text apps)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

status=0
for folder in "${layers[@]}"; do
  [ -d "$folder" ] || continue
  own=$(rank "$folder")
  while IFS= read -r header; do
    while IFS= read -r included; do
      target=${included%%/*}
      theirs=$(rank "$target")
      if [ "$theirs" -gt "$own" ]; then
        echo "$header includes $included: $target stands above $folder"
        status=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$header")
  done < <(find "$folder" -name '*.h' | sort)
done
exit "$status"
