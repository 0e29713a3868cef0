# ferrisk-cli's catalogue commands against a data folder prepared here: filters, credentials, FTP
# servers and configurations, with the dialogs' refusals and messages; passwords come from a file
# or standard input and are never printed.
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

printf 's3cret-Pa55\n' >"$WORK/password"
: >"$WORK/empty"
chmod 600 "$WORK/password" "$WORK/empty"

# --- filters -------------------------------------------------------------------------------------

expect_output "filter add prints the filter's conditions" 0 \
    "$(printf 'Big\tFile size > 10 KB, File attributes is H')" \
    -- "$CLI" filter add Big "${D[@]}" --size-above 10KB --hidden
expect_refusal "a filter name in other letter case is refused" \
    "ferrisk-cli: The name of the filter already is in the list!" \
    -- "$CLI" filter add BIG "${D[@]}"
expect_refusal "a blank filter name is refused" "ferrisk-cli: Please input filter name!" \
    -- "$CLI" filter add "  " "${D[@]}"
expect_refusal "two conditions of one group" \
    "ferrisk-cli: only one of --date-after, --date-before and --date-from/--date-till may be given" \
    -- "$CLI" filter add Dates "${D[@]}" --date-after 01.02.2024 --date-from 01.01.2024 --date-till 02.01.2024
expect_refusal "a size beyond the stored range" \
    "ferrisk-cli: The file size 3000000000 is too large to be stored in a filter (at most 2147483647)." \
    -- "$CLI" filter add Huge "${D[@]}" --size-below 3000000000
check "the refused size stored nothing" bash -c '! "$0" filter list --data-root "$1" | grep -q Huge' \
    "$CLI" "$WORK/data"
"$CLI" filter add Recent "${D[@]}" --date-from 01.01.2024 --date-till 2024-12-31 >/dev/null
expect_output "filter list in ID order" 0 "$(printf '%s\n' "Big" "Recent")" \
    -- bash -c '"$@" | cut -f1' _ "$CLI" filter list "${D[@]}"

# --- credentials ---------------------------------------------------------------------------------

expect_output "credential add from a password file" 0 "" \
    -- "$CLI" credential add PC1 --user bob --password-file "$WORK/password" "${D[@]}"
expect_output "credential add from standard input" 0 "" \
    -- bash -c '"$0" credential add "\\\\PC2\\share" --user eve --data-root "$1" <"$2"' \
    "$CLI" "$WORK/data" "$WORK/password"
expect_output "credential list shows resource and user only" 0 "$(printf '%s\n' \
    "$(printf '\\\\PC1\tbob')" "$(printf '\\\\PC2\\share\teve')")" \
    -- "$CLI" credential list "${D[@]}"
check "no password on any output" bash -c \
    '! { "$0" credential list --data-root "$1"; "$0" credential --help; } 2>&1 | grep -q s3cret' \
    "$CLI" "$WORK/data"
check "the credential file is private" test "$(stat -c %a "$DB/netpath.tbl")" = 600
expect_refusal "a resource already listed, typed without backslashes" \
    "ferrisk-cli: The name of a computer already is in the list!" \
    -- "$CLI" credential add pc1 --user bob --password-file "$WORK/password" "${D[@]}"
expect_refusal "no user" "ferrisk-cli: You haven't entered a User name. Try again." \
    -- "$CLI" credential add PC3 --password-file "$WORK/password" "${D[@]}"
expect_refusal "an empty password" "ferrisk-cli: You have entered different passwords. Try again." \
    -- "$CLI" credential add PC3 --user bob --password-file "$WORK/empty" "${D[@]}"
expect_output "credential delete" 0 "$(printf '\\\\PC2\\share\teve')" \
    -- bash -c '"$0" credential delete pc1 --data-root "$1" && "$0" credential list --data-root "$1"' \
    "$CLI" "$WORK/data"

