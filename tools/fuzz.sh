#!/usr/bin/env bash
# Builds the libFuzzer target of the frame reader with clang and runs it.
#   tools/fuzz.sh SECONDS [WORKERS]   fuzz for SECONDS on WORKERS processes;
#                                     new inputs go to build/fuzz/corpus, crashes
#                                     to build/fuzz/artifacts
#   tools/fuzz.sh --replay            run the committed corpus once and stop
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh" --fuzz
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRINGTOOLS_FUZZ=ON -DRINGTOOLS_SANITIZE=ON -DRINGTOOLS_TESTS=OFF -DRINGTOOLS_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target frame_fuzz
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
corpus="$root/fuzz/corpus"
if [ "${1:-}" = "--replay" ]; then
  "$build/fuzz/frame_fuzz" -runs=0 "$corpus"
  exit 0
fi
seconds="${1:-60}"
workers="${2:-1}"
mkdir -p "$build/corpus" "$build/artifacts"
"$build/fuzz/frame_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$build/artifacts/" -workers="$workers" -jobs="$workers" \
  "$build/corpus" "$corpus"
