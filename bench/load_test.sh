#!/usr/bin/env bash
# Load tests of ferrisk-cli, not part of CI: peak memory (maximum resident set size from
# /usr/bin/time -v) and wall time of
#   1. runs over 250 and 2,000 queued targets: address ranges of 127.0.x.1-250, stored with
#      `ferrisk-cli config save` (SEARCHOPTION 1). Nothing listens on their SMB ports, so each
#      target ends at the port check; a traced run shows that every connection went to
#      127.0.0.0/8 and that no name was looked up;
#   2. runs over a generated local tree of 1,000,000 files in 10,010 folders (10 parts of 1,000
#      folders of 100 files; 100 files are named *.log), with a mask that takes few files and
#      one that takes every file, over one part and over the whole tree.
# The tree is generated in TREE_DIR (deterministic names, empty files) and deleted at the end.
# The runs pass --no-update-index: they measure the walk and the kept results, not the file
# index, which bench/index.sh measures.
#
# Usage: [SKIP_TARGETS=1] bench/load_test.sh [BUILD_DIR] [TREE_DIR]
#   SKIP_TARGETS  set: only the runs over the local tree
#   BUILD_DIR  holds ferrisk-cli and ferrisk-smb (a Release build; default: build)
#   TREE_DIR   where the tree is generated (default: /tmp/ferrisk-load-tree; must not exist)
# Needs /usr/bin/time (Debian package time) and strace.
set -euo pipefail

