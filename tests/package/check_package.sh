#!/usr/bin/env bash
# Installs the kit from a build tree into a fresh prefix, builds the example editor against the
# installed package in a clean build directory and runs the editor's self-check.
#   check_package.sh <kit build dir> <kit source dir>
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$source/examples/editor" -B "$work/editor" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_BUILD_TYPE="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")" >/dev/null
cmake --build "$work/editor" --parallel 2 >/dev/null
QT_QPA_PLATFORM=offscreen "$work/editor/editor" --check "$work/drawing.pwd"
