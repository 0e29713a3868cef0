#!/bin/bash
# A small current network for Ferrisk's discovery tests: three Samba hosts with today's
# defaults (SMB2 and later only, no nmbd, so no NetBIOS names and no browse lists), each
# announced the way current networks announce computers, in network namespaces of their own on
# a bridge, plus a client namespace to run the tests from. Nothing leaves these namespaces.
#
#   modern-lab.sh up BASE PREFIX [mixed]   create namespaces PREFIX-br, PREFIX-m1..m3 (m1..m5
#                                          with "mixed"), PREFIX-cl
#   modern-lab.sh down BASE PREFIX         stop every daemon by its pid and delete the namespaces
#
#   PREFIX-m1 10.98.0.11 M1HOST  WS-Discovery (wsdd)
#   PREFIX-m2 10.98.0.12 M2HOST  mDNS/DNS-SD (avahi-daemon; smbd registers _smb._tcp itself)
#   PREFIX-m3 10.98.0.13 M3HOST  both
#   PREFIX-cl 10.98.0.100        the client: an avahi-daemon that publishes nothing, on a D-Bus
#                                system bus of its own, for Avahi's client library
#
# With "mixed", two hosts more, and the client gets fd00:98::100 too:
#   PREFIX-m4 fd00:98::14 M4HOST  IPv6 only (no IPv4 address), WS-Discovery over IPv6 (wsdd -6)
#   PREFIX-m5 10.98.0.15  M5HOST  every share (pub, docs, c$) for bob only: guests are refused
#
# Every host is in workgroup MODERNWG and shares "pub" (guest, read-only, hello-NAME.txt) and
# "c$" (guest, read-only, Windows/system-NAME.txt), a hidden administrative share as Windows
# hosts have. M1HOST also shares "private", for the user bob (password bob-pw) only; bob lives
# in nss_wrapper files below BASE, not in the system's accounts.
#
# "up" returns once every daemon answers and the client's avahi-daemon resolves M2HOST and
# M3HOST, and writes BASE/client.env: DBUS_SYSTEM_BUS_ADDRESS of the client's bus. BASE must be
# short (unix socket paths below it hold at most 107 bytes). Needs root and the Debian packages
# samba, smbclient, wsdd, avahi-daemon, avahi-utils, dbus, iproute2 and libnss-wrapper.
set -euo pipefail

