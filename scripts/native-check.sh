#!/usr/bin/env bash
# Compiles the portable configuration sources (INI engine, Base64, text helpers, file opening)
# with the host compiler, so that they stay free of Windows headers and can be fuzzed natively.
# Syntax and warnings only; nothing is linked or run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX:-g++}
for source in text.cpp file_open.cpp ini_mgr.cpp base64.cpp; do
  "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion \
    -Wno-sign-conversion -Wold-style-cast -Werror -I"$root" "$root/config/$source"
done
echo "native-check: portable configuration sources compile with $cxx"