build=${1:-build}
tree=${2:-/tmp/ferrisk-load-tree}
cli=$(realpath "$build/ferrisk-cli")
[ -x "$cli" ] || { echo "no ferrisk-cli in $build" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
command -v strace >/dev/null || { echo "needs strace" >&2; exit 2; }
[ -e "$tree" ] && { echo "$tree exists; give a path that does not" >&2; exit 2; }

work=$(mktemp -d)
cleanup() { rm -rf "$work" "$tree"; }
trap cleanup EXIT
data=(--data-root "$work/data")

# measure LABEL EXPECTED_COUNT COMMAND...: runs the command under /usr/bin/time -v, checks the
# count it prints, and prints one table row: label, files, wall time, CPU time, peak memory.
measure() {
    local label=$1 expected=$2
    shift 2
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || true
    local count peak wall user sys
    count=$(tail -n 1 "$work/out.txt")
    if [ "$count" != "$expected" ]; then
        echo "$label: found '$count' files, expected $expected" >&2
        cat "$work/err.txt" >&2
        exit 1
    fi
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
    user=$(awk -F': ' '/User time/ {print $2}' "$work/time.txt")
    sys=$(awk -F': ' '/System time/ {print $2}' "$work/time.txt")
    printf '| %s | %s | %s | %.1f | %.1f |\n' "$label" "$count" "$wall" \
        "$(echo "$user + $sys" | bc)" "$(echo "scale=1; $peak / 1024" | bc)"
}

header() {
    echo
    echo "| Run | Files found | Wall time | CPU [s] | Peak RSS [MiB] |"
    echo "|:---|---:|---:|---:|---:|"
}

if [ -z "${SKIP_TARGETS:-}" ]; then
# --- 1. 2,000 queued targets on loopback ---------------------------------------------------
ranges=()
for x in 0 1 2 3 4 5 6 7; do ranges+=(--resource "127.0.$x.1-250"); done
"$cli" config save Targets250 "${data[@]}" --search-in only --resource 127.0.0.1-250 \
    --no-local --no-ftp --threads 8 >/dev/null
"$cli" config save Targets2000 "${data[@]}" --search-in only "${ranges[@]}" \
    --no-local --no-ftp --threads 8 >/dev/null

echo "== 2,000 targets: only 127.0.0.0/8 is contacted"
# Every connect(), sendto() and sendmsg() of ferrisk-cli and its ferrisk-smb helpers, followed
# into child processes. A name look-up would show as a packet to a DNS server or a connection to
# nscd's socket, a broadcast as a packet to a broadcast address.
strace -f -qq -e trace=connect,sendto,sendmsg -o "$work/trace.txt" \
    "$cli" -c Targets2000 --no-update-index "${data[@]}" --count >/dev/null 2>&1 || true
grep -E '^[0-9]+ +(connect|sendto|sendmsg)\(' "$work/trace.txt" >"$work/connect.txt" || true
grep -o 'sin_addr=inet_addr("[^"]*")' "$work/connect.txt" | sort -u >"$work/addresses.txt"
grep -o 'sin6_addr[^}]*' "$work/connect.txt" | sort -u >"$work/addresses6.txt" || true
total=$(grep -c 'sin_addr=inet_addr' "$work/connect.txt" || true)
distinct=$(wc -l <"$work/addresses.txt")
outside=$(grep -v 'inet_addr("127\.' "$work/addresses.txt" || true)
ports=$(grep -o 'sin_port=htons([0-9]*)' "$work/connect.txt" | sort | uniq -c | tr -s ' ' |
    paste -sd, -)
echo "connections: $total to $distinct addresses; ports:$ports"
if [ -n "$outside" ] || [ -s "$work/addresses6.txt" ] || grep -q 'sun_path=.*nscd' "$work/connect.txt"; then
    echo "FAILED: something outside 127.0.0.0/8 was contacted:" >&2
    echo "$outside" >&2
    cat "$work/addresses6.txt" >&2
    exit 1
fi
[ "$distinct" -eq 2000 ] || { echo "FAILED: expected 2000 addresses, saw $distinct" >&2; exit 1; }
echo "every connection went to 127.0.0.0/8"

echo "== 2,000 targets: time and memory"
header
measure "\`-c Targets250\` (250 targets, 8 threads)" 0 "$cli" -c Targets250 --no-update-index "${data[@]}" --count
measure "\`-c Targets2000\` (2,000 targets, 8 threads)" 0 "$cli" -c Targets2000 --no-update-index "${data[@]}" --count

fi

# --- 2. a local tree of 1,000,000 files ----------------------------------------------------
echo
echo "== generating $tree (1,000,000 files in 10,010 folders)"
start=$(date +%s)
/usr/bin/python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
n = 0
for p in range(10):
    for d in range(1000):
        folder = os.path.join(root, "p%02d" % p, "d%04d" % d)
        os.makedirs(folder)
        for f in range(100):
            # One file in every hundredth folder is a .log file: 100 in the tree, 10 per part.
            name = "note-%07d.log" % n if (d % 100 == 0 and f == 0) else "file-%07d.txt" % n
            os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
            n += 1
PY
echo "generated in $(($(date +%s) - start)) s"
"$cli" config save TreePart "${data[@]}" --search-in only --resource "$tree/p00" \
    --no-local --no-ftp --threads 2 >/dev/null
"$cli" config save TreeAll "${data[@]}" --search-in only --resource "$tree" \
    --no-local --no-ftp --threads 2 >/dev/null
# One walk to have the tree's folders in the page cache for every measured run alike.
"$cli" -c TreeAll --no-update-index "${data[@]}" -m '*.none' --count >/dev/null || true

echo "== 1,000,000 files: time and memory"
header
measure "\`-c TreePart -m *.log\` (100,000 files, 1,001 folders)" 10 \
    "$cli" -c TreePart --no-update-index "${data[@]}" -m '*.log' --count
measure "\`-c TreeAll -m *.log\` (1,000,000 files, 10,010 folders)" 100 \
    "$cli" -c TreeAll --no-update-index "${data[@]}" -m '*.log' --count
measure "\`-c TreePart -m *\` (100,000 files, 1,001 folders)" 100000 \
    "$cli" -c TreePart --no-update-index "${data[@]}" -m '*' --count
measure "\`-c TreeAll -m *\` (1,000,000 files, 10,010 folders)" 1000000 \
    "$cli" -c TreeAll --no-update-index "${data[@]}" -m '*' --count
# Every row kept and written to a saved result set at the end.
measure "\`-c TreeAll -m * --export all.srd\` (1,000,000 rows saved)" 1000000 \
    "$cli" -c TreeAll --no-update-index "${data[@]}" -m '*' --count --export "$work/all.srd"
