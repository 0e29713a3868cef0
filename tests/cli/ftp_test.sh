# ferrisk-cli against a real FTP server on loopback: ad hoc ftp:// targets with anonymous and
# password log-ons, content tests on fetched copies, FTP beside a folder target, and fetch.
source "$(dirname "$0")/lib.sh"
PYTHON=/usr/bin/python3
SERVER="$(dirname "$0")/../servers/ftp_server.py"
if ! "$PYTHON" -c 'import pyftpdlib' 2>/dev/null; then
    echo "skipped: pyftpdlib is not installed (python3-pyftpdlib)"
    exit 0
fi

mkdir -p "$WORK/srv/anon/pub" "$WORK/srv/anon/my docs" "$WORK/srv/alice" "$WORK/local" "$WORK/dl"
printf 'hello needle' >"$WORK/srv/anon/readme.txt"
printf 'nothing here' >"$WORK/srv/anon/pub/a.txt"
printf 'needle in a folder with a blank' >"$WORK/srv/anon/my docs/über.txt"
printf 'alice only' >"$WORK/srv/alice/private.txt"
printf 'a needle on disk' >"$WORK/local/disk.txt"
printf 'secret\n' >"$WORK/password"
printf 'wrong\n' >"$WORK/wrong-password"
chmod 600 "$WORK/password" "$WORK/wrong-password"

