#!/usr/bin/env bash
# The cost of a hostile PDF (bench/make_hostile_pdf.py: a 250 KB file whose one page unpacks to
# 100 MB of text operators) to a run: the wall time and peak memory of a content search of a folder
# holding it beside a plain PDF (GNU time's maximum resident size, which counts the program and
# every helper it waited for), and how long the run takes to end after SIGTERM and after SIGINT
# sent while the page is being read. Give a second build folder to measure it beside this one.
# MEGABYTES (100) sizes the page: a build that reads PDFs in the program needs about 0.26 GB
# per megabyte of it (measure such a build with 10, not 100).
# Usage: bench/hostile_documents.sh [BUILD_DIR] [OTHER_BUILD_DIR] [MEGABYTES]
set -euo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
python3 "$here/make_hostile_pdf.py" "$work/docs" "${3:-100}"

for build in "${1:-build}" ${2:+"$2"}; do
    cli=$(realpath "$build/ferrisk-cli")
    echo "== $cli"
    /usr/bin/time -v "$cli" -q -t needle "$work/docs" 2>"$work/time" || true
    grep -E 'Elapsed|Maximum resident' "$work/time"
    for signal in TERM INT; do
        "$cli" -q -t needle "$work/docs" >/dev/null 2>&1 &
        pid=$!
        sleep 2
        sent=$EPOCHREALTIME
        kill -"$signal" "$pid"
        wait "$pid" || true
        awk -v a="$sent" -v b="$EPOCHREALTIME" -v s="$signal" 'BEGIN { printf "SIG%s to exit: %.3f s\n", s, b - a }'
    done
done
