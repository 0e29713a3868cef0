#!/usr/bin/env bash
# ferrisk-cli over a folder with a hostile PDF (a 250 KB file whose one page unpacks to 100 MB of
# text operators) beside a plain one: the plain PDF is found, the hostile one is noted in the log
# as not searched because its helper ran out of memory, and SIGTERM ends a run that is reading it.
source "$(dirname "$0")/lib.sh"

python3 "$FIXTURES/../../bench/make_hostile_pdf.py" "$WORK/docs"
D=(--data-root "$WORK/data")

expect_output "the plain PDF beside the hostile one is found" 0 "ROOT/docs/plain.pdf" \
    -- "$CLI" -q "${D[@]}" --log -t needle "$WORK/docs"
log="$WORK/data/ferrisk.log"
[[ -f $log ]] || log=$(find "$WORK/data" -name ferrisk.log | head -n 1)
check "log: the hostile PDF is not searched, with the reason" \
    grep -qF "Skipped: $WORK/docs/hostile.pdf (not searched: the document helper ran out of memory" \
    "$log"

# SIGTERM while the helper is inside the hostile page: the run ends well within the bound (the
# bound is generous; bench/ and docs/PERFORMANCE.md give the measured time).
stops_soon() {
    local pid started rc=0
    "$CLI" -q "${D[@]}" -m 'hostile.pdf' -t needle "$WORK/docs" >/dev/null 2>&1 &
    pid=$!
    sleep 1
    started=$SECONDS
    kill -TERM "$pid"
    wait "$pid" || rc=$?
    (( SECONDS - started < 5 )) || { echo "ended after $((SECONDS - started)) s"; return 1; }
    # Stopped, not a success: no exit status 0.
    (( rc != 0 )) || { echo "exit status 0 after SIGTERM"; return 1; }
}
check "SIGTERM ends a run that reads the hostile PDF" stops_soon
finish
