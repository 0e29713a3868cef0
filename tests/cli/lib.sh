# Helpers for the command-line tests: a private data folder, a copy of a fixture tree with fixed
# file times, and comparisons that print a diff on failure.
set -euo pipefail

CLI=${1:?usage: $0 path/to/ferrisk-cli}
FIXTURES=${FERRISK_FIXTURES:?FERRISK_FIXTURES not set}
WORK=$(mktemp -d)
trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
export TZ=UTC
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
failures=0

# copy_tree NAME: copies tests/fixtures/NAME to $WORK/NAME with every file dated 2026-03-05 14:07:09
# and folders sorted out of git's checkout order.
copy_tree() {
    cp -a "$FIXTURES/$1" "$WORK/$1"
    find "$WORK/$1" -exec touch -h -d '2026-03-05 14:07:09' {} +
}

# expect_output NAME EXPECTED_STATUS EXPECTED_TEXT -- COMMAND...: runs COMMAND, replaces $WORK with
# ROOT in its output and compares output and exit status.
expect_output() {
    local name=$1 status=$2 expected=$3
    shift 4
    local actual rc=0
    actual=$("$@" 2>"$WORK/stderr") || rc=$?
    actual=${actual//$WORK/ROOT}
    if [[ "$actual" != "$expected" || $rc -ne $status ]]; then
        echo "FAIL: $name (exit $rc, expected $status)"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        cat "$WORK/stderr"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

# check NAME COMMAND...: runs COMMAND and counts a failure when it fails.
check() {
    local name=$1
    shift
    if "$@"; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        failures=$((failures + 1))
    fi
}

# same_rows_as_walk NAME LIVE INDEXED: counts a failure unless the rows of an answer from the
# index (INDEXED) are the walk's rows (LIVE) in any order, and the walk found something.
same_rows_as_walk() {
    local name=$1 live indexed
    live=$(printf '%s\n' "$2" | sort)
    indexed=$(printf '%s\n' "$3" | sort)
    if [[ -n "$2" && "$live" == "$indexed" ]]; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        diff <(printf '%s\n' "$live") <(printf '%s\n' "$indexed") || true
        failures=$((failures + 1))
    fi
}

finish() {
    if [[ $failures -gt 0 ]]; then
        echo "$failures failed"
        exit 1
    fi
}
