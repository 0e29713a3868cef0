# ferrisk-cli against an SFTP server (OpenSSH's sshd) and an FTPS server (pyftpdlib with explicit
# TLS) on loopback, each started here with keys and a certificate made here: an unknown host key
# and an untrusted certificate are refused with their fingerprints and how to accept them;
# --accept-host-key writes known_hosts; --trust-certificate trusts one certificate; searches,
# content tests and fetch; the password stays out of the process list and of the log.
source "$(dirname "$0")/lib.sh"
PYTHON=/usr/bin/python3
FTP_SERVER="$(dirname "$0")/../servers/ftp_server.py"
if [[ $(id -u) -ne 0 || ! -x /usr/sbin/sshd ]]; then
    echo "skipped: needs root and /usr/sbin/sshd (openssh-server)"
    exit 0
fi
if ! "$PYTHON" -c 'import pyftpdlib, OpenSSL' 2>/dev/null; then
    echo "skipped: pyftpdlib or python3-openssl is not installed"
    exit 0
fi

SRV="$WORK/srv"
mkdir -p "$SRV/sub" "$WORK/dl" "$WORK/home/.ssh" "$WORK/keys" /run/sshd
printf 'a needle here' >"$SRV/a.txt"
printf 'nothing' >"$SRV/sub/b.txt"
ln -s /etc "$SRV/etc-link"
printf 'secret\n' >"$WORK/password"
chmod 600 "$WORK/password"
export HOME="$WORK/home"
ssh-keygen -q -t ed25519 -N '' -f "$WORK/keys/host"
ssh-keygen -q -t ed25519 -N '' -f "$HOME/.ssh/id_ed25519"
cp "$HOME/.ssh/id_ed25519.pub" "$WORK/keys/authorized"
FINGERPRINT=$(ssh-keygen -l -f "$WORK/keys/host.pub" | awk '{print $2}')
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$WORK/keys/tls.key" \
    -out "$WORK/keys/tls.pem" 2>/dev/null
CERT=$(openssl x509 -in "$WORK/keys/tls.pem" -noout -fingerprint -sha256 | cut -d= -f2)

free_port() {
    "$PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# wait_for PID PORT: until the port takes connections, or the process has ended.
wait_for() {
    local waited
    for waited in $(seq 1 400); do
        (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
SSHD_PID= FTPS_PID=
trap '[[ -n $SSHD_PID ]] && kill "$SSHD_PID" 2>/dev/null; [[ -n $FTPS_PID ]] && kill "$FTPS_PID" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
for tries in 1 2 3; do
    SSH_PORT=$(free_port)
    cat >"$WORK/keys/sshd_config" <<EOF
HostKey $WORK/keys/host
ListenAddress 127.0.0.1
PidFile none
UsePAM no
PermitRootLogin prohibit-password
PasswordAuthentication no
AuthorizedKeysFile $WORK/keys/authorized
StrictModes no
Subsystem sftp internal-sftp
ForceCommand internal-sftp
LogLevel ERROR
EOF
    /usr/sbin/sshd -D -f "$WORK/keys/sshd_config" -p "$SSH_PORT" 2>"$WORK/sshd.log" &
    SSHD_PID=$!
    wait_for "$SSHD_PID" "$SSH_PORT" && break
    SSHD_PID=
done
for tries in 1 2 3; do
    FTPS_PORT=$(free_port)
    "$PYTHON" "$FTP_SERVER" --port "$FTPS_PORT" --user alice --password secret --home "$SRV" \
        --tls-cert "$WORK/keys/tls.pem" --tls-key "$WORK/keys/tls.key" >/dev/null 2>&1 &
    FTPS_PID=$!
    wait_for "$FTPS_PID" "$FTPS_PORT" && break
    FTPS_PID=
done
[[ -n $SSHD_PID && -n $FTPS_PID ]] || { echo "FAIL: the servers did not start"; exit 1; }
S="root@127.0.0.1:$SSH_PORT"
F="127.0.0.1:$FTPS_PORT"

# SFTP: the unknown key is refused with its fingerprint and the option that accepts it.
expect_output "an unknown host key fails the run" 2 "" -- "$CLI" -m '*.txt' "sftp://$S$SRV"
grep -q "$FINGERPRINT" "$WORK/stderr" && grep -q -- "--accept-host-key $FINGERPRINT" "$WORK/stderr" ||
    { echo "FAIL: the refusal does not name the key: $(cat "$WORK/stderr")"; failures=$((failures + 1)); }
[[ ! -e $HOME/.ssh/known_hosts ]] ||
    { echo "FAIL: known_hosts was written without the user's word"; failures=$((failures + 1)); }

expect_output "a malformed fingerprint is refused" 2 "" \
    -- "$CLI" --accept-host-key SHA256:short "sftp://$S$SRV"

# The server lists a folder in its own order, which the walk keeps: the names are compared sorted.
expect_output "--accept-host-key: the walk, no link followed" 0 "$(printf '%s\n' \
    "sftp://127.0.0.1:${SSH_PORT}ROOT/srv/a.txt" "sftp://127.0.0.1:${SSH_PORT}ROOT/srv/sub/b.txt")" \
    -- bash -c '"$0" -m "*.txt" --accept-host-key "$1" "$2" | sort' "$CLI" "$FINGERPRINT" "sftp://$S$SRV"
check "the key is in known_hosts" \
    ssh-keygen -q -F "[127.0.0.1]:$SSH_PORT" -f "$HOME/.ssh/known_hosts" >/dev/null

expect_output "content test over SFTP, the key now known" 0 "sftp://127.0.0.1:${SSH_PORT}ROOT/srv/a.txt" \
    -- "$CLI" -m '*.txt' -t NEEDLE "sftp://$S$SRV/"

expect_output "fetch over SFTP" 0 "ROOT/dl/a.txt" -- "$CLI" fetch "sftp://$S$SRV/a.txt" "$WORK/dl"

# FTPS: the self-signed certificate is refused, then trusted by its fingerprint.
expect_output "an untrusted certificate fails the run" 2 "" \
    -- "$CLI" -m '*.txt' --user alice --password-file "$WORK/password" "ftps://$F/"
grep -q "$CERT" "$WORK/stderr" && grep -q "certificate is not trusted" "$WORK/stderr" ||
    { echo "FAIL: the refusal does not name the certificate: $(cat "$WORK/stderr")"; failures=$((failures + 1)); }

expect_output "--trust-certificate: walk and content test" 0 "ftps://$F/a.txt" \
    -- "$CLI" -m '*.txt' -t needle --log --trust-certificate "$CERT" --user alice \
    --password-file "$WORK/password" "ftps://$F/"

expect_output "fetch over FTPS" 0 "ROOT/dl/b.txt" \
    -- "$CLI" fetch --trust-certificate "$CERT" --password-file "$WORK/password" \
    "ftps://alice@$F/sub/b.txt" "$WORK/dl"

expect_output "a password in an ftps:// address is refused" 2 "" \
    -- "$CLI" "ftps://alice:secret@$F/"
if grep -rqs secret "$WORK/stderr" "$WORK/data"; then
    echo "FAIL: the password reached the messages or the data folder (log included)"
    failures=$((failures + 1))
fi

finish
