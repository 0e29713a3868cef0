# ferrisk-cli and a file index in a shared PostgreSQL server: a configuration names the server
# (never with a password), a run with --update-index fills the server's index, --index answers the
# walk's rows from it, a crawl again forgets deleted files, and the index command manages it.
# The server is started here (Debian's postgresql) on a socket in a folder of its own, as the
# user postgres when the test runs as root, and stopped by its pid file at the end.
source "$(dirname "$0")/lib.sh"
copy_tree search-tree
T=$WORK/search-tree

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [[ -z $bin || ! -x $bin/initdb ]]; then
    echo "FAIL: the PostgreSQL server programs are missing (no /usr/lib/postgresql/*/bin/initdb):" \
        "install the Debian package postgresql (scripts/install-deps.sh)"
    exit 1
fi
PGDIR=$(mktemp -d /tmp/ferrisk-pg-XXXXXX)
as_server=()
if [[ $(id -u) -eq 0 ]]; then
    chown postgres: "$PGDIR"
    as_server=(runuser -u postgres --)
fi
stop_server() {
    if [[ -f $PGDIR/data/postmaster.pid ]]; then
        (cd / && "${as_server[@]}" "$bin/pg_ctl" stop -D "$PGDIR/data" -m immediate -w >/dev/null 2>&1) ||
            kill -KILL "$(head -n 1 "$PGDIR/data/postmaster.pid")" 2>/dev/null || true
    fi
    rm -rf "$PGDIR"
    chmod -R u+rwx "$WORK" 2>/dev/null
    rm -rf "$WORK"
}
trap stop_server EXIT
PORT=5433 # names the socket file in $PGDIR only: the server listens on no TCP port
(cd / && "${as_server[@]}" "$bin/initdb" -D "$PGDIR/data" -U postgres -E UTF8 --no-locale \
    --auth-local=trust -N >"$WORK/initdb.log" 2>&1) || { cat "$WORK/initdb.log"; exit 1; }
(cd / && "${as_server[@]}" "$bin/pg_ctl" start -D "$PGDIR/data" -w -l "$PGDIR/server.log" \
    -o "-k $PGDIR -p $PORT -c listen_addresses= -c fsync=off" >/dev/null) ||
    { cat "$PGDIR/server.log"; exit 1; }
"$bin/psql" -X -q -h "$PGDIR" -p "$PORT" -U postgres -d postgres -c "CREATE DATABASE team" >/dev/null
CONN="host=$PGDIR port=$PORT dbname=team user=postgres"

expect_output "a connection string with a password is refused" 2 "" \
    -- "$CLI" config save Team --index-server "$CONN password=Sekrit-Word-93"
check "and the message says where the password goes" grep -q "put it in ~/.pgpass" "$WORK/stderr"
check "and does not repeat it" bash -c '! grep -q "Sekrit-Word-93" "$1"' _ "$WORK/stderr"
expect_output "a URI with a password is refused" 2 "" \
    -- "$CLI" config save Team --index-server "postgresql://u:Sekrit-Word-93@127.0.0.1/team"

"$CLI" config save Team --index-server "$CONN" >/dev/null
check "config show names the server" \
    bash -c '"$1" config show Team | grep -qxF "Index server: $2"' _ "$CLI" "$CONN"

# same_rows NAME ARGS...: the server index's tsv rows equal the walk's over $T (in any order).
same_rows() {
    local name=$1
    shift
    same_rows_as_walk "$name" "$("$CLI" -q -o tsv "$@" "$T")" "$("$CLI" -q --index -o tsv "$@")"
}

# Team is the default configuration now: its index server is the one runs and --index use.
"$CLI" -q --update-index -m '*.nothing' "$T" >/dev/null || true
check "the run wrote to the server, not to a database in the data folder" \
    test ! -e "$XDG_DATA_HOME/Ferrisk/index.sqlite"
same_rows "every file" -m '*.*'
same_rows "several masks" -m '*.log;report*'
same_rows "exclusive masks" -m '*.txt' --exclusive-masks
same_rows "content tested live on the indexed files" -m '*.txt;*.log;*.bin' -t REVENUE

rm "$T/b.txt"
rm -r "$T/docs/old"
"$CLI" -q --update-index -c Team "$T" >/dev/null
expect_output "a crawl again forgets deleted files and folders" 1 "" \
    -- "$CLI" -q --index -c Team -m 'b.txt;notes.txt'
same_rows "after the second crawl, still the walk's rows" -m '*.*'

check "stats names the server and counts the files" bash -c \
    '"$1" index stats >"$3" && grep -q "^Index:	PostgreSQL server postgres@" "$3" &&
     grep -q "^Files:	$2\$" "$3"' _ "$CLI" "$("$CLI" -q --count "$T")" "$WORK/stats"
expect_output "prune keeps folders seen today" 0 "Forgot 0 folders not seen for 1 day" \
    -- "$CLI" index prune --older-than 1
check "rebuild and check" bash -c '"$1" index rebuild >/dev/null && "$1" index check >/dev/null' _ "$CLI"

expect_output "--index-server \"\" answers from the embedded index for one run" 1 "" \
    -- "$CLI" -q --index --index-server "" -m '*.*'
expect_output "a server that is not there is reported, naming it" 2 "" \
    -- "$CLI" -q --index --index-server "host=$PGDIR port=1 dbname=team user=postgres" -m '*.*'
check "the message names the server" grep -q "PostgreSQL server postgres@$PGDIR:1/team" "$WORK/stderr"
expect_output "a live search whose server is not there still answers, with exit status 2" 2 \
    "ROOT/search-tree/a.log" \
    -- "$CLI" -q --update-index --index-server "host=$PGDIR port=1 dbname=team" -m 'a.log' "$T"
check "and says the index was not used" grep -q "could not be opened" "$WORK/stderr"
finish
