#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed time from its seed corpus.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]. A crash leaves its input in the build
# folder (crash-*) and fails the run; add such an input to the seed corpus and a regression test.
set -euo pipefail
seconds=${1:-30}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-$here/../build-fuzz}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"
status=0
for corpus in "$here"/corpus/*/; do
    name=$(basename "$corpus")
    work=$(mktemp -d)
    cp -r "$corpus". "$work"/
    echo "fuzz_$name: ${seconds}s"
    if ! (cd "$build" && ./"fuzz_$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>"$build/fuzz_$name.log"); then
        echo "fuzz_$name FAILED; see $build/fuzz_$name.log"
        tail -30 "$build/fuzz_$name.log"
        status=1
    fi
    rm -rf "$work"
done
[[ $status -eq 0 ]] && echo "fuzzing: all targets ran without a crash"
exit $status
