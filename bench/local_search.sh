#!/usr/bin/env bash
# Times ferrisk-cli beside find, fdfind, grep and rg on the same work, on one thread each.
# Usage: bench/local_search.sh [CORPUS_DIR] [BUILD_DIR]   (needs hyperfine, fd-find, ripgrep)
set -euo pipefail
corpus=${1:-/tmp/ferrisk-corpus}
build=${2:-build}
cli=$(realpath "$build/ferrisk-cli")
/usr/bin/python3 "$(dirname "$0")/make_corpus.py" "$corpus" >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data

echo "== name search: *.log over $(find "$corpus/names" -type f | wc -l) files"
hyperfine -N --warmup 1 --runs 7 --export-markdown "$data/names.md" \
    "$cli -j 1 -m *.log $corpus/names" \
    "fdfind -u -j 1 -g *.log $corpus/names" \
    "find $corpus/names -name *.log"
cat "$data/names.md"

echo "== exact content search: QuasarNeedle over $(du -sh "$corpus/text" | cut -f1)"
hyperfine -N --warmup 1 --runs 5 --export-markdown "$data/text.md" \
    "$cli -j 1 -t quasarneedle $corpus/text" \
    "rg -l -i -F -uuu -j 1 quasarneedle $corpus/text" \
    "grep -rliF quasarneedle $corpus/text"
cat "$data/text.md"

echo "== checks: the same files found"
diff <("$cli" -m '*.log' "$corpus/names" | sort) <(find "$corpus/names" -name '*.log' | sort) >/dev/null && echo "names: same"
diff <("$cli" -t quasarneedle "$corpus/text" | sort) <(grep -rliF quasarneedle "$corpus/text" | sort) >/dev/null && echo "text: same"
