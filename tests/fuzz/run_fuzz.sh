#!/usr/bin/env bash
# Builds the journal readers' fuzz target with the host's clang (libFuzzer and AddressSanitizer)
# and runs it for a bounded number of inputs from the seed corpus in the tree; a crash, a leak or
# a failed check of the target fails the test and leaves the input in the output folder.
#
#   run_fuzz.sh <source folder> <output folder> [runs]
set -euo pipefail
source_dir=${1:?usage: run_fuzz.sh <source folder> <output folder> [runs]}
out=${2:?usage: run_fuzz.sh <source folder> <output folder> [runs]}
runs=${3:-20000}
mkdir -p "$out/corpus"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$source_dir/tests/fuzz/shim" -I "$source_dir" \
    "$source_dir/tests/fuzz/journal_fuzz.cpp" "$source_dir/tests/fuzz/sha256_openssl.cpp" \
    "$source_dir/install/journal/journal_file.cpp" "$source_dir/install/transaction/run_journal_text.cpp" \
    "$source_dir/install/transaction/run_records.cpp" \
    -lcrypto -o "$out/journal_fuzz"
# The seeds stay as they are in the tree; what the run finds goes to a copy.
cp "$source_dir/tests/fuzz/corpus/"* "$out/corpus/"
cd "$out"
./journal_fuzz -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$out/" corpus
