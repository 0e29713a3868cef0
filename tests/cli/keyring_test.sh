# ferrisk-cli's credential and FTP server commands with both password stores: the table file
# without a session bus, and a desktop keyring of the test's own (tests/support/keyring_session.sh)
# when there is one: new passwords go there, a table of plain passwords moves there, a deleted
# row's password leaves it, and a locked keyring keeps new passwords in the table and says so.
source "$(dirname "$0")/lib.sh"
SESSION="$(cd "$(dirname "$0")/../support" && pwd)/keyring_session.sh"
D=(--data-root "$WORK/data")
DB="$WORK/data/Ferrisk/Database"
printf 'table-Pa55\n' >"$WORK/p1"
printf 'ring-Pa55\n' >"$WORK/p2"
printf 'ftp-Pa55\n' >"$WORK/p3"
printf 'locked-Pa55\n' >"$WORK/p4"
chmod 600 "$WORK"/p[1-4]

# holds FILE TEXT: the file's bytes hold TEXT.
holds() { grep -qaF -- "$2" "$1"; }
# references FILE: the keyring keys a table file refers to, one a line.
references() { grep -ao 'ferrisk-keyring:[0-9a-f]\{12\}' "$1" | cut -d: -f2 || true; }

# --- no session bus: the table keeps the password, as it always did -------------------------------
unset DBUS_SESSION_BUS_ADDRESS
expect_output "credential add without a session bus" 0 "" \
    -- "$CLI" credential add PC1 --user bob --password-file "$WORK/p1" "${D[@]}"
check "without a bus nothing is said about a keyring" test ! -s "$WORK/stderr"
check "without a bus the table holds the password" holds "$DB/netpath.tbl" table-Pa55

# --- an unlocked keyring ---------------------------------------------------------------------------
# Runs in the keyring's session: the older row moves on first use, new rows go to the keyring;
# what the keyring holds for each reference is written down before and after a delete.
cat >"$WORK/unlocked.sh" <<'INNER'
CLI=$1 WORK=$2 DB="$2/data/Ferrisk/Database"
D=(--data-root "$WORK/data")
keyring() { # KIND TABLE: "KIND password" for every reference of the table
    for key in $(grep -ao 'ferrisk-keyring:[0-9a-f]\{12\}' "$DB/$2" | cut -d: -f2); do
        printf '%s %s\n' "$1" "$(secret-tool lookup kind "$1" key "$key")"
    done
}
"$CLI" credential list "${D[@]}" >"$WORK/list.out" 2>&1
"$CLI" credential add '\\PC2\share' --user eve --password-file "$WORK/p2" "${D[@]}" \
    >"$WORK/add.out" 2>&1 && echo 0 >"$WORK/add.rc" || echo $? >"$WORK/add.rc"
"$CLI" ftp-server add files.example --user alice --password-file "$WORK/p3" "${D[@]}" \
    >"$WORK/ftp.out" 2>&1
{ keyring share netpath.tbl; keyring ftp ftpservers.tbl; } >"$WORK/keyring.before"
grep -ao 'ferrisk-keyring:[0-9a-f]\{12\}' "$DB/netpath.tbl" | head -1 | cut -d: -f2 >"$WORK/pc1.key"
"$CLI" credential delete PC1 "${D[@]}" >"$WORK/delete.out" 2>&1
secret-tool lookup kind share key "$(cat "$WORK/pc1.key")" >"$WORK/pc1.after" 2>/dev/null || true
"$CLI" ftp-server delete files.example "${D[@]}" >"$WORK/ftpdelete.out" 2>&1
{ keyring share netpath.tbl; keyring ftp ftpservers.tbl; } >"$WORK/keyring.after"
INNER
bash "$SESSION" unlocked -- bash "$WORK/unlocked.sh" "$CLI" "$WORK" || true
check "the list moved the older row's password out of the table" \
    bash -c '! grep -qaF table-Pa55 "$0" && [[ "$(cat "$1")" == "$(printf "\\\\\\\\PC1\\tbob")" ]]' \
    "$DB/netpath.tbl" "$WORK/list.out"