# Start the server on a free port and wait until it answers; end it by its pid on exit.
start_server() {
    local tries
    for tries in 1 2 3 4 5; do
        PORT=$("$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        "$PYTHON" "$SERVER" --port "$PORT" --anon-root "$WORK/srv/anon" --user alice \
            --password secret --home "$WORK/srv/alice" --log "$WORK/ftp-server.log" >/dev/null &
        SERVER_PID=$!
        local waited
        for waited in $(seq 1 400); do
            if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
                return 0
            fi
            kill -0 "$SERVER_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
    done
    echo "the FTP server did not start"
    exit 1
}
SERVER_PID=
trap '[[ -n $SERVER_PID ]] && kill "$SERVER_PID" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
start_server
H="127.0.0.1:$PORT"

expect_output "anonymous ad hoc server, walked in listing order" 0 "$(printf '%s\n' \
    "ftp://$H/my docs/über.txt" "ftp://$H/pub/a.txt" "ftp://$H/readme.txt")" \
    -- "$CLI" -m '*.txt' "ftp://$H/"

expect_output "content test on fetched copies" 0 "$(printf '%s\n' \
    "ftp://$H/my docs/über.txt" "ftp://$H/readme.txt")" \
    -- "$CLI" -m '*.txt' -t NEEDLE "ftp://$H"

expect_output "user in the address, password from a file" 0 "ftp://$H/private.txt" \
    -- "$CLI" "ftp://alice@$H/" --password-file "$WORK/password"

expect_output "--user and the password on standard input" 0 "ftp://$H/private.txt" \
    -- bash -c '"$0" --user alice --password-file - "$1" <"$2"' "$CLI" "ftp://$H/" "$WORK/password"

# A password in the address would be in every process list: refused before anything connects,
# and the refusal does not repeat it.
for command in "search" "fetch"; do
    if [[ $command == search ]]; then
        args=(--log "ftp://alice:secret@$H/")
    else
        args=(fetch "ftp://alice:secret@$H/private.txt" "$WORK/dl")
    fi
    expect_output "$command: a password in the address is refused" 2 "" \
        -- "$CLI" "${args[@]}"
    if grep -q secret "$WORK/stderr" || ! grep -q -- '--password-file' "$WORK/stderr" ||
        grep -rqs secret "$WORK/data"; then
        echo "FAIL: $command: the refusal shows the password or does not say what to do"
        cat "$WORK/stderr"
        failures=$((failures + 1))
    fi
done

# A password file that others may read still works, with a warning as ssh gives.
cp "$WORK/password" "$WORK/open-password"
chmod 644 "$WORK/open-password"
expect_output "a password file others can read works, with a warning" 0 "ftp://$H/private.txt" \
    -- "$CLI" "ftp://alice@$H/" --password-file "$WORK/open-password"
if ! grep -q "warning: other users can read or write the password file" "$WORK/stderr"; then
    echo "FAIL: no warning for a password file of mode 644"
    failures=$((failures + 1))
fi

# Endless or unterminated inputs end with a clear message, at once.
expect_output "/dev/zero as a password file" 2 "" \
    -- timeout 10 "$CLI" "ftp://alice@$H/" --password-file /dev/zero
grep -q "holds a NUL byte\|longer than 4096 bytes" "$WORK/stderr" ||
    { echo "FAIL: /dev/zero: $(cat "$WORK/stderr")"; failures=$((failures + 1)); }
expect_output "an endless line on standard input" 2 "" \
    -- bash -c 'yes x | tr -d "\n" | timeout 10 "$0" --password-file - "$1"' "$CLI" "ftp://alice@$H/"
grep -q "longer than 4096 bytes" "$WORK/stderr" ||
    { echo "FAIL: endless line: $(cat "$WORK/stderr")"; failures=$((failures + 1)); }

expect_output "a wrong password fails the run" 2 "" \
    -- "$CLI" "ftp://alice@$H/" --password-file "$WORK/wrong-password"

expect_output "a folder and an FTP server in one run" 0 "3" \
    -- "$CLI" -t needle --count "$WORK/local" "ftp://$H/"

expect_output "an unknown stored server is skipped" 1 "" -- "$CLI" --ftp 5

expect_output "an FTP target names a server, not a folder" 2 "" -- "$CLI" "ftp://$H/pub/"

expect_output "fetch a file whose path holds a blank and an umlaut" 0 "ROOT/dl/über.txt" \
    -- "$CLI" fetch "ftp://$H/my docs/über.txt" "$WORK/dl"
if [[ "$(cat "$WORK/dl/über.txt")" != "needle in a folder with a blank" ]]; then
    echo "FAIL: fetched bytes differ"
    failures=$((failures + 1))
fi

expect_output "fetch with a log-on" 0 "ROOT/dl/private.txt" \
    -- "$CLI" fetch --password-file "$WORK/password" "ftp://alice@$H/private.txt" "$WORK/dl"

for bad in "ftp://$H/missing.txt" "ftp://$H/pub/.." "ftp://$H"; do
    expect_output "fetch of $bad fails and writes nothing" 2 "" -- "$CLI" fetch "$bad" "$WORK/dl"
done
if [[ "$(ls -A "$WORK/dl" | sort | tr '\n' ' ')" != "private.txt über.txt " ]]; then
    echo "FAIL: the download folder holds $(ls -A "$WORK/dl")"
    failures=$((failures + 1))
fi

# The file index: a crawl of the server fills it, and --index tests a search text on the indexed
# files of the server, read as the walk reads them (anonymously: the server is not stored),
# finding the walk's files; a file changed since the crawl is judged by what it holds now.
"$CLI" -q --update-index -m '*.*' "ftp://$H/" >/dev/null
same_rows_ftp() {
    local name=$1
    shift
    local live indexed
    live=$("$CLI" -q "$@" "ftp://$H/" | sort) || true
    indexed=$("$CLI" -q --index "$@" "ftp://$H/" | sort) || true
    if [[ -n "$live" && "$live" == "$indexed" ]]; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        diff <(printf '%s\n' "$live") <(printf '%s\n' "$indexed") || true
        failures=$((failures + 1))
    fi
}
same_rows_ftp "the index tests a search text on the server's files" -m '*.txt' -t NEEDLE
same_rows_ftp "and turned round" -m '*.txt' -t needle --exclusive-text
printf 'now a needle' >"$WORK/srv/anon/pub/a.txt"
same_rows_ftp "a file is tested as it is now" -m '*.txt' -t needle

finish
