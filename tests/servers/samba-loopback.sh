#!/bin/bash
# A private Samba server on 127.0.0.1 for Ferrisk's SMB tests and benchmarks. Everything it writes
# stays below BASE; its one account (alice, password "alice-pw") lives in nss_wrapper files there,
# so no system user is created. Needs root (smbd changes to the share users) and the Debian
# packages samba, smbclient and libnss-wrapper.
#
#   samba-loopback.sh start BASE PORT   start smbd on 127.0.0.1:PORT, return once it listens
#   samba-loopback.sh stop BASE         stop smbd and the samba-dcerpcd it spawned, by pid
#
# Shares: public (guest, read-only), secret (alice only, writable), admin$ (a hidden disk
# share), print$ (printer drivers) and queue (a printer). Tests fill the share folders below
# BASE/shares themselves.
set -euo pipefail

usage() { echo "usage: $0 start BASE PORT | stop BASE" >&2; exit 2; }
[ $# -ge 2 ] || usage
cmd=$1
base=$(realpath -m "$2") # smbd changes to / at start: every path in smb.conf is absolute

stop_pidfile() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    # gone, or only a zombie waiting for its parent
    [ -e "/proc/$pid" ] || return 0
    [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ] && return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

if [ "$cmd" = stop ]; then
  # smbd starts samba-dcerpcd on demand in a session of its own; it outlives smbd.
  stop_pidfile "$base/pid/smbd.pid"
  stop_pidfile "$base/pid/samba-dcerpcd.pid"
  exit 0
fi
[ "$cmd" = start ] && [ $# -eq 3 ] || usage
port=$3

mkdir -p "$base"/{private,state,lock,pid,cache,ncalrpc,log,spool}
mkdir -p "$base"/shares/{public,secret,admin,drivers}
chmod 0700 "$base/private"
chmod 1777 "$base/spool"

# nss_wrapper account database: smbd and smbpasswd see alice (uid 2001) without a system user.
printf '%s\n' 'root:x:0:0:root:/root:/bin/sh' \
  'nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin' \
  'alice:x:2001:2001:alice:/nonexistent:/usr/sbin/nologin' > "$base/passwd"
printf '%s\n' 'root:x:0:' 'nogroup:x:65534:' 'alice:x:2001:' > "$base/group"

cat > "$base/smb.conf" <<CONF
[global]
   workgroup = FERRISKTEST
   netbios name = LOOPSRV
   server role = standalone server
   interfaces = 127.0.0.1
   bind interfaces only = yes
   smb ports = $port
   disable netbios = yes
   private dir = $base/private
   state directory = $base/state
   lock directory = $base/lock
   pid directory = $base/pid
   cache directory = $base/cache
   ncalrpc dir = $base/ncalrpc
   log file = $base/log/log.%m
   max log size = 0
   passdb backend = tdbsam:$base/private/passdb.tdb
   map to guest = Bad User
   guest account = nobody
   load printers = no
   printing = bsd
   printcap name = /dev/null
   disable spoolss = yes
   usershare max shares = 0
   store dos attributes = yes
[public]
   path = $base/shares/public
   guest ok = yes
   read only = yes
[secret]
   path = $base/shares/secret
   valid users = alice
   read only = no
[admin\$]
   path = $base/shares/admin
   guest ok = yes
   read only = yes
[print\$]
   path = $base/shares/drivers
   guest ok = yes
   read only = yes
[queue]
   path = $base/spool
   printable = yes
   guest ok = yes
CONF

chmod -R a+rX "$base/shares"
chown -R 2001:2001 "$base/shares/secret"
export LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD="$base/passwd" NSS_WRAPPER_GROUP="$base/group"
printf 'alice-pw\nalice-pw\n' | smbpasswd -c "$base/smb.conf" -s -a alice >/dev/null
smbd -D -s "$base/smb.conf" -l "$base/log"
for _ in $(seq 200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && exit 0
  sleep 0.05
done
echo "smbd is not listening on 127.0.0.1:$port (see $base/log)" >&2
exit 1
