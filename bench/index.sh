#!/usr/bin/env bash
# The file index against the live walk, not part of CI: over the load test's tree of 1,000,000
# empty files in 10,010 folders (10 parts of 1,000 folders of 100 files; 100 files are named
# note-*.log), wall times of
#   1. the live walk with a mask that takes few files (--count: names only), and one that
#      reads every file's size, date and attributes (-o tsv), as the index does;
#   2. the same walk feeding the index (--update-index), into an empty index and again into a
#      full one (every folder replaced);
#   3. answers from the index: a selective mask (100 files) and a broad one (999,900 files),
#      each a whole ferrisk-cli process (start, open, query, print);
# and the database's size per file. The writes and answers are measured again with the index in
# a PostgreSQL server (Debian's postgresql, started here on a socket in a folder of its own, as
# the user postgres when run as root; skipped when its programs are missing).
#
# Usage: bench/index.sh [BUILD_DIR] [TREE_DIR] [PARTS]
#   BUILD_DIR  holds ferrisk-cli (a Release build; default: build); it is copied first, so a
#              build meanwhile does not change the program measured
#   TREE_DIR   the tree (default: /tmp/ferrisk-load-tree, or /tmp/ferrisk-load-tree-PARTS for
#              another size); generated, and deleted at the end, when it does not exist
#   PARTS      parts of 100,000 files in a generated tree (default 10; 2 makes a tree of 200,000
#              files in 2,003 folders, with 20 note-*.log files, for a quicker run)
# Needs /usr/bin/time (Debian package time).
set -euo pipefail

build=${1:-build}
parts=${3:-10}
default_tree=/tmp/ferrisk-load-tree
[ "$parts" = 10 ] || default_tree=/tmp/ferrisk-load-tree-$parts
tree=${2:-$default_tree}
[ -x "$build/ferrisk-cli" ] || { echo "no ferrisk-cli in $build" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d)
cp "$build/ferrisk-cli" "$work/ferrisk-cli"
cp "$build/ferrisk-pdf.so" "$work/" # read beside the program, as the build folder has it
cli=$work/ferrisk-cli
made_tree=
pg=
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
as_postgres=()
if [ "$(id -u)" -eq 0 ]; then as_postgres=(runuser -u postgres --); fi
cleanup() {
    if [ -n "$pg" ] && [ -f "$pg/data/postmaster.pid" ]; then
        (cd / && "${as_postgres[@]}" "$pg_bin/pg_ctl" stop -D "$pg/data" -m fast -w >/dev/null) || true
    fi
    [ -z "$pg" ] || rm -rf "$pg"
    rm -rf "$work"
    if [ -n "$made_tree" ]; then rm -rf "$tree"; fi
}
trap cleanup EXIT
data=(--data-root "$work/data")

if [ ! -e "$tree" ]; then
    made_tree=1
    echo "== generating $tree"
    /usr/bin/python3 - "$tree" "$parts" <<'PY'
import os, sys
root, n = sys.argv[1], 0
for part in range(int(sys.argv[2])):
    for d in range(1000):
        here = os.path.join(root, "p%02d" % part, "d%04d" % d)
        os.makedirs(here)
        for f in range(100):
            log = d % 100 == 0 and f == 0
            leaf = ("note-%07d.log" if log else "file-%07d.txt") % n
            os.close(os.open(os.path.join(here, leaf), os.O_CREAT | os.O_WRONLY, 0o644))
            n += 1
PY
fi

# timed LABEL COMMAND...: one table row: label, the last line printed, wall and CPU time.
timed() {
    local label=$1
    shift
    /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || true
    read -r wall user sys <"$work/time.txt"
    printf '| %s | %s | %s | %.1f |\n' "$label" "$(tail -n 1 "$work/out.txt")" "$wall" \
        "$(echo "$user + $sys" | bc)"
}

"$cli" "${data[@]}" -q -m '*.none' --count "$tree" >/dev/null || true # folders into the cache
echo
echo "| Run | Last line printed | Wall [s] | CPU [s] |"
echo "|:---|---:|---:|---:|"
timed "live walk, -m note-* --count" "$cli" "${data[@]}" -q -m 'note-*' --count "$tree"
timed "live walk, -m * -o tsv (details read)" \
    bash -c '"$@" | wc -l' _ "$cli" "${data[@]}" -q -m '*' -o tsv "$tree"
# index_rows WHERE: the writes and answers with the index at WHERE (--index-server's value, ""
# for the embedded one).
index_rows() {
    local at=(--index-server "$1") label=${2:-}
    timed "walk + --update-index, empty index$label" \
        "$cli" "${data[@]}" "${at[@]}" -q -m 'note-*' --count --update-index "$tree"
    timed "walk + --update-index, every folder replaced$label" \
        "$cli" "${data[@]}" "${at[@]}" -q -m 'note-*' --count --update-index "$tree"
    timed "--index -m note-* --count (selective)$label" \
        "$cli" "${data[@]}" "${at[@]}" -q --index -m 'note-*' --count
    timed "--index -m 'file-0123*' --count (selective, 1,000 files)$label" \
        "$cli" "${data[@]}" "${at[@]}" -q --index -m 'file-0123*' --count
    timed "--index -m *.txt --count (broad)$label" \
        "$cli" "${data[@]}" "${at[@]}" -q --index -m '*.txt' --count
    timed "--index -m *.txt (broad, every path printed)$label" \
        bash -c '"$@" | wc -l' _ "$cli" "${data[@]}" "${at[@]}" -q --index -m '*.txt'
}
index_rows ""
if [ -x "$pg_bin/initdb" ]; then
    pg=$(mktemp -d /tmp/ferrisk-bench-pg-XXXXXX)
    [ "$(id -u)" -ne 0 ] || chown postgres: "$pg"
    (cd / && "${as_postgres[@]}" "$pg_bin/initdb" -D "$pg/data" -U postgres -E UTF8 --no-locale \
        --auth-local=trust >/dev/null)
    (cd / && "${as_postgres[@]}" "$pg_bin/pg_ctl" start -D "$pg/data" -w -l "$pg/server.log" \
        -o "-k $pg -p 5433 -c listen_addresses= -c shared_buffers=256MB" >/dev/null)
    "$pg_bin/psql" -X -q -h "$pg" -p 5433 -U postgres -d postgres -c "CREATE DATABASE bench"
    server="host=$pg port=5433 dbname=bench user=postgres"
    index_rows "$server" " (PostgreSQL)"
fi
echo
"$cli" index stats "${data[@]}" --index-server ""
if [ -n "$pg" ]; then
    echo
    "$cli" index stats "${data[@]}" --index-server "$server"
fi
