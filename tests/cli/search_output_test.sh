# ferrisk-cli searches a fixture tree and prints exactly the expected rows in each format.
source "$(dirname "$0")/lib.sh"
copy_tree search-tree
T=$WORK/search-tree

expect_output "path, post-order, case-insensitive masks" 0 "$(cat <<'OUT'
ROOT/search-tree/docs/old/notes.txt
ROOT/search-tree/docs/.hidden.txt
ROOT/search-tree/docs/Report.TXT
ROOT/search-tree/b.txt
OUT
)" -- "$CLI" -m '*.txt' "$T"

expect_output "tsv with content text over three mask passes (a NUL ends a piece)" 0 "$(printf '%s\n' \
    $'ROOT/search-tree/docs/.hidden.txt\t15\t2026-03-05\t14:07:08\tH\t' \
    $'ROOT/search-tree/docs/Report.TXT\t29\t2026-03-05\t14:07:08\t\t' \
    $'ROOT/search-tree/b.txt\t32\t2026-03-05\t14:07:08\t\t' \
    $'ROOT/search-tree/z.bin\t9\t2026-03-05\t14:07:08\t\t')" \
    -- "$CLI" -m '*.txt;*.log;*.bin' -t REVENUE -o tsv "$T"

expect_output "exclusive masks and exclusive text" 0 "$(cat <<'OUT'
ROOT/search-tree/docs/old/notes.txt
ROOT/search-tree/a.log
OUT
)" -- "$CLI" -m '*.bin' --exclusive-masks -t revenue --exclusive-text "$T"

expect_output "fuzzy relevancy" 0 "$(printf '%s\n' \
    $'ROOT/search-tree/b.txt\t32\t2026-03-05\t14:07:08\t\t100%')" \
    -- "$CLI" -m 'b.txt' -t 'annual report' -z -o tsv "$T"

expect_output "csv layout of result sets" 0 "$(printf '%s\r\n' \
    '"@@FILE VERSION@@","251"' \
    '"@@TABLEDEF START@@"' \
    '"ID=AutoInc,0,""ID"","""",10,REQ,Data,"""""' \
    '"Filename=String,0,""Filename"","""",255,Data,"""""' \
    '"Size=LargeInt,0,""Size"","""",15,Data,"""""' \
    '"ADate=Date,0,""ADate"","""",10,Data,"""""' \
    '"ATime=Time,0,""ATime"","""",10,Data,"""""' \
    '"Attr=String,10,""Attr"","""",10,Data,"""""' \
    '"Relevancy=String,255,""Relevancy"","""",255,Data,"""""' \
    '"Archive=String,0,""Archive"","""",255,Data,"""""' \
    '"Entry=Memo,0,""Entry"","""",10,Data,"""""' \
    '"@@INDEXDEF START@@"' \
    '"Index1=""ID"",""Index1"""' \
    '"@@INDEXDEF END@@"' \
    '"@@TABLEDEF END@@"' \
    '"ID","Filename","Size","ADate","ATime","Attr","Relevancy","Archive","Entry",' \
    '"0","ROOT/search-tree/a.log","9","05/03/2026","14:07:08",,,,,')" \
    -- "$CLI" -m '*.log' -o csv "$T"

# A path longer than 255 characters is printed, exported and saved whole: cut, it named its
# neighbour "…/ffff" (the first 255 characters), which Move then moved.
LONG=$WORK/long/$(printf 'd%.0s' $(seq 1 200))/$(printf 'e%.0s' $(seq 1 40))
mkdir -p "$LONG"
touch "$LONG/ffffffffff.txt" "$LONG/ffff"
expect_output "a long path is printed whole" 0 "ROOT/long/${LONG#$WORK/long/}/ffffffffff.txt" \
    -- "$CLI" -m '*.txt' "$WORK/long"
"$CLI" -m '*.txt' --export "$WORK/long.srd" "$WORK/long" >/dev/null
"$CLI" -m '*.txt' --export "$WORK/long.csv" "$WORK/long" >/dev/null
for export in long.srd long.csv; do
    if ! grep -qF "$LONG/ffffffffff.txt" "$WORK/$export"; then
        echo "FAIL: $export does not hold the whole long path"
        failures=$((failures + 1))
    fi
done

# The command line cleans up the request as the window does.
expect_output "an empty mask searches every file" 0 "6" -- "$CLI" -m '' --count "$T"
expect_output "a blank text tests no content" 0 "6" -- "$CLI" -t ' ' --count "$T"
expect_output "an exclusive *.* searches every file" 0 "6" -- "$CLI" -m '*.*' --exclusive-masks --count "$T"
expect_output "an unusable exclusive mask is refused" 2 "" -- "$CLI" -m '[a-' --exclusive-masks "$T"