# A share typed without its leading backslashes is stored as the target it names, so that it is
# found for \\PC3\docs; typed again in either form it is already listed.
expect_output "a share typed without backslashes is stored with them" 0 \
    "$(printf '\\\\PC3\\docs\tann')" \
    -- bash -c '"$0" credential add "PC3\docs" --user ann --password-file "$2" --data-root "$1" &&
        "$0" credential list --data-root "$1" | grep ann' "$CLI" "$WORK/data" "$WORK/password"
for typed in '\\pc3\docs' 'pc3\docs' '//PC3/docs'; do
    expect_refusal "the share typed as $typed is already listed" \
        "ferrisk-cli: The name of a computer already is in the list!" \
        -- "$CLI" credential add "$typed" --user ann --password-file "$WORK/password" "${D[@]}"
done
expect_output "the share is deleted by its bare name" 0 "" \
    -- bash -c '"$0" credential delete "PC3\docs" --data-root "$1" &&
        ! "$0" credential list --data-root "$1" | grep ann' "$CLI" "$WORK/data"

# --- FTP servers ---------------------------------------------------------------------------------

expect_output "ftp-server add drops ftp://" 0 "$(printf '0\tfiles.example\talice')" \
    -- "$CLI" ftp-server add ftp://files.example --user alice --password-file "$WORK/password" "${D[@]}"
expect_output "ftp-server add without a user logs on anonymously" 0 "$(printf '1\tmirror.example\tanonymous')" \
    -- "$CLI" ftp-server add mirror.example "${D[@]}"
expect_refusal "a host already listed" "ferrisk-cli: The ftp host already is in the list. Try again." \
    -- "$CLI" ftp-server add FILES.example "${D[@]}"
expect_refusal "no host" "ferrisk-cli: Input ftp host name! Try again." \
    -- "$CLI" ftp-server add ftp:// "${D[@]}"
expect_output "ftp-server add an SFTP server with its folder" 0 "$(printf '2\tsftp.example:2222\tann')" \
    -- "$CLI" ftp-server add sftp.example:2222 --protocol sftp --folder /srv/data --user ann \
    --password-file "$WORK/password" "${D[@]}"
expect_output "ftp-server add: an unknown protocol is refused" 2 "" \
    -- "$CLI" ftp-server add scp.example --protocol scp "${D[@]}"
expect_output "ftp-server add: a certificate fingerprint that is none is refused" 2 "" \
    -- "$CLI" ftp-server add tls.example --protocol ftps --certificate 12:34 "${D[@]}"
check "the SFTP server's protocol and folder are stored" \
    grep -q "/srv/data" "$WORK/data/Ferrisk/Database/ftpservers.tbl"
check "no FTP password on any output" bash -c '! "$0" ftp-server list --data-root "$1" | grep -q s3cret' \
    "$CLI" "$WORK/data"

# --- configurations ------------------------------------------------------------------------------

"$CLI" config save Office "${D[@]}" --search-in except --resource '\\PC9' \
    --resource 192.168.0.1-254 --resource smb://nas/public/docs --ftp --ftp-server files.example \
    --ftp-server 1 --threads 5 --similarity 60 --filter big --local
expect_output "config show" 0 "$(cat <<'EOF'
Name: Office
Default: Yes
Search in: Excluding these resources (don't scan these computers)
Resources:
  \\PC9
  192;168;0;1;254
  \\nas\public\docs
Search on local drives: True
Search on ftp: True
FTP servers:
  files.example (ID 0)
  mirror.example (ID 1)
Max number of threads: 5
Fuzzy Search Min. Similarity: 60
Search inside documents and archives: True
Archive depth: 2
Active filter: Big
Index server: (none: the embedded index)
EOF
)" -- "$CLI" config show Office "${D[@]}"
# In a data folder of its own, so that the lists below stay as they are.
"$CLI" config save Bytes --data-root "$WORK/bytes" --no-documents --archive-depth 0
expect_output "documents and archives off" 0 "$(printf '%s\n' \
    'Search inside documents and archives: False' 'Archive depth: 0')" \
    -- bash -c '"$0" config show Bytes --data-root "$1" | grep -E "^(Search inside|Archive depth)"' \
    "$CLI" "$WORK/bytes"
