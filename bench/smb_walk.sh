#!/usr/bin/env bash
# Times ferrisk-cli's walk of an SMB share of 50,000 files on a loopback smbd beside smbclient's
# recursive listing ('recurse ON; ls') of the same share, checks that both see every file, and
# times 16 folders of the share searched as 16 targets with 1, 2 and 4 worker threads.
# Usage: bench/smb_walk.sh [BUILD_DIR] [RUNS]   (root; needs hyperfine, samba, smbclient,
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

# 50 top folders x 10 subfolders x 100 files: 50,000 files in 550 folders.
mkdir -p "$work/samba/shares/public"
/usr/bin/python3 - "$work/samba/shares/public/tree" <<'PY'
import os, sys
root = sys.argv[1]
for a in range(50):
    for b in range(10):
        folder = os.path.join(root, "dir%02d" % a, "sub%02d" % b)
        os.makedirs(folder)
        for c in range(100):
            with open(os.path.join(folder, "file%03d.%s" % (c, "txt" if c % 2 else "log")), "w") as f:
                f.write("x" * (c + 1))
PY
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" start "$work/samba" "$port"
share='\\127.0.0.1\public'
echo "== SMB walk: 50,000 files in 550 folders, smbd on loopback port $port"

hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$work/walk.md" \
    -n "ferrisk-cli -j 1 (every file)" "$cli -j 1 --count -m * --smb-port $port '$share\\tree'" \
    -n "ferrisk-cli -j 4 (every file)" "$cli -j 4 --count -m * --smb-port $port '$share\\tree'" \
    -n "ferrisk-cli (mask *.txt)" "$cli --count -m *.txt --smb-port $port '$share\\tree'" \
    -n "smbclient recurse ls" "smbclient //127.0.0.1/public -N -p $port -c 'recurse ON; ls tree\\*'"
cat "$work/walk.md"

echo "== parallel: 16 folders of 1,000 files each as 16 targets"
targets=""
quoted=""
for d in 00 01 02 03 10 11 12 13 20 21 22 23 30 31 32 33; do
  targets="$targets $share\\tree\\dir$d"
  quoted="$quoted '$share\\tree\\dir$d'" # hyperfine -N reads backslashes as escapes
done
hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$work/parallel.md" \
    -n "1 thread" "$cli --count -m * -j 1 --smb-port $port $quoted" \
    -n "2 threads" "$cli --count -m * -j 2 --smb-port $port $quoted" \
    -n "4 threads" "$cli --count -m * -j 4 --smb-port $port $quoted"
cat "$work/parallel.md"

echo "== checks: the same files seen"
ferrisk=$("$cli" --count -m '*' --smb-port "$port" "$share\\tree")
smb=$(smbclient //127.0.0.1/public -N -p "$port" -c 'recurse ON; ls tree\*' 2>/dev/null |
      grep -cE '^  file[0-9]{3}\.(txt|log) ')
parallel=$("$cli" --count -m '*' -j 4 --smb-port "$port" $targets)
echo "ferrisk-cli $ferrisk files, smbclient $smb files, four targets $parallel files"
[ "$ferrisk" = 50000 ] && [ "$smb" = 50000 ] && [ "$parallel" = 16000 ] || { echo "DIFFERENT counts"; exit 1; }