check "credential add with a keyring succeeds quietly" \
    bash -c '[[ "$(cat "$0")" == 0 && ! -s "$1" ]]' "$WORK/add.rc" "$WORK/add.out"
expect_output "the keyring holds every password the tables refer to" 0 \
    "$(printf 'share table-Pa55\nshare ring-Pa55\nftp ftp-Pa55')" -- cat "$WORK/keyring.before"
expect_output "the deleted rows' passwords left the keyring" 0 "share ring-Pa55" \
    -- cat "$WORK/keyring.after"
check "the deleted credential's keyring item is gone" test ! -s "$WORK/pc1.after"
check "the tables hold no password" bash -c \
    '! grep -qaF ring-Pa55 "$0" && ! grep -qaF ftp-Pa55 "$1"' "$DB/netpath.tbl" "$DB/ftpservers.tbl"
check "the tables are still private" \
    test "$(stat -c %a "$DB/netpath.tbl")$(stat -c %a "$DB/ftpservers.tbl")" = 600600

# --- a locked keyring -------------------------------------------------------------------------------
# A fresh keyring, locked at once: a new password stays in the table with a message, the command
# still succeeds, and the row of the unlocked keyring (whose item this keyring does not hold) is
# told as a password the keyring could not give.
cat >"$WORK/locked.sh" <<'INNER'
CLI=$1 WORK=$2
D=(--data-root "$WORK/data")
"$CLI" ftp-server add 127.0.0.1:1 --user alice --password-file "$WORK/p3" "${D[@]}" >/dev/null 2>&1
dbus-send --session --dest=org.freedesktop.secrets --print-reply /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
"$CLI" credential add PC4 --user ann --password-file "$WORK/p4" "${D[@]}" \
    >"$WORK/locked.out" 2>"$WORK/locked.err" && echo 0 >"$WORK/locked.rc" || echo $? >"$WORK/locked.rc"
"$CLI" credential list "${D[@]}" >"$WORK/locked.list" 2>&1
"$CLI" fetch ftp://127.0.0.1:1/a.txt "$WORK" "${D[@]}" >/dev/null 2>"$WORK/fetch.err" || true
INNER
bash "$SESSION" locked -- bash "$WORK/locked.sh" "$CLI" "$WORK" || true
check "credential add with a locked keyring still succeeds" test "$(cat "$WORK/locked.rc")" = 0
expect_output "and says why the password went to the table" 0 \
    "ferrisk-cli: The desktop keyring is locked. Unlock it (for example by logging in again) and try again. The password was kept in ROOT/data/Ferrisk/Database/netpath.tbl (readable only by you) and moves to the keyring once the keyring can take it." \
    -- cat "$WORK/locked.err"
check "with a locked keyring the table holds the new password" holds "$DB/netpath.tbl" locked-Pa55
check "and keeps the reference of the other row" test -n "$(references "$DB/netpath.tbl")"
check "a locked keyring moves nothing" holds "$DB/netpath.tbl" locked-Pa55
check "credential list reads no password, so it has nothing to say about the keyring" \
    bash -c '! grep -q keyring "$0"' "$WORK/locked.list"
check "a password the locked keyring cannot give is told once when the command ends" bash -c \
    '[[ $(grep -c "^ferrisk-cli: The password for 127.0.0.1:1 is kept in the desktop keyring, which could not give it: The desktop keyring is locked." "$0") == 1 ]]' \
    "$WORK/fetch.err"

# --- the table again without a bus ------------------------------------------------------------------
expect_output "credential list without a bus lists both rows" 0 \
    "$(printf '\\\\PC2\\share\teve\n\\\\PC4\tann')" -- "$CLI" credential list "${D[@]}"

[[ $failures -eq 0 ]]
