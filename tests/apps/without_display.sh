#!/bin/sh
# Starts each program given without a display: each must end with an error that says it needs one.
for program in "$@"; do
  if output=$(timeout 20 "$program" 2>&1); then
    echo "$(basename "$program") ran without a display"
    exit 1
  fi
  case "$output" in
    *"needs a display"*) ;;
    *) echo "$(basename "$program"): $output"; exit 1 ;;
  esac
done
