#!/usr/bin/env bash
# Times ferrisk-cli beside find, fdfind, rg and ugrep on the same work, one folder as the target,
# with the thread count given (default 2, the cores of the project's machines), then checks that
# they found the same files.
# Usage: bench/local_search.sh [CORPUS_DIR] [BUILD_DIR] [THREADS]
#        (needs hyperfine, fd-find, ripgrep, ugrep)
set -euo pipefail
corpus=${1:-/tmp/ferrisk-corpus}
build=${2:-build}
j=${3:-2}
cli=$(realpath "$build/ferrisk-cli")
/usr/bin/python3 "$(dirname "$0")/make_corpus.py" "$corpus" >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data
cd "$corpus"
# Load every corpus into the page cache: the runs compare the tools, not the disk.
find names text letters -type f -exec cat {} + >/dev/null

run() { # NAME RUNS COMMAND...
    local name=$1 runs=$2
    shift 2
    echo "== $name"
    hyperfine -N -i --warmup 1 --runs "$runs" --export-markdown "$data/$name.md" "$@" >/dev/null
    cat "$data/$name.md"
}

run names 7 \
    "$cli -j $j -m *.log names" \
    "find names -name *.log" \
    "fdfind -u -j $j -g *.log names"
run names-75k 7 \
    "$cli -j $j -m *.log;*.txt;*.doc names" \
    "find names ( -name *.log -o -name *.txt -o -name *.doc )"
run names-tsv 7 \
    "$cli -j $j -m *.log -o tsv names" \
    "find names -name *.log -printf %p\t%s\t%T@\n"
for corpus in text letters; do
    run "exact-$corpus" 5 \
        "$cli -j $j -t quasarneedle $corpus" \
        "rg -l -i -F -uuu -j $j quasarneedle $corpus" \
        "ugrep -l -i -F -r -J $j quasarneedle $corpus"
    run "fuzzy-$corpus" 3 \
        "$cli -j $j -z -t quasarneedle $corpus" \
        "ugrep -Z2 -i -l -r -J $j quasarneedle $corpus"
done

echo "== checks: the same files found"
diff <("$cli" -j "$j" -m '*.log' names | sort) <(find "$PWD/names" -name '*.log' | sort) >/dev/null &&
    echo "names: same"
for corpus in text letters; do
    diff <("$cli" -j "$j" -t quasarneedle "$corpus" | sort) \
        <(rg -l -i -F -uuu quasarneedle "$PWD/$corpus" | sort) >/dev/null && echo "$corpus: same"
done
