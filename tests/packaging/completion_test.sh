#!/usr/bin/env bash
# Bash completion of ferrisk-cli (packaging/ferrisk-cli.bash-completion) against the built
# program: options and commands read from its --help texts, values of options, and the names of
# tasks, configurations and filters from a data folder, with blanks in names quoted.
set -euo pipefail
BUILD=${1:?usage: $0 BUILD_DIR}
SOURCE=${FERRISK_SOURCE_DIR:?FERRISK_SOURCE_DIR not set}
CLI=$(cd "$BUILD" && pwd)/ferrisk-cli
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/xdg" XDG_CONFIG_HOME="$WORK/config" TZ=UTC
ROOT="$WORK/root"
failures=0

# A data folder with names that need quoting and names that share a start.
"$CLI" config save "Office shares" --data-root "$ROOT" --threads 4 >/dev/null
"$CLI" config save Other --data-root "$ROOT" >/dev/null
"$CLI" filter add "Big files" --size-above 1MB --data-root "$ROOT" >/dev/null
"$CLI" task add "Weekly reports" --config Other --schedule weekly --at 07:00 --weekday mon \
    --data-root "$ROOT" >/dev/null
"$CLI" task add Weekday --config Other --data-root "$ROOT" >/dev/null
mkdir -p "$WORK/dirs/alpha" "$WORK/dirs/beta"

# complete WORD...: what the completion offers for the last WORD (the one being typed), sorted
# and joined by blanks. It runs in a fresh shell, as bash loads a completion file, in a folder
# that holds the folders alpha and beta.
complete_words() {
    (cd "$WORK/dirs" && bash -c 'source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
        _ferrisk_cli
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " " | sed "s/ $//"' \
        _ "$SOURCE/packaging/ferrisk-cli.bash-completion" "$CLI" "$@")
}

# offers NAME EXPECTED WORD...: the completion of WORD... is exactly EXPECTED.
offers() {
    local name=$1 expected=$2 actual
    shift 2
    actual=$(complete_words "$@")
    if [[ "$actual" == "$expected" ]]; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        echo "    expected: [$expected]"
        echo "    offered:  [$actual]"
        failures=$((failures + 1))
    fi
}

offers "long options of the search" "--mask --min-similarity" --m
offers "an option after one blank of its description (--password-file FILE read...)" \
    "--password-file" --pass
offers "short options" "-0" -0
offers "the commands of ferrisk-cli and folders to search" \
    "alpha beta config credential fetch filter ftp-server index run-task scheduler task tasks" ""
offers "commands by their start" "task tasks" ta
offers "folders by their path" "$WORK/dirs/beta" "$WORK/dirs/b"
offers "a command's own commands" "activate add delete edit pause" task ""
offers "a command's own commands by their start" "default" config d
offers "options of a command" "--schedule" task add x --sch
offers "options of a command that are not the search's" "--once" scheduler --on
offers "output formats from --output's description" "csv json path tsv" -o ""
offers "schedule kinds from task --help" \
    "annually daily hourly minutely monthly on-event once weekly" task add x --schedule ""
offers "task names, quoted" "Weekday Weekly\\ reports" run-task --data-root "$ROOT" Week
offers "task names after a valued option" "Weekly\\ reports" \
    task edit --data-root "$ROOT" --mask '*.txt' "Weekly "
offers "nothing after the task's name" "" task edit --data-root "$ROOT" Weekday ""
offers "no names for a new task" "" task add --data-root "$ROOT" W
offers "configuration names for -c" "Office\\ shares Other" --data-root "$ROOT" -c ""
offers "filter names for filter delete" "Big\\ files" filter delete --data-root "$ROOT" ""
offers "no option value is completed as a name" "" --mask ""

if [[ $failures -gt 0 ]]; then
    echo "$failures failed"
    exit 1
fi
