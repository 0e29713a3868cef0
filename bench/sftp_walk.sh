#!/usr/bin/env bash
# Times ferrisk-cli's SFTP walk of a tree of 20,000 files on a loopback sshd beside lftp's
# recursive listing ("find") of the same server over SFTP, and a search that reads 2,000 of the
# files for a text; checks that ferrisk-cli and lftp see the same files.
# Usage (as root: sshd logs on as root with a key made here):
#   bench/sftp_walk.sh [BUILD_DIR] [RUNS]   (needs hyperfine, lftp, openssh-server)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
cli=$(realpath "$build/ferrisk-cli")
python=/usr/bin/python3
for tool in hyperfine lftp /usr/sbin/sshd ssh-keygen; do
    command -v "$tool" >/dev/null || { echo "$tool is missing"; exit 2; }
done
[[ $(id -u) -eq 0 ]] || { echo "run as root: sshd changes to the user it logs on"; exit 2; }

work=$(mktemp -d)
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data HOME=$work/home
mkdir -p "$HOME/.ssh" "$work/keys" /run/sshd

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

ssh-keygen -q -t ed25519 -N '' -f "$work/keys/host"
ssh-keygen -q -t ed25519 -N '' -f "$HOME/.ssh/id_ed25519"
cp "$HOME/.ssh/id_ed25519.pub" "$work/keys/authorized"
port=$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/keys/sshd_config" <<CONF
HostKey $work/keys/host
ListenAddress 127.0.0.1
PidFile none
UsePAM no
PermitRootLogin prohibit-password
PasswordAuthentication no
AuthorizedKeysFile $work/keys/authorized
StrictModes no
Subsystem sftp internal-sftp
ForceCommand internal-sftp
LogLevel ERROR
CONF
/usr/sbin/sshd -D -f "$work/keys/sshd_config" -p "$port" &
pid=$!
for _ in $(seq 1 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.05
done
# Both clients know the host: ferrisk-cli adds the key it is told to accept to known_hosts,
# which lftp's ssh then reads too.
fingerprint=$(ssh-keygen -l -f "$work/keys/host.pub" | awk '{print $2}')
url="sftp://root@127.0.0.1:$port$work/tree"
"$cli" --count --accept-host-key "$fingerprint" "$url" >/dev/null
cat >"$work/lftp_find.sh" <<SH
lftp -e 'set cmd:interactive false; set sftp:connect-program "ssh -a -x -i $HOME/.ssh/id_ed25519 -o UserKnownHostsFile=$HOME/.ssh/known_hosts -o BatchMode=yes"; find $work/tree; exit' -u root, sftp://127.0.0.1:$port
SH
echo "== SFTP walk: $(find "$work/tree" -type f | wc -l) files in $(find "$work/tree" -mindepth 1 -type d | wc -l) folders, OpenSSH sshd on loopback"

hyperfine -N --warmup 1 --runs "$runs" --export-markdown "$work/walk.md" \
    -n "ferrisk-cli (every file)" "$cli --count -m * $url" \
    -n "ferrisk-cli (mask *.txt)" "$cli --count -m *.txt $url" \
    -n "ferrisk-cli (2,000 files read for a text)" "$cli --count -m file00* -t x $url" \
    -n "lftp find" "bash $work/lftp_find.sh"
cat "$work/walk.md"

echo "== checks: the same files seen"
"$cli" -m '*' "$url" | sed "s|^sftp://127.0.0.1:$port||" | sort >"$work/ferrisk.txt"
bash "$work/lftp_find.sh" | grep -v '/$' | sort >"$work/lftp.txt"
if diff -q "$work/ferrisk.txt" "$work/lftp.txt" >/dev/null; then
    echo "same $(wc -l <"$work/ferrisk.txt") files"
else
    echo "DIFFERENT file lists"
    diff "$work/ferrisk.txt" "$work/lftp.txt" | head
    exit 1
fi
