# ferrisk-cli and the file index: a run with --update-index fills it, --index answers the walk's
# rows (masks, filter targets, content tested live), a crawl again forgets deleted files, the
# index command manages it, and a damaged index is reported without stopping a live search
# (the exit status says so).
source "$(dirname "$0")/lib.sh"
copy_tree search-tree
T=$WORK/search-tree
INDEX=$XDG_DATA_HOME/Ferrisk/index.sqlite

# same_rows NAME ARGS...: the index's tsv rows equal the walk's over $T (in any order).
same_rows() {
    local name=$1
    shift
    same_rows_as_walk "$name" "$("$CLI" -q -o tsv "$@" "$T")" "$("$CLI" -q --index -o tsv "$@")"
}

check "a run with --update-index creates the index" \
    bash -c '"$1" -q --update-index -m "*.nothing" "$2" >/dev/null; test -s "$3"' _ "$CLI" "$T" "$INDEX"

same_rows "every file" -m '*.*'
same_rows "one extension" -m '*.txt'
same_rows "several masks" -m '*.log;report*'
same_rows "exclusive masks" -m '*.txt' --exclusive-masks
same_rows "content tested live on the indexed files" -m '*.txt;*.log;*.bin' -t REVENUE
same_rows "content, exclusive text" -m '*.bin' --exclusive-masks -t revenue --exclusive-text

expect_output "targets limit the answer to their folders" 0 "$(cat <<'OUT'
ROOT/search-tree/docs/.hidden.txt
ROOT/search-tree/docs/Report.TXT
ROOT/search-tree/docs/old/notes.txt
OUT
)" -- "$CLI" -q --index -m '*.txt' "$T/docs"

"$CLI" config save Except --search-in except --resource "$T/DOCS/OLD" >/dev/null
expect_output "a configuration's excluding list leaves its folders out, in any letter case" 0 \
    "$(printf '%s\n' ROOT/search-tree/docs/.hidden.txt ROOT/search-tree/docs/Report.TXT)" \
    -- "$CLI" -q --index --config Except -m '*.txt' "$T/docs"

# Without TARGETs a configuration decides as for a walk: no local drives, only its local folders.
"$CLI" config save Listed --search-in only --resource "$T/docs/old" >/dev/null
expect_output "a configuration that does not search the local drives answers below its folders" 0 \
    "ROOT/search-tree/docs/old/notes.txt" -- "$CLI" -q --index --config Listed -m '*.txt'
expect_output "with --local it answers every local file" 0 "$("$CLI" -q --count -m '*.txt' "$T")" \
    -- "$CLI" -q --index --config Listed --local --count -m '*.txt'

# A run of a stored configuration feeds the index unless told not to; a search of named folders
# does not (a data folder of its own, so the index above stays as it is).
F=(--data-root "$WORK/feed")
FED=$WORK/feed/Ferrisk/index.sqlite
"$CLI" config save Docs "${F[@]}" --search-in only --resource "$T/docs" >/dev/null
"$CLI" -q "${F[@]}" -m '*.nothing' "$T" >/dev/null || true
check "a search of named folders leaves the index alone" test ! -e "$FED"
"$CLI" -q "${F[@]}" --no-update-index -c Docs -m '*.nothing' >/dev/null || true
check "--no-update-index leaves it alone with --config too" test ! -e "$FED"
"$CLI" -q "${F[@]}" -c Docs -m '*.nothing' >/dev/null || true
expect_output "a run of a stored configuration feeds it" 0 "ROOT/search-tree/docs/Report.TXT" \
    -- "$CLI" -q "${F[@]}" --index -m 'report.txt'
expect_output "the two switches together are refused" 2 "" \
    -- "$CLI" -q "${F[@]}" --update-index --no-update-index -m '*.txt' "$T"

rm "$T/b.txt"
rm -r "$T/docs/old"
"$CLI" -q --update-index "$T" >/dev/null
expect_output "a crawl again forgets deleted files and folders" 1 "" \
    -- "$CLI" -q --index -m 'b.txt;notes.txt'
same_rows "after the second crawl, still the walk's rows" -m '*.*'

check "stats counts the files" \
    bash -c '"$1" index stats | grep -q "^Files:	$2\$"' _ "$CLI" "$("$CLI" -q --count "$T")"
expect_output "prune keeps folders seen today" 0 "Forgot 0 folders not seen for 1 day" \
    -- "$CLI" index prune --older-than 1
expect_output "prune needs its days" 2 "" -- "$CLI" index prune
check "rebuild and check" bash -c '"$1" index rebuild >/dev/null && "$1" index check >/dev/null' _ "$CLI"

# A scheduled task feeds the index too.
rm -f "$INDEX" "$INDEX-wal" "$INDEX-shm"
mkdir -p "$WORK/sched/sub"
printf 'x' >"$WORK/sched/sub/task-file.txt"
"$CLI" config save Sched --search-in only --resource "$WORK/sched/" >/dev/null
"$CLI" task add Sched --config Sched --mask '*.nothing' >/dev/null
"$CLI" run-task Sched >/dev/null || true # finds nothing: the index is what counts
expect_output "a task's run fills the index" 0 "ROOT/sched/sub/task-file.txt" \
    -- "$CLI" -q --index -m 'task-file*'

# An index-only task crawls for the index and writes no results file; older task files load
# without the column (the fixture's has none).
printf 'x' >"$WORK/sched/sub/only-index.txt"
"$CLI" task add Crawl --config Sched --index-only >/dev/null
"$CLI" run-task Crawl >/dev/null || true
check "an index-only task writes no results file" test ! -e "$XDG_DATA_HOME/Ferrisk/Database/Crawl.csv"
check "a task that is not index-only does" test -e "$XDG_DATA_HOME/Ferrisk/Database/Sched.csv"
expect_output "an index-only task's run fills the index" 0 "ROOT/sched/sub/only-index.txt" \
    -- "$CLI" -q --index -m 'only-index*'
cp "$FIXTURES/tasks.tbl" "$WORK/tasks.tbl"
check "a task file without the column loads" bash -c \
    'mkdir -p "$2/Ferrisk/Database" && cp "$1" "$2/Ferrisk/Database/tasks.tbl" && "$3" tasks --data-root "$2" >/dev/null' \
    _ "$WORK/tasks.tbl" "$WORK/old" "$CLI"

# A damaged index: reported by --index; a live search still runs and says why the index
# was left alone.
rm -f "$INDEX" "$INDEX-wal" "$INDEX-shm"
head -c 8192 /dev/urandom >"$INDEX"
expect_output "a damaged index is reported" 2 "" -- "$CLI" -q --index -m '*.*'
check "the message says it is damaged" grep -q "is damaged" "$WORK/stderr"
# It prints what it found, and its exit status says the index it was to feed was not.
expect_output "a live search with a damaged index still answers, with exit status 2" 2 \
    "ROOT/search-tree/a.log" -- "$CLI" -q --update-index -m 'a.log' "$T"
check "and says the index was not used" grep -q "is damaged" "$WORK/stderr"
expect_output "an index-only task with a damaged index fails" 2 "" -- "$CLI" run-task Crawl
check "and says the index was not updated" \
    grep -q "task 'Crawl' ended: .* files, the file index was not updated: .*is damaged" "$WORK/stderr"
finish
