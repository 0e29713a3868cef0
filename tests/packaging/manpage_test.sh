#!/usr/bin/env bash
# packaging/manpage.py: manual pages written from a program's --help text and Markdown sections,
# rendered by man as a reader sees them. The fixtures hold what broke hand-made pages before:
# wrapped lines that start with "." or "'", backslashes of share paths, an option whose
# description starts after a single blank, tables with escaped bars, and drift between the
# program and the build.
set -euo pipefail
SOURCE=${FERRISK_SOURCE_DIR:?FERRISK_SOURCE_DIR not set}
MANPAGE="$SOURCE/packaging/manpage.py"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8
failures=0

pass() { echo "ok: $1"; }
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# A program with a help text of the kind ferrisk-cli prints.
cat >"$WORK/demo" <<'PROGRAM'
#!/bin/sh
if [ "$1" = --version ]; then echo "demo ${DEMO_VERSION:-1.2.3}"; exit 0; fi
cat <<'HELP'
Usage: demo [OPTIONS] [TARGET...]
       demo COMMAND ...   (list, show,
                           drop; see the guide)
Searches below each TARGET, such as \\HOST\SHARE\folder or
'quoted' words at the start of a line.

Matching:
  -m, --mask TEXT          file masks (default "*.*")
      --password-file FILE read the password from FILE
      --a-very-long-option-name  that runs past the column
  -o, --output FORMAT      path (default): one name per line;
                           tsv: name and size;
                           json: one object per file
      --export FILE        write the results to FILE;
                           .srd (a saved result set) or
                           'quoted' text
HELP
[ -n "$DEMO_STRAY" ] && echo "$DEMO_STRAY"
echo
echo "Exit status: 0 when files were found, 1 when none."
PROGRAM
chmod +x "$WORK/demo"

cat >"$WORK/guide.md" <<'MARKDOWN'
# demo

The intro with `--code` and a [link](OTHER.md).

## First part

| Switch | Effect | Example |
|---|---|---|
| `/WIDE MASK` | the mask | `/W *.doc` |
| `--search-in a\|b` | where | `\\HOST\SHARE` |

```sh
demo '\\HOST\SHARE'
.hidden line
```

- a bullet
  that goes on

## Second part

Text of the second part.
MARKDOWN

# render NAME ARGS...: writes NAME.1 with manpage.py and renders it with man into NAME.txt; the
# renderer's warnings land in NAME.warnings.
render() {
    local name=$1
    shift
    python3 "$MANPAGE" --name "$name" --summary "a demo" --version 1.2.3 --date 2026-01-02 \
        "$@" -o "$WORK/$name.1" &&
        MANWIDTH=200 man --warnings -l "$WORK/$name.1" >"$WORK/$name.txt" 2>"$WORK/$name.warnings"
}

# shows NAME TEXT...: every TEXT is a whole line of the rendered page, with runs of blanks
# squeezed (the page is rendered wide, so no paragraph of the fixtures wraps).
shows() {
    local name=$1 line
    shift
    for line in "$@"; do
        if ! tr -s ' ' <"$WORK/$name.txt" | sed 's/^ //; s/ $//' | grep -qxF -- "$line"; then
            echo "    not a line of the page: [$line]"
            return 1
        fi
    done
}

# expect NAME TEXT...: the rendered demo page shows every TEXT as a line.
expect() {
    local name=$1
    shift
    if shows demo "$@"; then pass "$name"; else fail "$name"; fi
}

if render demo --help-of "$WORK/demo" --markdown "$WORK/guide.md" --see-also "other(1)"; then
    pass "a page from --help and Markdown is written"
else
    fail "a page from --help and Markdown is written"
fi
[[ ! -s "$WORK/demo.warnings" ]] && pass "man renders it without warnings" ||
    { fail "man renders it without warnings"; cat "$WORK/demo.warnings"; }

expect "usage lines become the synopsis" \
    "demo [OPTIONS] [TARGET...]" "demo COMMAND ... (list, show, drop; see the guide)"
expect "backslashes of share paths stay" \
    "Searches below each TARGET, such as \\\\HOST\\SHARE\\folder or 'quoted' words at the start of a line."
expect "option groups become subsections" "Matching"
expect "an option whose description follows one blank is split there" \
    "--password-file FILE" "read the password from FILE"
expect "an option longer than the description column keeps its whole name" \
    "--a-very-long-option-name" "that runs past the column"
expect "a description line after a \";\" starts a line of its own" \
    "path (default): one name per line;" "tsv: name and size;" "json: one object per file"
expect "a description line that starts with a dot stays text" \
    "write the results to FILE;" ".srd (a saved result set) or 'quoted' text"
expect "a closing line becomes its own section" "EXIT STATUS" "0 when files were found, 1 when none."
expect "Markdown sections and inline code" \
    "FIRST PART" "SECOND PART" "The intro with --code and a link."
expect "table rows become tagged paragraphs, further columns named by their header" \
    "/WIDE MASK" "the mask" "Example: /W *.doc"
expect "an escaped bar in a table cell is a bar" \
    "--search-in a|b" "where" "Example: \\\\HOST\\SHARE"
expect "code blocks keep backslashes and lines that start with a dot" \
    "demo '\\\\HOST\\SHARE'" ".hidden line"
expect "bullet lists join their lines" "• a bullet that goes on"
expect "see also" "other(1)"
expect "the footer names the version and the date" "Ferrisk 1.2.3 2026-01-02 DEMO(1)"

# The synopsis of a program without --help: the switches of its tables.
if render gui --markdown "$WORK/guide.md" --section "First part" --synopsis-table &&
    shows gui "gui [/WIDE MASK] [--search-in a|b]" && ! grep -q "SECOND PART" "$WORK/gui.txt"; then
    pass "--synopsis-table lists the switches; --section keeps only the sections named"
else
    fail "--synopsis-table lists the switches; --section keeps only the sections named"
fi

# refuses NAME EXPECTED_MESSAGE ARGS...: manpage.py fails with a message and writes no page.
refuses() {
    local name=$1 message=$2
    shift 2
    rm -f "$WORK/refused.1"
    if python3 "$MANPAGE" --name demo --summary s --version 1.2.3 --date 2026-01-02 "$@" \
        -o "$WORK/refused.1" 2>"$WORK/refused.err"; then
        fail "$name (it succeeded)"
    elif ! grep -qF -- "$message" "$WORK/refused.err"; then
        fail "$name (message: $(cat "$WORK/refused.err"))"
    elif [[ -e "$WORK/refused.1" ]]; then
        fail "$name (a page was written)"
    else
        pass "$name"
    fi
}
DEMO_VERSION=9.9 refuses "a program reporting another version than the build" \
    "--version says 'demo 9.9', the build says 1.2.3" --help-of "$WORK/demo"
refuses "a section the document does not have" "has no section 'Third part'" \
    --markdown "$WORK/guide.md" --section "Third part"
DEMO_STRAY="stray text after the options" refuses "a --help line that fits nowhere" \
    "cannot place this --help line" --help-of "$WORK/demo"

if [[ $failures -gt 0 ]]; then
    echo "$failures failed"
    exit 1
fi
