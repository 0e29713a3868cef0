# ferrisk-cli searches inside archives: rows named "<archive>|<entry>" (nested archives too) in
# every output, the entry's own size and date, files whose names hold "|" told from entries, the
# place of each entry in JSON, and what was skipped: in the log, the run's status and the JSON
# records.
source "$(dirname "$0")/lib.sh"
T=$WORK/tree
mkdir -p "$T/sub"
for f in plain.zip plain.tar.gz nested.zip deep.zip corrupt.zip hello.txt.gz encrypted.zip; do
    cp "$FIXTURES/archives/$f" "$T/$f"
done
cp "$FIXTURES/archives/plain.7z" "$T/sub/plain.7z"
echo "a hidden needle in a plain file" >"$T/readme.txt"
find "$T" -exec touch -h -d '2026-03-05 14:07:09' {} +

expect_output "entries found by content, named archive|entry" 0 "$(cat <<'OUT'
ROOT/tree/sub/plain.7z|docs/hello.txt
ROOT/tree/readme.txt
ROOT/tree/deep.zip|level2.zip|level2.txt
ROOT/tree/deep.zip|level1.txt
ROOT/tree/hello.txt.gz|hello.txt
ROOT/tree/nested.zip|inner.tar.gz|deep/inner.txt
ROOT/tree/plain.tar.gz|docs/hello.txt
ROOT/tree/plain.zip|docs/hello.txt
OUT
)" -- "$CLI" -m '*.txt' -t 'HIDDEN NEEDLE' "$T"

expect_output "-j 4 prints what -j 1 prints" 0 "$("$CLI" -m '*.txt' -t 'hidden needle' -j 1 "$T" | sed "s|$WORK|ROOT|g")" \
    -- "$CLI" -m '*.txt' -t 'hidden needle' -j 4 "$T"

# An entry shows its own size and date (the ZIP's local time, the TAR's UTC: TZ is UTC here); a
# single compressed file's entry is counted and dated like the file.
mkdir "$WORK/few"
cp -p "$T/hello.txt.gz" "$T/plain.tar.gz" "$T/plain.zip" "$T/nested.zip" "$WORK/few/"
expect_output "tsv: entry sizes and dates" 0 "$(printf '%s\n' \
    $'ROOT/few/hello.txt.gz|hello.txt\t62\t2026-03-05\t14:07:08\t\t' \
    $'ROOT/few/plain.tar.gz|docs/hello.txt\t62\t2024-05-17\t10:30:00\t\t' \
    $'ROOT/few/plain.tar.gz|docs/other.txt\t15\t2024-05-17\t10:30:00\t\t' \
    $'ROOT/few/plain.zip|docs/hello.txt\t62\t2024-05-17\t10:30:00\t\t' \
    $'ROOT/few/plain.zip|docs/other.txt\t15\t2024-05-17\t10:30:00\t\t')" \
    -- "$CLI" -m 'other.txt;hello.txt' -o tsv "$WORK/few"

# Without a search text an archive is found by its name too.
expect_output "names: the archive and its entries" 0 "$(cat <<'OUT'
ROOT/few/nested.zip
ROOT/few/nested.zip|inner.tar.gz|deep/inner.txt
OUT
)" -- "$CLI" -m 'nested.zip;inner.txt' "$WORK/few"

"$CLI" -m 'level1.txt' --export "$WORK/rows.csv" "$T" >/dev/null
check "the export keeps the row name whole" grep -qF "$T/deep.zip|level1.txt;62;2024-05-17" "$WORK/rows.csv"

"$CLI" -m '*.txt' -t needle --log "$T" >/dev/null
log="$XDG_DATA_HOME/Ferrisk/ferrisk.log"
check "log: a corrupt archive is skipped with its reason" \
    grep -qF "Skipped: $T/corrupt.zip (not a readable archive" "$log"
check "log: an encrypted entry is skipped" grep -qF "Skipped: $T/encrypted.zip|locked.txt (encrypted)" "$log"
check "log: nesting deeper than the configured depth is skipped" \
    grep -qF "Skipped: $T/deep.zip|level2.zip|level3.zip (archive nested more than 2 levels deep)" "$log"

# Without --log: the run's status counts what was not searched, and JSON lists each with why.
"$CLI" -q -m '*.txt' -t needle -o json "$T" >"$WORK/out.json" 2>"$WORK/stderr"
check "status: the files not searched are counted" \
    grep -qxF "ferrisk-cli: Complete, 3 files not searched" "$WORK/stderr"
check "json: each file not searched with its reason" grep -qF \
    '{"type":"not-searched","path":"'"$T"'/encrypted.zip|locked.txt","reason":"encrypted"}' "$WORK/out.json"
check "json: the target record counts them" \
    grep -qF '{"type":"target","target":"'"$T"'","complete":true,"notSearched":3}' "$WORK/out.json"
# A real archive beside a folder "a.zip|docs" and a file "a.zip|a_b" whose rows show the texts
# of its entries; the archive holds docs/r.txt, ./docs/r.txt, ../docs/r.txt, docs/r.txt again,
# a|b and a_b.
S=$WORK/same
mkdir -p "$S/a.zip|docs"
cp "$FIXTURES/archives/same_names.zip" "$S/a.zip"
echo "plain file the hidden needle" >"$S/a.zip|docs/r.txt"
echo "plain file the hidden needle" >"$S/a.zip|a_b"
expect_output "path: a bar in a name is not an entry's" 0 "$(cat <<'OUT'
ROOT/same/a.zip\x7Cdocs/r.txt
ROOT/same/a.zip|docs/r.txt
ROOT/same/a.zip|docs/r.txt
ROOT/same/a.zip|docs/r.txt
ROOT/same/a.zip|docs/r.txt
ROOT/same/a.zip|a_b
ROOT/same/a.zip|a_b
ROOT/same/a.zip\x7Ca_b
OUT
)" -- "$CLI" -t 'hidden needle' "$S"
check "-0: a bar in a name is written \\x7C too" \
    grep -qzxF "$S/a.zip\\x7Ca_b" <("$CLI" -0 -t 'hidden needle' "$S")

"$CLI" -q -t 'hidden needle' -o json "$S" >"$WORK/same.json"
for place in '{"name":"docs/r.txt","position":0}' '{"name":"./docs/r.txt","position":1}' \
    '{"name":"../docs/r.txt","position":2}' '{"name":"docs/r.txt","position":3}' \
    '{"name":"a|b","position":4}' '{"name":"a_b","position":5}'; do
    check "json: the entry $place of the archive" grep -qF \
        '"archive":"'"$S"'/a.zip","entry":['"$place"']' "$WORK/same.json"
done
check "json: the files have no archive" test "$(grep -c '"archive"' "$WORK/same.json")" -eq 6
check "json: the file a.zip|a_b is a file" grep -qF \
    '{"type":"file","path":"'"$S"'/a.zip|a_b","size":' "$WORK/same.json"

# -o csv carries the place in the Archive and Entry columns.
"$CLI" -q -t 'hidden needle' -o csv "$S" >"$WORK/same.csv"
check "csv: the Archive and Entry columns" grep -qF \
    '"ID","Filename","Size","ADate","ATime","Attr","Relevancy","Archive","Entry",' "$WORK/same.csv"
check "csv: an entry's place" grep -qF '"'"$S"'/a.zip","1:./docs/r.txt",' "$WORK/same.csv"
check "csv: a file's row leaves them empty" grep -qE '/a\.zip\|a_b",.*,,,$' <(tr -d '\r' <"$WORK/same.csv")
finish
