#!/usr/bin/env bash
# Checks that the kit reads bottom-up: a header or a source file in one folder includes only
# headers of the platform, of its own folder and of the folders below it. What a lower floor
# needs from a higher one (an object asks its box to repaint) reaches it through an interface
# the lower floor declares and the higher one implements, so no include circle can form.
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
  while IFS= read -r file; do
    while IFS= read -r included; do
      target=${included%%/*}
      theirs=$(rank "$target")
      if [ "$theirs" -gt "$own" ]; then
        echo "$file includes $included: $target stands above $folder"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$folder" \( -name '*.h' -o -name '*.cpp' \) | sort)
done
exit "$status"
