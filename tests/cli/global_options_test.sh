# The options of every command (--data-root, --log, -q) before the command's name as after it:
# each row of the table runs one placement with a data root of its own and checks the exit status
# and the file the command leaves below that root; nothing may land in the usual data folder.
source "$(dirname "$0")/lib.sh"
copy_tree search-tree
T=$WORK/search-tree

# EXIT, a file below the row's data root $R that the command must leave ("-": none), then the
# arguments after ferrisk-cli as the shell reads them.
rows=$(cat <<'TABLE'
0 Ferrisk/Database/config.tbl  --data-root "$R" config save Alpha
0 Ferrisk/Database/config.tbl  config save Alpha --data-root "$R"
0 Ferrisk/Database/config.tbl  config --data-root "$R" save Alpha
0 Ferrisk/Database/config.tbl  --data-root="$R" config save Alpha --threads 4
0 Ferrisk/Database/filters.tbl -q --data-root "$R" filter add Big --size-above 10KB
0 Ferrisk/Database/tasks.tbl   --data-root "$R" task add Nightly --mask '*.txt'
0 Ferrisk/ferrisk.log          --log --data-root "$R" config list
0 Ferrisk/ferrisk.log          --data-root "$R" -q --log tasks
0 Ferrisk/ferrisk.log          -q index --log stats --data-root "$R"
0 Ferrisk/ferrisk.log          --log --data-root "$R" -q -m '*.txt' "$T"
0 Ferrisk/ferrisk.log          -m '*.txt' "$T" -q --log --data-root "$R"
0 -                            -q --data-root "$R" fetch --help
2 -                            --data-root "$R" config bogus
2 -                            --data-root "$R" --log config show
TABLE
)
n=0
while read -r status file line; do
    n=$((n + 1))
    R=$WORK/root$n
    eval "args=($line)"
    rc=0
    "$CLI" "${args[@]}" >"$WORK/stdout" 2>"$WORK/stderr" || rc=$?
    name="ferrisk-cli $line"
    if [[ $rc -ne $status ]]; then
        echo "FAIL: $name (exit $rc, expected $status)"
        cat "$WORK/stderr"
        failures=$((failures + 1))
    elif [[ $file != - && ! -s $R/$file ]]; then
        echo "FAIL: $name left no $file below its data root"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
done <<<"$rows"
check "nothing went to the usual data folder" test ! -e "$WORK/data/Ferrisk/Database/config.tbl"

# What was stored below a data root given before the command is what the command reads there.
expect_output "a configuration saved with --data-root before the command" 0 $'Alpha\tYes' \
    -- "$CLI" config list --data-root "$WORK/root1"
expect_output "a filter saved with -q and --data-root before the command" 0 \
    $'Big\tFile size > 10 KB' -- "$CLI" --data-root "$WORK/root5" filter list
check "the log of a command names it" grep -q 'config list' "$WORK/root7/Ferrisk/ferrisk.log"

# A word that names a command is a folder to search after any other option, after "--" and as a
# path; the options of every command before it leave a search's rows as they are.
mkdir -p "$WORK/cwd/config"
echo hello >"$WORK/cwd/config/a.txt"
cd "$WORK/cwd"
for line in "-m '*.txt' config" "-q -- config" "-q ./config" "--data-root \"\$WORK/r\" -q -m '*.txt' -- config"; do
    eval "args=($line)"
    expect_output "ferrisk-cli $line searches the folder" 0 "ROOT/cwd/config/a.txt" -- "$CLI" "${args[@]}"
done
expect_output "global options before a search leave its rows as they are" 0 \
    "$("$CLI" -m '*.txt' "$T" | sed "s|$WORK|ROOT|g")" \
    -- "$CLI" -q --data-root "$WORK/r" --log -m '*.txt' "$T"

finish