usage() { echo "usage: $0 up|down BASE PREFIX" >&2; exit 2; }
[ $# -eq 3 ] || { [ $# -eq 4 ] && [ "$4" = mixed ]; } || usage
cmd=$1
base=$(realpath -m "$2")
prefix=$3
mixed=${4:-}
net=10.98.0
net6=fd00:98:
workgroup=MODERNWG
# name:last octet:netbios name:announced by (w WS-Discovery, m mDNS, 6 WS-Discovery over IPv6
# on a host with no IPv4 address, - nothing)
hosts="m1:11:M1HOST:w m2:12:M2HOST:m m3:13:M3HOST:wm"
[ "$mixed" = mixed ] && hosts="$hosts m4:14:M4HOST:6 m5:15:M5HOST:-"
# every host a lab may have, for "down"
all_hosts="m1 m2 m3 m4 m5"
# Nothing of the lab may reach the machine's own system bus.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent

gone() { [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }

down() {
  local pid ns rest live="" h p
  # samba-dcerpcd is started by smbd in a session of its own and outlives it: its pid file
  # is the record of it.
  for h in $all_hosts; do
    p=$base/$h/pid/samba-dcerpcd.pid
    [ -f "$p" ] && echo "$(cat "$p") $prefix-$h samba-dcerpcd" >> "$base/pids"
  done
  if [ -f "$base/pids" ]; then
    # A recorded pid counts only while it still lives in the namespace it was started in.
    while read -r pid ns rest; do
      [ "$(ip netns identify "$pid" 2>/dev/null)" = "$ns" ] && live="$live $pid"
    done < "$base/pids"
  fi
  [ -n "${live// }" ] && kill $live 2>/dev/null || true
  for _ in $(seq 50); do
    p=""
    for pid in $live; do gone "$pid" || p="$p $pid"; done
    # what the daemons started themselves (smbd's workers) lives in the hosts' namespaces
    for h in $all_hosts; do p="$p $(ip netns pids "$prefix-$h" 2>/dev/null | tr '\n' ' ')"; done
    [ -z "${p// }" ] && break
    sleep 0.1
  done
  [ -n "${p// }" ] && kill -9 $p 2>/dev/null || true
  for n in br $all_hosts cl; do ip netns del "$prefix-$n" 2>/dev/null || true; done
}

# start NAMESPACE LOGNAME COMMAND...: runs COMMAND in the namespace in a session of its own,
# its output in BASE/<host>/log/LOGNAME.log, and records its pid.
start() {
  local ns=$1 name=$2 h=${1#"$prefix"-}
  shift 2
  setsid ip netns exec "$ns" "$@" </dev/null >"$base/$h/log/$name.log" 2>&1 &
  echo "$! $ns $name" >> "$base/pids"
}

# until_ok SECONDS WHAT COMMAND...: retries COMMAND every 0.1 s until it succeeds.
until_ok() {
  local end=$(( $(date +%s) + $1 )) what=$2
  shift 2
  until "$@" >/dev/null 2>&1; do
    if [ "$(date +%s)" -gt "$end" ]; then echo "modern-lab: no $what after $1 s" >&2; return 1; fi
    sleep 0.1
  done
}

avahi_conf() { # host name, then lines for [publish]
  printf '%s\n' "[server]" "host-name=$1" "use-ipv4=yes" "use-ipv6=no" "allow-interfaces=eth0" \
    "enable-dbus=yes" "ratelimit-interval-usec=1000000" "ratelimit-burst=1000" \
    "[wide-area]" "enable-wide-area=no" "[publish]" "publish-hinfo=no" \
    "publish-workstation=no" "publish-aaaa-on-ipv4=no" "$2" "[reflector]" "[rlimits]"
}

dbus_conf() { # the socket path
  cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
}

# A system bus and an avahi-daemon for host $1. avahi-daemon keeps its pid file and socket in
# /run/avahi-daemon and reads /etc/avahi: ip netns exec gives each command a mount namespace of
# its own, where folders below BASE are bound over those places (mount -n: nothing is written
# to the real /run).
start_mdns() {
  local h=$1 b=$base/$1
  mkdir -p "$b/run/avahi-daemon" "$b/avahi-services"
  : > "$b/avahi-hosts"
  dbus_conf "$b/dbus.sock" > "$b/dbus.conf"
  start "$prefix-$h" dbus dbus-daemon --config-file="$b/dbus.conf" --nofork --nopidfile --nosyslog
  until_ok 5 "D-Bus of $h" test -S "$b/dbus.sock"
  start "$prefix-$h" avahi-daemon env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$b/dbus.sock" sh -c '
    mount -n --bind "$1/run" /run && mount -n --bind "$1/avahi-services" /etc/avahi/services &&
    mount -n --bind "$1/avahi-hosts" /etc/avahi/hosts &&
    exec avahi-daemon -f "$1/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits' sh "$b"
}

avahi_running() { # host $1: its avahi-daemon has registered its name (server state 2)
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$base/$1/dbus.sock" dbus-send --system --print-reply \
    --dest=org.freedesktop.Avahi / org.freedesktop.Avahi.Server.GetState 2>/dev/null |
    grep -q 'int32 2'
}

tcp_open() { ip netns exec "$prefix-cl" bash -c "exec 3<>/dev/tcp/$1/$2" 2>/dev/null; }

mdns_sees() { # the client's avahi-daemon resolves the _smb._tcp service of every given host
  local out n
  out=$(ip netns exec "$prefix-cl" env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$base/cl/dbus.sock" \
    avahi-browse -tprk _smb._tcp 2>/dev/null)
  for n; do grep -q "^=;eth0;IPv4;$n;_smb._tcp;" <<<"$out" || return 1; done
}

if [ "$cmd" = down ]; then
  down
  exit 0
fi
[ "$cmd" = up ] || usage
[ ${#base} -le 60 ] || { echo "modern-lab: BASE is too long for unix socket paths" >&2; exit 1; }
for c in smbd wsdd avahi-daemon avahi-browse dbus-daemon dbus-send smbpasswd ip; do
  command -v $c >/dev/null || { echo "modern-lab: $c is missing" >&2; exit 1; }
done
mkdir -p "$base"
: > "$base/pids"
trap 'echo "modern-lab: up failed; last log lines:" >&2; tail -n 5 "$base"/*/log/*.log >&2 || true; down' EXIT

ip netns add "$prefix-br"
ip -n "$prefix-br" link set lo up
# Without an IGMP querier the bridge must flood multicast (mDNS 224.0.0.251, WS-Discovery
# 239.255.255.250) to every port: snooping off.
ip -n "$prefix-br" link add br0 type bridge mcast_snooping 0
ip -n "$prefix-br" link set br0 up
for h in $hosts cl:100; do
  IFS=: read -r n octet netbios announced <<<"$h"
  ns=$prefix-$n
  ip netns add "$ns"
  if [ "$announced" = 6 ] || { [ "$n" = cl ] && [ "$mixed" = mixed ]; }; then
    # IPv6 without duplicate address detection, so that the addresses are usable at once
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.default.accept_dad=0 net.ipv6.conf.all.accept_dad=0
  else
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 \
      net.ipv6.conf.default.disable_ipv6=1
  fi
  ip -n "$prefix-br" link add "p-$n" type veth peer name eth0 netns "$ns"
  ip -n "$prefix-br" link set "p-$n" master br0 up
  ip -n "$ns" link set lo up
  [ "$announced" = 6 ] || ip -n "$ns" addr add "$net.$octet/24" brd "$net.255" dev eth0
  if [ "$announced" = 6 ] || { [ "$n" = cl ] && [ "$mixed" = mixed ]; }; then
    ip -n "$ns" addr add "$net6:$octet/64" dev eth0 nodad
  fi
  ip -n "$ns" link set eth0 up
  # Multicast leaves by eth0: the namespaces have no default route.
  ip -n "$ns" route add 224.0.0.0/4 dev eth0
done

mkdir -p "$base/cl/log"
avahi_conf mdlclient disable-publishing=yes > "$base/cl/avahi-daemon.conf"
start_mdns cl

# bob's account: nss_wrapper files, so that smbd knows him without a system user.
printf '%s\n' 'root:x:0:0:root:/root:/bin/sh' \
  'nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin' \
  'bob:x:2002:2002:bob:/nonexistent:/usr/sbin/nologin' > "$base/passwd"
printf '%s\n' 'root:x:0:' 'nogroup:x:65534:' 'bob:x:2002:' > "$base/group"
wrapped=(env LD_PRELOAD=libnss_wrapper.so NSS_WRAPPER_PASSWD="$base/passwd"
  NSS_WRAPPER_GROUP="$base/group")

for h in $hosts; do
  IFS=: read -r n octet netbios announced <<<"$h"
  b=$base/$n
  mkdir -p "$b"/{private,state,lock,pid,cache,ncalrpc,log} "$b/share" "$b/cdrive/Windows" "$b/bob"
  chmod 0700 "$b/private"
  echo "file on $netbios" > "$b/share/hello-$netbios.txt"
  echo "system file of $netbios" > "$b/cdrive/Windows/system-$netbios.txt"
  echo "bob's file on $netbios" > "$b/bob/bob-$netbios.txt"
  chmod -R a+rX "$b/share" "$b/cdrive"
  chown -R 2002:2002 "$b/bob"
  chmod a+rx "$base" "$b"
  mdns=no
  [[ $announced == *m* ]] && mdns=yes
  listen="$net.$octet/24"
  bind_only=yes
  # IPv6 only: on every address, the link-local one that discovery learns too
  [ "$announced" = 6 ] && listen=eth0 bind_only=no
  # Samba's defaults otherwise: SMB2_02 and later, ports 445 and 139, no nmbd.
  cat > "$b/smb.conf" <<CONF
[global]
   workgroup = $workgroup
   netbios name = $netbios
   server string = $netbios test host
   server role = standalone server
   interfaces = $listen
   bind interfaces only = $bind_only
   multicast dns register = $mdns
   private dir = $b/private
   state directory = $b/state
   lock directory = $b/lock
   pid directory = $b/pid
   cache directory = $b/cache
   ncalrpc dir = $b/ncalrpc
   log file = $b/log/log.%m
   max log size = 0
   passdb backend = tdbsam:$b/private/passdb.tdb
   map to guest = Bad User
   guest account = nobody
   load printers = no
   printing = bsd
   printcap name = /dev/null
   disable spoolss = yes
   usershare max shares = 0
[pub]
   path = $b/share
   guest ok = yes
   read only = yes
[c\$]
   path = $b/cdrive
   comment = administrative share, as Windows hosts have
   guest ok = yes
   read only = yes
CONF
  if [ "$n" = m1 ]; then
    printf '%s\n' '[private]' "   path = $b/bob" '   valid users = bob' '   read only = yes' \
      >> "$b/smb.conf"
  fi
  if [ "$n" = m5 ]; then
    # pub and c$ above take bob only too: a parameter repeated in a section overrides
    sed -i 's/^   guest ok = yes$/   guest ok = no\n   valid users = bob/' "$b/smb.conf"
    printf '%s\n' '[docs]' "   path = $b/bob" '   valid users = bob' '   read only = yes' \
      >> "$b/smb.conf"
  fi
  printf 'bob-pw\nbob-pw\n' | "${wrapped[@]}" smbpasswd -c "$b/smb.conf" -s -a bob >/dev/null
  if [ $mdns = yes ]; then
    avahi_conf "${netbios,,}" "" > "$b/avahi-daemon.conf"
    start_mdns "$n"
    start "$prefix-$n" smbd "${wrapped[@]}" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$b/dbus.sock" \
      smbd -F --no-process-group -s "$b/smb.conf" -l "$b/log"
  else
    start "$prefix-$n" smbd "${wrapped[@]}" smbd -F --no-process-group -s "$b/smb.conf" -l "$b/log"
  fi
  if [[ $announced == *w* ]] || [ "$announced" = 6 ]; then
    # A fixed endpoint per host: wsdd would derive the same one from the machine's host name
    # in every namespace.
    family=-4
    [ "$announced" = 6 ] && family=-6
    start "$prefix-$n" wsdd /usr/bin/python3 "$(command -v wsdd)" -i eth0 $family -n "$netbios" \
      -w "$workgroup" -U "4d444c00-0000-4000-8000-0000000000$octet" -v
  fi
done

until_ok 10 "avahi-daemon on the client" avahi_running cl
for h in $hosts; do
  IFS=: read -r n octet netbios announced <<<"$h"
  address=$net.$octet
  [ "$announced" = 6 ] && address=$net6:$octet
  until_ok 10 "smbd on $netbios" tcp_open "$address" 445
  if [[ $announced == *w* ]]; then until_ok 10 "wsdd on $netbios" tcp_open "$address" 5357; fi
  # wsdd -6 serves its metadata on the link-local address only
  if [ "$announced" = 6 ]; then
    until_ok 10 "wsdd on $netbios" grep -q "joined multicast group" "$base/$n/log/wsdd.log"
  fi
  if [[ $announced == *m* ]]; then until_ok 10 "avahi-daemon on $netbios" avahi_running "$n"; fi
done
until_ok 15 "mDNS answers of M2HOST and M3HOST" mdns_sees M2HOST M3HOST

echo "DBUS_SYSTEM_BUS_ADDRESS=unix:path=$base/cl/dbus.sock" > "$base/client.env"
trap - EXIT