# A deep and wide tree: several walkers on one folder print the lines one walker prints, in the
# same order, for a name search and for a content search.
for a in 1 2 3; do
    for b in 1 2 3 4; do
        for c in 1 2; do
            d="$WORK/wide/a$a/b$b/c$c/deep/deeper"
            mkdir -p "$d"
            for f in 1 2 3 4 5 6 7 8 9; do
                printf 'text %s needle\n' "$f" >"$WORK/wide/a$a/b$b/f$f.txt"
                printf 'nothing\n' >"$d/f$f.log"
                printf 'a NEEDLE\n' >"$d/f$f.txt"
            done
        done
    done
done
set -f # the masks below are options, not file names of the current folder
for args in "-m *.txt;*.log" "-m *.txt -t needle -o tsv" "-t needle -z -o tsv"; do
    # shellcheck disable=SC2086 # the options are split on purpose
    one=$("$CLI" -j 1 $args "$WORK/wide")
    [[ $(wc -l <<<"$one") -gt 100 ]] || { echo "FAIL: $args found too little"; failures=$((failures + 1)); }
    for j in 2 4; do
        # shellcheck disable=SC2086
        many=$("$CLI" -j $j $args "$WORK/wide")
        if [[ "$one" != "$many" ]]; then
            echo "FAIL: -j $j $args prints other lines than -j 1"
            failures=$((failures + 1))
        fi
    done
done
set +f
expect_output "the wide tree, all of it" 0 "$((3 * 4 * 9 + 3 * 4 * 2 * 18))" -- "$CLI" -j 4 --count "$WORK/wide"

# A list of paths reads no size or time, except where a filter needs them.
"$CLI" filter add Big --size-above 20B >/dev/null
expect_output "a size filter still applies to a list of paths" 0 "$(printf '%s\n' \
    ROOT/search-tree/docs/Report.TXT ROOT/search-tree/b.txt)" \
    -- "$CLI" -m '*.txt' --filter Big "$T"

# Names with a line feed or an escape sequence cannot forge lines or reach the terminal.
mkdir -p "$WORK/odd"
touch "$WORK/odd/new"$'\n'"line.txt" "$WORK/odd/esc"$'\e'"[31m.txt" "$WORK/odd/tab"$'\t'"x.txt"
expect_output "control characters in names print escaped" 0 "$(printf '%s\n' \
    'ROOT/odd/esc\x1B[31m.txt' 'ROOT/odd/new\x0Aline.txt' 'ROOT/odd/tab\x09x.txt')" \
    -- bash -c '"$0" -m "*.txt" "$1" | sort' "$CLI" "$WORK/odd"
if [[ $("$CLI" -m '*.txt' -o tsv "$WORK/odd" | awk -F'\t' 'NF != 6' | wc -l) -ne 0 ]]; then
    echo "FAIL: a tab in a name shifts the cells of a tsv line"
    failures=$((failures + 1))
fi
if [[ $("$CLI" -m '*.txt' -0 "$WORK/odd" | tr -cd '\0' | wc -c) -ne 3 ]] ||
    ! "$CLI" -m 'new*' --print0 "$WORK/odd" | xargs -0 test -e; then
    echo "FAIL: --print0 does not print the names as they are, each ended by a NUL"
    failures=$((failures + 1))
fi

# -o json: one object per file and one per target, each a line a JSON reader takes, names with
# control characters included.
expect_output "json: files and the target that ended" 0 "$(printf '%s\n' \
    'file ROOT/odd/esc\x1b[31m.txt' 'file ROOT/odd/new\nline.txt' 'file ROOT/odd/tab\tx.txt' \
    'target ROOT/odd True')" \
    -- bash -c '"$0" -m "*.txt" -o json "$1" | /usr/bin/python3 -c "
import json, sys
for line in sys.stdin:
    o = json.loads(line)
    if o[\"type\"] == \"file\":
        assert isinstance(o[\"size\"], int) and len(o[\"modified\"]) == 19, o
        print(\"file\", o[\"path\"].encode(\"unicode_escape\").decode())
    else:
        print(\"target\", o[\"target\"], o[\"complete\"])
" | sort' "$CLI" "$WORK/odd"

expect_output "count" 0 "6" -- "$CLI" --count "$T"
expect_output "nothing found" 1 "" -- "$CLI" -m '*.none' "$T"
expect_output "missing target" 2 "" -- "$CLI" "$WORK/no-such-folder"
expect_output "bad option" 2 "" -- "$CLI" --no-such-option "$T"
expect_output "no target" 2 "" -- "$CLI" -m '*.txt'

finish