expect_refusal "an archive depth out of range" "ferrisk-cli: --archive-depth: a number from 0 to 8" \
    -- "$CLI" config save Deep --data-root "$WORK/bytes" --archive-depth 9
expect_refusal "the same resource twice" "ferrisk-cli: The name of a computer already is in the list!" \
    -- "$CLI" config save Twice "${D[@]}" --resource '\\PC9' --resource smb://PC9
expect_refusal "an empty configuration name" "ferrisk-cli: Input configuration name!" \
    -- "$CLI" config save "" "${D[@]}"
for bad in "127.0.0.1-999|\"999\" is not a number from 0 to 255." \
    "10.0.0.20-5|The first address of the range (20) is above the last (5)." \
    "999;999;999;0;999|\"999\" is not a number from 0 to 255."; do
    expect_refusal "an address range ${bad%%|*} is refused" \
        "ferrisk-cli: '${bad%%|*}' is not a resource: ${bad#*|}" \
        -- "$CLI" config save Ranges "${D[@]}" --resource "${bad%%|*}"
done
"$CLI" config save Home "${D[@]}" --search-in only --no-ftp
expect_output "a saved configuration becomes the default" 0 "$(printf '%s\n' \
    "$(printf 'Office\tNo')" "$(printf 'Home\tYes')")" -- "$CLI" config list "${D[@]}"
expect_output "config default" 0 "$(printf '%s\n' "$(printf 'Office\tYes')" "$(printf 'Home\tNo')")" \
    -- bash -c '"$0" config default Office --data-root "$1" && "$0" config list --data-root "$1"' \
    "$CLI" "$WORK/data"
expect_output "rewriting keeps the other settings" 0 "$(printf '%s\n' \
    "Max number of threads: 7" "Active filter: (none)")" \
    -- bash -c '"$0" config save Office --rewrite --threads 7 --no-filter --data-root "$1" &&
        "$0" config show Office --data-root "$1" | grep -E "^(Max number|Active filter)"' \
    "$CLI" "$WORK/data"

# The configuration dialog's ranges: what is saved here, the dialog accepts on OK.
for bad in "threads|1|Max number of threads must be a number from 2 to 100!" \
    "threads|101|Max number of threads must be a number from 2 to 100!" \
    "threads|two|Max number of threads must be a number from 2 to 100!" \
    "similarity|101|Fuzzy Search Min. Similarity must be a number from 0 to 100!"; do
    IFS='|' read -r option value message <<<"$bad"
    expect_refusal "--$option $value is refused" "ferrisk-cli: --$option: $message" \
        -- "$CLI" config save Office --rewrite "--$option" "$value" "${D[@]}"
done
expect_output "the refused values changed nothing; two threads are taken" 0 "$(printf '%s\n' \
    "Max number of threads: 2" "Fuzzy Search Min. Similarity: 60")" \
    -- bash -c '"$0" config save Office --rewrite --threads 2 --data-root "$1" &&
        "$0" config show Office --data-root "$1" | grep -E "^(Max number|Fuzzy)"' \
    "$CLI" "$WORK/data"

# Deleting a filter or a server leaves the configurations as they are.
"$CLI" filter delete Big "${D[@]}"
"$CLI" ftp-server delete 1 "${D[@]}"
expect_output "filter delete" 0 "Recent" -- bash -c '"$@" | cut -f1' _ "$CLI" filter list "${D[@]}"
expect_output "a deleted server shows as not stored" 0 "  (not stored) (ID 1)" \
    -- bash -c '"$@" | grep "ID 1"' _ "$CLI" config show Office "${D[@]}"

finish
