# ferrisk-cli's task commands against a data folder prepared here: a configuration saved with
# "config save" drives a task over a local folder, the dialogs' refusals, pause and activate, safe
# results file names, and the headless scheduler with --once and with a signal.
source "$(dirname "$0")/lib.sh"
D=(--data-root "$WORK/data")
DB="$WORK/data/Ferrisk/Database"

# expect_refusal NAME EXPECTED_STDERR -- COMMAND...: the command fails with status 2 and says so.
expect_refusal() {
    local name=$1 expected=$2
    shift 3
    local rc=0
    "$@" >"$WORK/stdout" 2>"$WORK/stderr" || rc=$?
    if [[ $rc -ne 2 || "$(cat "$WORK/stderr")" != "$expected" ]]; then
        echo "FAIL: $name (exit $rc, expected 2)"
        diff <(printf '%s\n' "$expected") "$WORK/stderr" || true
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

# The Filename column of a results file, sorted, with $WORK as ROOT.
results_of() {
    sed -n 's/^"[0-9]*","\([^"]*\)".*/\1/p' "$1" | sed "s|$WORK|ROOT|" | sort
}

mkdir -p "$WORK/tree/docs"
printf 'plain' >"$WORK/tree/a.txt"
printf 'plain' >"$WORK/tree/b.doc"
printf 'plain' >"$WORK/tree/docs/c.txt"
printf 'the budget "2024" 100%% done' >"$WORK/tree/docs/budget.doc"

# --- a configuration and a task over the folder ------------------------------------------------

expect_output "config save stores a new configuration" 0 "" \
    -- "$CLI" config save Tree "${D[@]}" --search-in only --resource "$WORK/tree/" --threads 2
expect_refusal "saving under a stored name asks to rewrite" \
    "ferrisk-cli: Rewrite configuration? A configuration named 'Tree' is stored; add --rewrite to replace it." \
    -- "$CLI" config save Tree "${D[@]}" --threads 3
expect_output "config list" 0 "$(printf 'Tree\tYes')" -- "$CLI" config list "${D[@]}"

expect_output "task add prints the task's line" 0 \
    "$(printf 'Nightly\tActive\tDaily: At 02:00 monday, tuesday, friday')" \
    -- bash -c '"$@" | cut -f1,2,4' _ "$CLI" task add Nightly "${D[@]}" --config Tree \
    --mask '*.txt' --schedule daily --at 02:00 --weekdays fri,mon,tue
expect_refusal "a name taken in other letter case is refused" \
    "ferrisk-cli: The name of the task already is in the list!" \
    -- "$CLI" task add nightly "${D[@]}"
expect_refusal "an empty name is refused" "ferrisk-cli: Input task name!" \
    -- "$CLI" task add "" "${D[@]}"
expect_refusal "a daily schedule needs a week day" "ferrisk-cli: Choose at least one week day!" \
    -- "$CLI" task add Weekend "${D[@]}" --schedule daily --weekdays ""
expect_refusal "day 32 of a month" "ferrisk-cli: 32 is not a valid days value" \
    -- "$CLI" task add Monthly "${D[@]}" --schedule monthly --day 32
expect_refusal "minute 75 of an hour" "ferrisk-cli: 75 is not a valid minutes value" \
    -- "$CLI" task add Hourly "${D[@]}" --schedule hourly --minute 75
expect_refusal "an unknown configuration" "ferrisk-cli: no stored configuration is named 'Nope'" \
    -- "$CLI" task add Other "${D[@]}" --config Nope
expect_output "a task without configuration takes the first stored one" 0 \
    "$(printf 'OnStart\tActive\t-\tOn event: Start application')" \
    -- "$CLI" task add OnStart "${D[@]}" --schedule on-event --event start --mask '*.doc'

expect_output "tasks lists every task" 0 "$(printf '%s\n' \
    "$(printf 'Nightly\tActive\tDaily: At 02:00 monday, tuesday, friday')" \
    "$(printf 'OnStart\tActive\tOn event: Start application')")" \
    -- bash -c '"$@" | cut -f1,2,4' _ "$CLI" tasks "${D[@]}"

expect_output "run-task searches the saved configuration's folder" 0 \
    "task 'Nightly' ended: 2 files, results in ROOT/data/Ferrisk/Database/Nightly.csv" \
    -- bash -c '"$@" | cut -d" " -f3-' _ "$CLI" run-task Nightly "${D[@]}"
expect_output "the results file holds the files found" 0 "$(printf '%s\n' \
    ROOT/tree/a.txt ROOT/tree/docs/c.txt)" -- results_of "$DB/Nightly.csv"
"$CLI" run-task OnStart "${D[@]}" >/dev/null
expect_output "run-task of the default configuration" 0 "$(printf '%s\n' \
    ROOT/tree/b.doc ROOT/tree/docs/budget.doc)" -- results_of "$DB/OnStart.csv"
expect_refusal "run-task of an unknown task" \
    "ferrisk-cli: no task is named 'Nope' (see ferrisk-cli tasks)" -- "$CLI" run-task Nope "${D[@]}"

expect_output "pause" 0 "Paused" -- bash -c '"$@" | cut -f2' _ "$CLI" task pause Nightly "${D[@]}"
expect_output "activate" 0 "Active" -- bash -c '"$@" | cut -f2' _ "$CLI" task activate Nightly "${D[@]}"

# A name that cannot stand as a file name still gets its results file in the Database folder.
expect_output "rename" 0 "$(printf 'Night/ly\tActive')" \
    -- bash -c '"$@" | cut -f1,2' _ "$CLI" task edit Nightly "${D[@]}" --name "Night/ly"
"$CLI" run-task "Night/ly" "${D[@]}" >/dev/null
check "the results of a name with a slash stay in the Database folder" test -f "$DB/Night%2Fly.csv"
expect_output "delete removes the task and its results file" 0 "" \
    -- "$CLI" task delete "night/ly" "${D[@]}"
check "the results file is gone" test ! -e "$DB/Night%2Fly.csv"
check "the earlier results under the old name stay" test -f "$DB/Nightly.csv"

# --- the scheduler ---------------------------------------------------------------------------
# The fixture's "Nightly docs" is a daily task whose next run (18.03.2024) has long passed, so the
# scheduler starts it at its first check; it uses configuration ID 0, the "Tree" saved above.
cp "$FIXTURES/tasks.tbl" "$DB/tasks.tbl"
expect_output "scheduler --once starts the overdue daily task and waits for it" 0 \
    "$(printf '%s\n' "started task 'Nightly docs'" "task 'Nightly docs' ended: 1 files")" \
    -- bash -c '"$@" | sed -n "/ task /s/^[0-9.]* [0-9:]* //p" | sed "s/, \(next run\|results in\).*//"' \
    _ "$CLI" scheduler --once "${D[@]}"
expect_output "the search text of the fixture found its file" 0 "ROOT/tree/docs/budget.doc" \
    -- results_of "$DB/Nightly docs.csv"
check "the next run moved on" bash -c '! "$0" tasks --data-root "$1" | grep -q "18.03.2024"' \
    "$CLI" "$WORK/data"

# Run until a signal: the overdue task starts again (its new next run is in the future, so it is
# made overdue again), then SIGTERM ends the scheduler normally.
cp "$FIXTURES/tasks.tbl" "$DB/tasks.tbl"
rm -f "$DB/Nightly docs.csv"
"$CLI" scheduler "${D[@]}" --log >"$WORK/scheduler.out" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
    [[ -f "$DB/Nightly docs.csv" ]] && break
    sleep 0.1
done
expect_refusal "a second scheduler on the same data folder is refused" \
    "ferrisk-cli: another scheduler is running on the data folder \"$WORK/data/Ferrisk\"" \
    -- "$CLI" scheduler --once "${D[@]}"
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
check "the scheduler wrote the results file" test -f "$DB/Nightly docs.csv"
check "SIGTERM ends the scheduler with status 0" test "$rc" -eq 0
check "the scheduler says it stopped" grep -q "scheduler ended" "$WORK/scheduler.out"
check "the log has the scheduled run's lines" grep -q \
    "|Start Sheduled search (Sedules Name: 'Nightly docs'): FileMask: '\*.doc;\*.txt', Inclusive: 'True', Search Text: 'budget \"2024\" 100%', Inclusive: 'True', Fuzzy: 'False'" \
    "$WORK/data/Ferrisk/ferrisk.log"
check "the log has the count" grep -q "|Sheduled search:  Found: 1 files " "$WORK/data/Ferrisk/ferrisk.log"

finish
