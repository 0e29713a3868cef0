#!/usr/bin/env bash
# The file index against the live walk, not part of CI: over the load test's tree of 1,000,000
# empty files in 10,010 folders (10 parts of 1,000 folders of 100 files; 100 files are named
# note-*.log), wall times of
#   1. the live walk with a mask that takes few files (--count: names only), and one that
#      reads every file's size, date and attributes (-o tsv), as the index does;
#   2. the same walk feeding the index (--update-index), into an empty index (a fill) and again
#      into the full one with nothing changed (a re-crawl), with the index's size after each;
#   3. answers from the index: a selective mask (100 files) and a broad one (999,900 files),
#      each a whole ferrisk-cli process (start, open, query, print);
# and the database's size per file. Every row gives the process's peak memory (maximum resident
# set size). When plocate's updatedb is installed, its indexing of the same tree is timed too.
# The writes and answers are measured again with the index in a PostgreSQL server (Debian's
# postgresql, started here on a socket in a folder of its own, as the user postgres when run as
# root; skipped when its programs are missing).
#
# Usage: bench/index.sh [BUILD_DIR] [TREE_DIR] [PARTS] [FILES_PER_FOLDER]
#   BUILD_DIR  holds ferrisk-cli (a Release build; default: build); it is copied first, so a
#              build meanwhile does not change the program measured
#   TREE_DIR   the tree (default: /tmp/ferrisk-load-tree, or /tmp/ferrisk-load-tree-PARTS for
#              another size); generated, and deleted at the end, when it does not exist
#   PARTS      parts of 100,000 files in a generated tree (default 10; 2 makes a tree of 200,000
#              files in 2,003 folders, with 20 note-*.log files, for a quicker run)
#   FILES_PER_FOLDER  files in each generated folder (default 100); 6 gives about as many
#              folders per file as a real disk has (a part: 16,667 folders in 167 groups below
#              it, two levels deep)
# Needs /usr/bin/time (Debian package time).
set -euo pipefail

build=${1:-build}
parts=${3:-10}
per_folder=${4:-100}
default_tree=/tmp/ferrisk-load-tree
[ "$parts" = 10 ] || default_tree=/tmp/ferrisk-load-tree-$parts
[ "$per_folder" = 100 ] || default_tree=$default_tree-by-$per_folder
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
    /usr/bin/python3 - "$tree" "$parts" "$per_folder" <<'PY'
import os, sys
root, n, per = sys.argv[1], 0, int(sys.argv[3])
folders = 100000 // per
for part in range(int(sys.argv[2])):
    for d in range(folders):
        if per == 100:
            here = os.path.join(root, "p%02d" % part, "d%04d" % d)
        else:
            here = os.path.join(root, "p%02d" % part, "g%03d" % (d // 100), "d%04d" % d)
        os.makedirs(here)
        for f in range(per):
            log = d % 100 == 0 and f == 0
            leaf = ("note-%07d.log" if log else "file-%07d.txt") % n
            os.close(os.open(os.path.join(here, leaf), os.O_CREAT | os.O_WRONLY, 0o644))
            n += 1
PY
fi

# timed LABEL COMMAND...: one table row: label, the last line printed, wall and CPU time, peak
# resident memory.
timed() {
    local label=$1
    shift
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt" || true
    read -r wall user sys peak <"$work/time.txt"
    printf '| %s | %s | %s | %.1f | %.1f |\n' "$label" "$(tail -n 1 "$work/out.txt")" "$wall" \
        "$(echo "$user + $sys" | bc)" "$(echo "$peak / 1024" | bc -l)"
}
# size WHERE LABEL: a table row with the index's size on disk.
size() {
    printf '| %s | %s | | | |\n' "$2" \
        "$("$cli" index stats "${data[@]}" --index-server "$1" | grep -i 'size on disk' | cut -f2)"
}

"$cli" "${data[@]}" -q -m '*.none' --count "$tree" >/dev/null || true # folders into the cache
echo
echo "| Run | Last line printed | Wall [s] | CPU [s] | Peak memory [MiB] |"
echo "|:---|---:|---:|---:|---:|"
if command -v updatedb.plocate >/dev/null || command -v updatedb >/dev/null; then
    updatedb=$(command -v updatedb.plocate || command -v updatedb)
    everything=(-l 0 --prunepaths "" --prunefs "" --prunenames "" -U "$tree" -o "$work/plocate.db")
    timed "plocate's updatedb of the tree" "$updatedb" "${everything[@]}"
    timed "plocate's updatedb again, nothing changed" "$updatedb" "${everything[@]}"
fi
timed "live walk, -m note-* --count" "$cli" "${data[@]}" -q -m 'note-*' --count "$tree"
timed "live walk, -m * -o tsv (details read)" \
    bash -c '"$@" | wc -l' _ "$cli" "${data[@]}" -q -m '*' -o tsv "$tree"
# index_rows WHERE: the writes and answers with the index at WHERE (--index-server's value, ""
# for the embedded one).
index_rows() {
    local at=(--index-server "$1") label=${2:-}
    timed "walk + --update-index, empty index (fill)$label" \
        "$cli" "${data[@]}" "${at[@]}" -q -m 'note-*' --count --update-index "$tree"
    size "$1" "size after the fill$label"
    timed "walk + --update-index, nothing changed (re-crawl)$label" \
        "$cli" "${data[@]}" "${at[@]}" -q -m 'note-*' --count --update-index "$tree"
    size "$1" "size after the re-crawl$label"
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
