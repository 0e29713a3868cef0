#!/usr/bin/env bash
# Times an exact content search of an SMB share (300 text files, about 145 MB, on a loopback smbd)
# by ferrisk-cli beside smbclient downloading the same files ('prompt OFF; recurse ON; mget *'),
# and checks that the search found the files that hold the text.
# Usage: bench/smb_content.sh [BUILD_DIR] [RUNS]   (root; needs hyperfine, samba, smbclient,
# libnss-wrapper)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
cli=$(realpath "$build/ferrisk-cli")
server=$(realpath "$(dirname "$0")/../tests/servers/samba-loopback.sh")
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)"; exit 2; }

work=$(mktemp -d)
chmod 0755 "$work"
trap '"$server" stop "$work/samba" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data HOME=$work

# 300 files of about 480 KiB of words; three of them hold the needle, one near its end.
mkdir -p "$work/samba/shares/public" "$work/download"
/usr/bin/python3 - "$work/samba/shares/public/content" <<'PY'
import os, random, sys
root = sys.argv[1]
os.makedirs(root)
rng = random.Random(7)
words = ["report", "annual", "budget", "meeting", "office", "network", "printer", "invoice",
         "customer", "delivery", "schedule", "summary", "project", "quarter", "review"]
for n in range(300):
    lines = []
    size = 0
    while size < 480 * 1024:
        line = " ".join(rng.choice(words) for _ in range(12))
        lines.append(line)
        size += len(line) + 2
    if n in (17, 150):
        lines.insert(len(lines) // 2, "the QuasarNeedle is here")
    if n == 299:
        lines.append("at the end, QuasarNeedle")
    with open(os.path.join(root, "file%03d.txt" % n), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
PY
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" start "$work/samba" "$port"
share='\\127.0.0.1\public'
echo "== SMB content: $(du -sm "$work/samba/shares/public/content" | cut -f1) MB in 300 files, smbd on loopback port $port"

hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$work/content.md" \
    -n "ferrisk-cli -j 1 -t quasarneedle" "$cli -j 1 -t quasarneedle --smb-port $port '$share\\content'" \
    -n "ferrisk-cli -j 4 -t quasarneedle" "$cli -j 4 -t quasarneedle --smb-port $port '$share\\content'" \
    -n "smbclient mget" "smbclient //127.0.0.1/public -N -p $port -D content -c 'prompt OFF; lcd $work/download; mget *'"
cat "$work/content.md"

echo "== checks: the files that hold the text"
found=$("$cli" -t quasarneedle --smb-port "$port" "$share\\content" | sort | tr '\n' ' ')
echo "$found"
expected='\\127.0.0.1\public\content\file017.txt \\127.0.0.1\public\content\file150.txt \\127.0.0.1\public\content\file299.txt '
[ "$found" = "$expected" ] || { echo "DIFFERENT files found"; exit 1; }
