# Two ferrisk-cli processes change the same catalogues at the same time: filters, credentials, FTP
# servers and configurations. Every row that either of them adds is kept, with an ID of its own;
# a name that both add at once is stored once and the other command is refused.
source "$(dirname "$0")/lib.sh"
D=(--data-root "$WORK/data")
N=20

printf 'pw\n' >"$WORK/password"
chmod 600 "$WORK/password"

# adds NAME: one row named NAME to each catalogue; the FTP server's ID goes to $WORK/ftp-ids.
# Prints one line "failed CATALOGUE NAME STATUS" for each command that did not exit 0.
adds() {
    local name=$1 rc
    "$CLI" filter add "$name" --hidden "${D[@]}" >/dev/null 2>>"$WORK/stderr-$name" ||
        echo "failed filter $name $?"
    "$CLI" credential add "PC-$name" --user u --password-file "$WORK/password" "${D[@]}" \
        2>>"$WORK/stderr-$name" || echo "failed credential $name $?"
    rc=0
    "$CLI" ftp-server add "$name.example" "${D[@]}" >>"$WORK/ftp-ids" 2>>"$WORK/stderr-$name" ||
        rc=$?
    [[ $rc -eq 0 ]] || echo "failed ftp-server $name $rc"
    "$CLI" config save "$name" --threads 3 "${D[@]}" 2>>"$WORK/stderr-$name" ||
        echo "failed config $name $?"
}

# writer TAG: adds the names TAG-1 ... TAG-N, one after the other.
writer() {
    for i in $(seq 1 "$N"); do
        adds "$1-$i"
    done
}

# names LIST_COMMAND: the first column of a catalogue's list, sorted.
names() {
    "$CLI" "$1" list "${D[@]}" | cut -f"${2:-1}" | sort
}

expected() {
    for tag in "$@"; do
        for i in $(seq 1 "$N"); do
            printf '%s%s-%s%s\n' "${PREFIX:-}" "$tag" "$i" "${SUFFIX:-}"
        done
    done | sort
}

# --- distinct names from two processes at once ---------------------------------------------------

writer a >"$WORK/failed-a" &
first=$!
writer b >"$WORK/failed-b" &
second=$!
wait "$first" "$second"

check "every command of both writers succeeded" test ! -s "$WORK/failed-a" -a ! -s "$WORK/failed-b"
cat "$WORK/failed-a" "$WORK/failed-b"
check "every filter of both writers is stored" \
    diff <(expected a b) <(names filter)
check "every credential of both writers is stored" \
    diff <(PREFIX='\\PC-' expected a b) <(names credential)
check "every FTP server of both writers is stored" \
    diff <(SUFFIX=.example expected a b) <(names ftp-server 2)
check "every configuration of both writers is stored" \
    diff <(expected a b) <(names config)
check "the FTP server IDs are distinct" \
    test "$("$CLI" ftp-server list "${D[@]}" | cut -f1 | sort -u | wc -l)" -eq $((2 * N))
# The ID each add printed is the ID its server has: a configuration listing it finds it.
check "each FTP server keeps the ID its add printed" \
    diff <(sort "$WORK/ftp-ids") <("$CLI" ftp-server list "${D[@]}" | sort)
check "one configuration is the default" \
    test "$("$CLI" config list "${D[@]}" | cut -f2 | grep -c Yes)" -eq 1

# A deleted ID is not given again.
"$CLI" ftp-server delete "a-1.example" "${D[@]}"
last=$(cut -f1 "$WORK/ftp-ids" | sort -n | tail -1)
check "a new FTP server gets an ID above every ID issued" \
    test "$("$CLI" ftp-server add fresh.example "${D[@]}" | cut -f1)" -eq $((last + 1))

# --- the same names from two processes at once ---------------------------------------------------

rm -rf "$WORK/data" "$WORK/ftp-ids"
writer same >"$WORK/failed-1" &
first=$!
writer same >"$WORK/failed-2" &
second=$!
wait "$first" "$second"

check "each name is stored once" diff <(expected same) <(names filter)
check "each credential is stored once" diff <(PREFIX='\\PC-' expected same) <(names credential)
check "each FTP server is stored once" diff <(SUFFIX=.example expected same) <(names ftp-server 2)
check "each configuration is stored once" diff <(expected same) <(names config)
# For every name and catalogue one of the two commands was refused with status 2, never both.
check "the second add of each name was refused" \
    test "$(cat "$WORK/failed-1" "$WORK/failed-2" | grep -c ' 2$')" -eq $((4 * N))
check "the refusals name the row already stored" \
    grep -qE 'already is in the list|Rewrite configuration' "$WORK"/stderr-same-*

finish
