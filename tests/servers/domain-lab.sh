#!/bin/bash
# A Windows-style domain for the tests of signing in with a Kerberos ticket: a Samba AD domain
# controller (realm FERRLAB.TEST, NetBIOS domain FERRLAB, host dc1.ferrlab.test) in a network
# namespace of its own, and a client namespace joined to it by a veth pair. Needs root and the
# Debian packages samba, samba-ad-dc, smbclient, krb5-user, libnss-wrapper and iproute2.
#
#   domain-lab.sh up BASE PREFIX     provision and start the DC; write BASE/client.env
#   domain-lab.sh down BASE PREFIX   stop what `up` started (by pid and by namespace) and
#                                    remove its namespaces
#
# Shares: docs (Domain Users, read-only: kerberos-hello.txt) and sealed (the same, and the
# server requires SMB3 encryption: sealed-hello.txt). User ann, password in BASE/ann.password.
#
# The client side uses nothing of the machine's own configuration: a private krb5.conf (no DNS
# look-ups, no reverse look-up of the DC's name), a private libsmbclient smb.conf in the client's
# HOME, and the DC's name resolved through nss_wrapper (LD_PRELOAD reaches the dynamically
# linked SMB helper too). client.env holds those variables as NAME=VALUE lines; the clients run
# inside the namespace PREFIX-cl.
set -u

REALM=FERRLAB.TEST
DOMAIN=FERRLAB
FQDN=dc1.ferrlab.test
ADMINPW='Adm1n-Ferr.Lab-24'
ANNPW='Ann-Kerb3ros.24'

