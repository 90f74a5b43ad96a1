#!/usr/bin/env bash
# The tree is formatted as its .clang-format says: every C and C++ source git tracks (or, outside
# a checkout, every one below the folder), checked without changing it.
#
#   format_check.sh <source folder>
set -u
cd "${1:?usage: format_check.sh <source folder>}" || exit 2
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: ${#files[@]} files as .clang-format says"
else
  echo "format: the files named above differ from .clang-format; run clang-format -i on them"
  exit 1
fi
