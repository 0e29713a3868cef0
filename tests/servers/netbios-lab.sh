#!/bin/bash
# A small Windows network for Ferrisk's discovery and network tree tests: six Samba hosts (nmbd
# for browsing, smbd for shares) in two workgroups, on a bridge, each in a network namespace of
# its own, plus an empty client namespace to run the tests from. Nothing leaves these
# namespaces: the addresses below exist only on the lab's own bridge.
#
#   netbios-lab.sh up BASE PREFIX     create namespaces PREFIX-br, PREFIX-h1..h6, PREFIX-cl
#   netbios-lab.sh down BASE PREFIX   stop every daemon by pid and delete the namespaces
#
# Workgroup ALPHA: HOSTA, HOSTB, HOSTC; workgroup BETA: HOSTD, HOSTE, HOSTF. Each host shares
# "pub" (guest, read-only) holding hello-HOSTX.txt and the folders docs, docs/.hidden and
# docs/deep. Browse lists take about half a minute to form after "up". Needs root, iproute2,
# samba.
set -euo pipefail

usage() { echo "usage: $0 up|down BASE PREFIX" >&2; exit 2; }
[ $# -eq 3 ] || usage
cmd=$1
base=$(realpath -m "$2")
prefix=$3
# name:address:netbios name:workgroup:os level (the highest level wins the master election)
hosts="h1:10.99.0.11:HOSTA:ALPHA:65 h2:10.99.0.12:HOSTB:ALPHA:20 h3:10.99.0.13:HOSTC:ALPHA:20
h4:10.99.0.14:HOSTD:BETA:65 h5:10.99.0.15:HOSTE:BETA:20 h6:10.99.0.16:HOSTF:BETA:20"

stop_pidfile() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 30); do
    [ -e "/proc/$pid" ] || return 0
    [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ] && return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

if [ "$cmd" = down ]; then
  for h in $hosts; do
    n=${h%%:*}
    # smbd starts samba-dcerpcd on demand in a session of its own; it outlives smbd.
    for d in nmbd smbd samba-dcerpcd; do stop_pidfile "$base/$n/pid/$d.pid"; done
  done
  for n in br h1 h2 h3 h4 h5 h6 cl; do ip netns del "$prefix-$n" 2>/dev/null || true; done
  exit 0
fi
[ "$cmd" = up ] || usage

ip netns add "$prefix-br"
ip -n "$prefix-br" link set lo up
ip -n "$prefix-br" link add br0 type bridge
ip -n "$prefix-br" link set br0 up
for h in $hosts cl:10.99.0.100:::; do
  IFS=: read -r n address netbios workgroup oslevel <<<"$h"
  ns=$prefix-$n
  ip netns add "$ns"
  # The pair is made inside the bridge namespace and one end moved: the root namespace never
  # holds it, so labs of parallel test runs cannot clash on interface names.
  ip -n "$prefix-br" link add "p-$n" type veth peer name eth0 netns "$ns"
  ip -n "$prefix-br" link set "p-$n" master br0 up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$address/24" brd 10.99.0.255 dev eth0
  ip -n "$ns" link set eth0 up
  [ "$n" = cl ] && continue

  b=$base/$n
  mkdir -p "$b"/{private,state,lock,pid,cache,ncalrpc,log,nmbd} "$b/share/docs/.hidden" \
    "$b/share/docs/deep"
  chmod 0700 "$b/private"
  echo "file on $netbios" > "$b/share/hello-$netbios.txt"
  echo "report of $netbios" > "$b/share/docs/deep/report-$netbios.txt"
  chmod -R a+rX "$b/share"
  chmod a+rx "$base" "$b"
  cat > "$b/smb.conf" <<CONF
[global]
   workgroup = $workgroup
   netbios name = $netbios
   server string = $netbios test host
   server role = standalone server
   interfaces = $address/24
   bind interfaces only = yes
   server min protocol = NT1
   local master = yes
   preferred master = yes
   os level = $oslevel
   name resolve order = bcast host
   private dir = $b/private
   state directory = $b/state
   lock directory = $b/lock
   pid directory = $b/pid
   cache directory = $b/cache
   ncalrpc dir = $b/ncalrpc
   # Unix sockets do not belong to a network namespace: every nmbd needs its own folder.
   nmbd:socket dir = $b/nmbd
   log file = $b/log/log.%m
   max log size = 0
   map to guest = Bad User
   load printers = no
   printing = bsd
   printcap name = /dev/null
   disable spoolss = yes
   usershare max shares = 0
[pub]
   path = $b/share
   guest ok = yes
   read only = yes
CONF
  ip netns exec "$ns" nmbd -D -s "$b/smb.conf" -l "$b/log"
  ip netns exec "$ns" smbd -D -s "$b/smb.conf" -l "$b/log"
done
