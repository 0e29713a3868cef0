#!/usr/bin/env bash
# Times ferrisk-cli's FTP walk of a tree of 20,000 files on a loopback FTP server beside lftp's
# recursive listing ("find") of the same server, and a search that reads 2,000 of the files for
# a text; checks that ferrisk-cli and lftp see the same files.
# Usage: bench/ftp_walk.sh [BUILD_DIR] [RUNS]   (needs hyperfine and lftp; python3-pyftpdlib)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
cli=$(realpath "$build/ferrisk-cli")
python=/usr/bin/python3
server_script=$(realpath "$(dirname "$0")/../tests/servers/ftp_server.py")
for tool in hyperfine lftp; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install $tool)"; exit 2; }
done

work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data

# 20 top folders x 10 subfolders x 100 files: 20,000 files in 220 folders.
"$python" - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
for a in range(20):
    for b in range(10):
        folder = os.path.join(root, "dir%02d" % a, "sub%02d" % b)
        os.makedirs(folder)
        for c in range(100):
            with open(os.path.join(folder, "file%03d.%s" % (c, "txt" if c % 2 else "log")), "w") as f:
                f.write("x" * (c + 1))
PY

port=$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$python" "$server_script" --port "$port" --anon-root "$work/tree" >/dev/null &
pid=$!
for _ in $(seq 1 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.05
done
url="ftp://127.0.0.1:$port/"
echo "== FTP walk: $(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -mindepth 1 -type d | wc -l) folders, pyftpdlib on loopback"

hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$work/walk.md" \
    -n "ferrisk-cli (every file)" "$cli --count -m * $url" \
    -n "ferrisk-cli (mask *.txt)" "$cli --count -m *.txt $url" \
    -n "ferrisk-cli (2,000 files read for a text)" "$cli --count -m file00* -t x $url" \
    -n "lftp find" "lftp -e 'set cmd:interactive false; find /; exit' -p $port 127.0.0.1"
cat "$work/walk.md"

echo "== checks: the same files seen"
"$cli" -m '*' "$url" | sed "s|^$url|/|" | sort >"$work/ferrisk.txt"
lftp -e 'set cmd:interactive false; find /; exit' -p "$port" 127.0.0.1 | grep -v '/$' | sort >"$work/lftp.txt"
if diff -q "$work/ferrisk.txt" "$work/lftp.txt" >/dev/null; then
    echo "same $(wc -l <"$work/ferrisk.txt") files"
else
    echo "DIFFERENT file lists"
    diff "$work/ferrisk.txt" "$work/lftp.txt" | head
    exit 1
fi