usage() { echo "usage: $0 up|down BASE PREFIX" >&2; exit 2; }
[ $# -eq 3 ] || usage
cmd=$1
base=$(realpath -m "$2")
prefix=$3
nsd=$prefix-dc
nsc=$prefix-cl
vd=${prefix}d
vc=${prefix}c

down() {
  set +e
  if [ -f "$base/samba.pid" ]; then
    kill "$(cat "$base/samba.pid")" 2>/dev/null
  fi
  # Every process left in the lab's own namespaces was started by the lab.
  for ns in $nsd $nsc; do
    for i in 1 2 3 4 5 6 7 8 9 10; do
      pids=$(ip netns pids "$ns" 2>/dev/null)
      [ -z "$pids" ] && break
      if [ $i -lt 6 ]; then kill $pids 2>/dev/null; else kill -9 $pids 2>/dev/null; fi
      sleep 0.3
    done
    ip netns del "$ns" 2>/dev/null
  done
  ip link del "$vd" 2>/dev/null # only when it never moved into its namespace
  return 0
}

if [ "$cmd" = down ]; then
  down
  exit 0
fi
[ "$cmd" = up ] || usage

nssw=$(ls /usr/lib/*/libnss_wrapper.so 2>/dev/null | head -1)
[ -n "$nssw" ] || { echo "libnss_wrapper.so is missing (Debian package libnss-wrapper)"; exit 1; }

# A /24 of 10.124.0.0/16 that no interface of this machine uses yet.
net=
for _ in $(seq 40); do
  n=$(( $(od -An -tu2 -N2 /dev/urandom | tr -d ' ') % 250 + 2 ))
  ip -o addr 2>/dev/null | grep -q " 10\.124\.$n\." && continue
  net=10.124.$n; break
done
[ -n "$net" ] || { echo "no free 10.124.N.0/24 network"; exit 1; }
dcip=$net.1
clip=$net.2

mkdir -p "$base"
chmod 755 "$base" # domain users traverse to the share folders
ip netns add "$nsd" && ip netns add "$nsc" || { echo "ip netns add failed"; down; exit 1; }
ip link add "$vd" type veth peer name "$vc" || { echo "ip link add (veth) failed"; down; exit 1; }
ip link set "$vd" netns "$nsd"
ip link set "$vc" netns "$nsc"
ip -n "$nsd" addr add $dcip/24 dev "$vd"
ip -n "$nsc" addr add $clip/24 dev "$vc"
for ns in $nsd $nsc; do ip -n "$ns" link set lo up; done
ip -n "$nsd" link set "$vd" up
ip -n "$nsc" link set "$vc" up
dc() { ip netns exec "$nsd" env KRB5_CONFIG="$base/dc/private/krb5.conf" "$@"; }

# The DC: every state, run and log path below BASE/dc.
mkdir -p "$base/dc/run" "$base/dc/log" "$base/docs" "$base/sealed"
if ! dc samba-tool domain provision --targetdir="$base/dc" --realm=$REALM --domain=$DOMAIN \
    --server-role=dc --use-rfc2307 --dns-backend=SAMBA_INTERNAL --adminpass="$ADMINPW" \
    --host-name=dc1 --host-ip=$dcip \
    --option="netbios name = DC1" --option="interfaces = lo $vd" \
    --option="bind interfaces only = yes" \
    --option="pid directory = $base/dc/run" --option="ncalrpc dir = $base/dc/run/ncalrpc" \
    --option="ntp signd socket directory = $base/dc/run/ntp_signd" \
    --option="log file = $base/dc/log/log.%m" --option="max log size = 0" \
    --option="server services = -dnsupdate -ntp_signd -kcc -drepl" \
    --option="dns forwarder = 127.0.0.1" --option="restrict anonymous = 2" \
    >"$base/provision.log" 2>&1; then
  echo "samba-tool domain provision failed:"; tail -15 "$base/provision.log"; down; exit 1
fi
echo "kerberos hello from the $REALM domain" >"$base/docs/kerberos-hello.txt"
echo "sealed hello, sent encrypted" >"$base/sealed/sealed-hello.txt"
chmod 755 "$base/docs" "$base/sealed"
chmod 644 "$base/docs/kerberos-hello.txt" "$base/sealed/sealed-hello.txt"
cat >>"$base/dc/etc/smb.conf" <<EOF

[docs]
	path = $base/docs
	read only = yes
	valid users = @"$DOMAIN\\Domain Users"

[sealed]
	path = $base/sealed
	read only = yes
	valid users = @"$DOMAIN\\Domain Users"
	server smb encrypt = required
EOF
if ! dc samba-tool user create ann "$ANNPW" -s "$base/dc/etc/smb.conf" >"$base/user.log" 2>&1; then
  echo "samba-tool user create failed:"; tail -5 "$base/user.log"; down; exit 1
fi
( umask 077; printf '%s\n' "$ANNPW" >"$base/ann.password" )

# smbd finds winbindd only at the built-in /run/samba/winbindd, so samba runs in a private mount
# namespace where BASE/dc/run is mounted over /run/samba (the machine's own stays untouched).
mkdir -p /run/samba
ip netns exec "$nsd" unshare -m --propagation private \
  sh -c 'mount --bind "$1" /run/samba && shift && exec "$@"' sh "$base/dc/run" \
  env KRB5_CONFIG="$base/dc/private/krb5.conf" \
  samba -F --no-process-group -s "$base/dc/etc/smb.conf" >"$base/dc/log/samba.out" 2>&1 &
echo $! >"$base/samba.pid"
up=
for _ in $(seq 1 120); do
  if ip netns exec "$nsc" timeout 1 bash -c \
      "exec 3<>/dev/tcp/$dcip/88 && exec 4<>/dev/tcp/$dcip/445" 2>/dev/null; then
    up=1; break
  fi
  kill -0 "$(cat "$base/samba.pid")" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$up" ]; then
  echo "samba did not answer on ports 88 and 445:"
  tail -15 "$base/dc/log/samba.out" "$base/dc/log/log.samba" 2>/dev/null
  down; exit 1
fi

# The client's own Kerberos, libsmbclient and name settings.
c=$base/client
mkdir -p "$c/home/.smb" "$c/samba/cache" "$c/samba/lock" "$c/samba/state" "$c/samba/private" \
  "$c/log"
cat >"$c/krb5.conf" <<EOF
[libdefaults]
	default_realm = $REALM
	dns_lookup_kdc = false
	dns_lookup_realm = false
	rdns = false
	dns_canonicalize_hostname = false
[realms]
	$REALM = {
		kdc = $dcip
		admin_server = $dcip
	}
[domain_realm]
	.ferrlab.test = $REALM
	ferrlab.test = $REALM
EOF
printf '%s %s %s\n' "$dcip" "$FQDN" dc1 >"$c/hosts"
cat >"$c/home/.smb/smb.conf" <<EOF
[global]
	workgroup = $DOMAIN
	realm = $REALM
	name resolve order = host
	cache directory = $c/samba/cache
	lock directory = $c/samba/lock
	state directory = $c/samba/state
	private dir = $c/samba/private
	log file = $c/log/log.%m
EOF
cat >"$base/client.env" <<EOF
HOME=$c/home
KRB5_CONFIG=$c/krb5.conf
KRB5CCNAME=FILE:$c/ccache
LD_PRELOAD=$nssw
NSS_WRAPPER_HOSTS=$c/hosts
EOF

# The KDC and port 445 answer some seconds before the DC can map a domain user to a share:
# ready is when ann lists a share with her password.
ready=
deadline=$(( $(date +%s) + 150 ))
while [ "$(date +%s)" -lt $deadline ]; do
  if ip netns exec "$nsc" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$c/home" \
      KRB5_CONFIG="$c/krb5.conf" KRB5CCNAME="FILE:$c/ready-ccache" LD_PRELOAD="$nssw" \
      NSS_WRAPPER_HOSTS="$c/hosts" timeout 30 smbclient -s "$c/home/.smb/smb.conf" \
      --use-kerberos=off -U "$DOMAIN\\ann%$ANNPW" "//$FQDN/docs" -c ls 2>&1 |
      grep -q kerberos-hello.txt; then
    ready=1; break
  fi
  sleep 1
done
rm -f "$c/ready-ccache"
if [ -z "$ready" ]; then
  echo "the domain controller did not let ann list //$FQDN/docs within 150 s"
  tail -15 "$base/dc/log/samba.out" "$base/dc/log/log.samba" 2>/dev/null
  down; exit 1
fi
echo "domain $REALM up: $FQDN at $dcip, clients in namespace $nsc"
