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
    '"@@INDEXDEF START@@"' \
    '"Index1=""ID"",""Index1"""' \
    '"@@INDEXDEF END@@"' \
    '"@@TABLEDEF END@@"' \
    '"ID","Filename","Size","ADate","ATime","Attr","Relevancy",' \
    '"0","ROOT/search-tree/a.log","9","05/03/2026","14:07:08",,,')" \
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

expect_output "count" 0 "6" -- "$CLI" --count "$T"
expect_output "nothing found" 1 "" -- "$CLI" -m '*.none' "$T"
expect_output "missing target" 2 "" -- "$CLI" "$WORK/no-such-folder"
expect_output "bad option" 2 "" -- "$CLI" --no-such-option "$T"
expect_output "no target" 2 "" -- "$CLI" -m '*.txt'

finish
