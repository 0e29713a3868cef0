# ferrisk-cli --export FILE writes the results after the run in the kind of file its extension
# names: ";"-separated CSV, a workbook (.xlsx and .xls), an HTML table, or a saved result set.
source "$(dirname "$0")/lib.sh"
copy_tree search-tree
T=$WORK/search-tree
cd "$WORK"

# export_of EXT [OPTIONS...]: runs a search of *.txt with --export out.EXT, prints the file and
# returns the search's exit status.
export_of() {
    local ext=$1 rc=0
    shift
    "$CLI" -m '*.txt' "$@" --export "$WORK/out.$ext" "$T" >/dev/null || rc=$?
    cat "$WORK/out.$ext"
    return $rc
}

html_rows() { export_of html | tr -d '\r' | grep '<tr>' | head -2; }

# same_as_csv_output: the .srd export equals what --output csv prints.
same_as_csv_output() {
    "$CLI" -m '*.txt' -o csv --export "$WORK/out.srd" "$T" >"$WORK/stdout.csv"
    cmp -s "$WORK/stdout.csv" "$WORK/out.srd" && echo same
}

# magic EXT: the first two bytes of the export (a zip archive starts with "PK").
magic() {
    rm -f "$WORK/out.$1"
    "$CLI" -m '*.txt' --export "$WORK/out.$1" "$T" >/dev/null
    head -c 2 "$WORK/out.$1"
}

expect_output "csv: ';' between cells, empty cells as \"\", CR LF" 0 "$(printf '%s\r\n' \
    'Filename;Size;Date;Time;Attributes;Relevancy;Archive;Entry;Entry position' \
    'ROOT/search-tree/docs/old/notes.txt;14;2026-03-05;14:07:08;"";"";"";"";""' \
    'ROOT/search-tree/docs/.hidden.txt;15;2026-03-05;14:07:08;H;"";"";"";""' \
    'ROOT/search-tree/docs/Report.TXT;29;2026-03-05;14:07:08;"";"";"";"";""' \
    'ROOT/search-tree/b.txt;32;2026-03-05;14:07:08;"";"";"";"";""')" \
    -- export_of csv

expect_output "html: one table with the header and the rows" 0 "$(cat <<'OUT'
<tr><th>Filename</th><th>Size</th><th>Date</th><th>Time</th><th>Attributes</th><th>Relevancy</th><th>Archive</th><th>Entry</th><th>Entry position</th></tr>
<tr><td>ROOT/search-tree/docs/old/notes.txt</td><td>14</td><td>2026-03-05</td><td>14:07:08</td><td></td><td></td><td></td><td></td><td></td></tr>
OUT
)" -- html_rows

expect_output "srd: the same file as --output csv" 0 "same" -- same_as_csv_output

for ext in xlsx xls XLSX; do
    expect_output "$ext: a zipped workbook" 0 "PK" -- magic "$ext"
done
if command -v xlsx2csv >/dev/null; then
    expect_output "xlsx read back" 0 "$(cat <<'OUT'
Filename,Size,Date,Time,Attributes,Relevancy,Archive,Entry,Entry position
ROOT/search-tree/docs/old/notes.txt,14,2026-03-05,14:07:08,,,,,
ROOT/search-tree/docs/.hidden.txt,15,2026-03-05,14:07:08,H,,,,
ROOT/search-tree/docs/Report.TXT,29,2026-03-05,14:07:08,,,,,
ROOT/search-tree/b.txt,32,2026-03-05,14:07:08,,,,,
OUT
)" -- xlsx2csv "$WORK/out.xls"
else
    echo "skip: xlsx read back (xlsx2csv is not installed)"
fi

expect_output "an unknown extension is refused before the search" 2 "" \
    -- "$CLI" -m '*.txt' --export "$WORK/out.txt" "$T"
if [[ -e "$WORK/out.txt" ]]; then
    echo "FAIL: out.txt was written"
    failures=$((failures + 1))
fi

expect_output "nothing found: the header alone, exit 1" 1 "$(printf '%s\r\n' \
    'Filename;Size;Date;Time;Attributes;Relevancy;Archive;Entry;Entry position')" -- export_of csv -m '*.none'

finish
