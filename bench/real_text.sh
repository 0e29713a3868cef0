#!/usr/bin/env bash
# Times ferrisk-cli beside ugrep, ripgrep and find on real text that none of us wrote: the
# machine's own manual pages and package documents, decompressed into one folder by
# bench/make_real_text.py (made once), and a names-only search of the same documents as they
# are installed (mostly single .gz files, which a names-only search opens as archives to list
# their entries). Every command runs RUNS times, the commands taking turns, and the script prints
# the mean wall time and the mean CPU time (user + system) of each: the machine is shared with
# other builds, so the CPU time is the figure to compare.
# Usage: bench/real_text.sh [CORPUS_DIR] [BUILD_DIR] [RUNS] [THREADS]
#        (needs ripgrep and ugrep; GNU time for the CPU figures)
set -euo pipefail
corpus=${1:-/tmp/ferrisk-real-text}
build=${2:-build}
runs=${3:-5}
j=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "$build/ferrisk-cli")
for tool in rg ugrep /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install ripgrep ugrep time)"; exit 2; }
done
[[ -d $corpus ]] || /usr/bin/python3 "$here/make_real_text.py" "$corpus"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data/xdg
# Everything in the page cache: the runs compare the tools, not the disk.
find "$corpus" /usr/share/man /usr/share/doc -type f -exec cat {} + >/dev/null

# NAME|COMMAND lines; each command's output goes to /dev/null.
commands=(
    "fuzzy ferrisk-cli|$cli -j $j --no-documents -z -t quasarneedle $corpus"
    "fuzzy ugrep -Z2|ugrep -Z2 -i -l -r -J $j quasarneedle $corpus"
    "exact ferrisk-cli|$cli -j $j --no-documents -t quasarneedle $corpus"
    "exact rg|rg -l -i -F -uuu -j $j quasarneedle $corpus"
    "names ferrisk-cli|$cli -j $j -m * $corpus"
    "names find|find $corpus -name *"
    "names+archives ferrisk-cli|$cli -j $j -m * /usr/share/man /usr/share/doc"
    "names+archives find|find /usr/share/man /usr/share/doc -name *"
)
set -f # the masks are words of the commands, not patterns for the shell
for ((run = 0; run <= runs; ++run)); do # run 0 warms up and is not counted
    for entry in "${commands[@]}"; do
        name=${entry%%|*}
        # shellcheck disable=SC2086 # the command is split into words on purpose
        /usr/bin/time -f "%e %U %S" -o "$data/one" ${entry#*|} >/dev/null 2>&1 || true
        # GNU time puts a line of its own before the figures when the command fails (rg and
        # ugrep finding nothing).
        ((run == 0)) || echo "$name $(tail -n 1 "$data/one")" >>"$data/times"
    done
done
printf '%-28s %10s %10s\n' "command ($runs runs, -j $j)" "wall [s]" "CPU [s]"
awk '{ n = NF; name = $1; for (i = 2; i <= n - 3; ++i) name = name " " $i
       wall[name] += $(n - 2); cpu[name] += $(n - 1) + $n; count[name]++
       if (!(name in order)) { order[name] = ++k; names[k] = name } }
     END { for (i = 1; i <= k; ++i) printf "%-28s %10.3f %10.3f\n", names[i],
           wall[names[i]] / count[names[i]], cpu[names[i]] / count[names[i]] }' "$data/times"

echo "== checks"
diff <("$cli" -j "$j" --no-documents -t quasarneedle "$corpus" | sort) \
    <(rg -l -i -F -uuu quasarneedle "$corpus" | sort) >/dev/null && echo "exact: the same files as rg"
echo "names+archives: $("$cli" -j "$j" -m '*' /usr/share/man /usr/share/doc | wc -l) rows," \
    "find: $(find /usr/share/man /usr/share/doc -name '*' | wc -l) names"
