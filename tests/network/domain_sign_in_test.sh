#!/bin/bash
# Signing in to the shares of a Windows-style domain with a Kerberos ticket: ferrisk-cli against
# the Samba AD domain controller of tests/servers/domain-lab.sh, started once for every check.
# Needs root and network namespaces; exits 77 (skipped) where the lab cannot run.
#   domain_sign_in_test.sh path/to/ferrisk-cli
set -u

CLI=$(realpath "${1:?usage: $0 path/to/ferrisk-cli}")
LAB=$(cd "$(dirname "$0")/../servers" && pwd)/domain-lab.sh
[ "$(id -u)" = 0 ] || { echo "skipped: needs root (network namespaces, a domain controller)"; exit 77; }
for program in samba samba-tool smbd kinit kdestroy ip; do
  command -v $program >/dev/null ||
    { echo "skipped: needs $program (samba-ad-dc, krb5-user, iproute2)"; exit 77; }
done
ls /usr/lib/*/libnss_wrapper.so >/dev/null 2>&1 ||
  { echo "skipped: needs libnss_wrapper.so (libnss-wrapper)"; exit 77; }

WORK=$(mktemp -d /tmp/fkkrb.XXXXXX)
chmod 755 "$WORK" # the domain users reach the share folders below it
PREFIX=fkkrb$$
cleanup() {
  "$LAB" down "$WORK/lab" "$PREFIX" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

started=$(date +%s)
if ! "$LAB" up "$WORK/lab" "$PREFIX" >"$WORK/up.log" 2>&1; then
  echo "FAIL: the domain lab did not come up:"
  cat "$WORK/up.log"
  exit 1
fi
echo "lab up in $(( $(date +%s) - started )) s"
mapfile -t CLIENT_ENV <"$WORK/lab/client.env"
DOCS='\\dc1.ferrlab.test\docs'
SEALED='\\dc1.ferrlab.test\sealed'
failures=0

# in_client COMMAND...: runs COMMAND in the client namespace with nothing of this machine's
# environment but the lab's client settings.
in_client() {
  ip netns exec "$PREFIX-cl" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 TZ=UTC \
    "${CLIENT_ENV[@]}" "$@"
}
# search DATA TARGET: ferrisk-cli's file names on standard output, its complaints in $WORK/err,
# its exit status in $rc. DATA is the check's own data folder (stored credentials).
search() {
  rc=0
  out=$(in_client timeout 90 "$CLI" --data-root "$WORK/$1" -q -o path -m '*' "$2" 2>"$WORK/err") ||
    rc=$?
}
ticket() { in_client kinit "$@" ann@FERRLAB.TEST <"$WORK/lab/ann.password" >/dev/null 2>&1; }
# expect NAME STATUS FOUND ERROR: the last search ended with STATUS, printed exactly FOUND
# and, when ERROR is not empty, said ERROR (a fixed text) on standard error.
expect() {
  if [ "$rc" = "$2" ] && [ "$out" = "$3" ] && { [ -z "$4" ] || grep -qF -- "$4" "$WORK/err"; }; then
    echo "ok: $1"
  else
    echo "FAIL: $1 (exit $rc, expected $2)"
    echo "  printed: $out"
    echo "  said: $(cat "$WORK/err")"
    failures=$((failures + 1))
  fi
}
# store DATA ARGUMENTS...: stores a credential in DATA's catalogue.
store() {
  local data=$1
  shift
  in_client "$CLI" credential add --data-root "$WORK/$data" "$@" >/dev/null 2>"$WORK/err" ||
    { echo "FAIL: credential add $*: $(cat "$WORK/err")"; failures=$((failures + 1)); }
}

HELLO='\\dc1.ferrlab.test\docs\kerberos-hello.txt'
SEALED_HELLO='\\dc1.ferrlab.test\sealed\sealed-hello.txt'

# Without a ticket and with nothing stored the server refuses the guest: the target fails and
# the reason names kinit.
in_client kdestroy >/dev/null 2>&1
search plain "$DOCS"
expect "no ticket: the domain share is refused, kinit is named" 2 "" \
  "there is no domain ticket; sign in to the domain with kinit first"
search plain "$SEALED"
expect "no ticket: the share that requires encryption refuses the guest" 2 "" \
  "there is no domain ticket; sign in to the domain with kinit first"

# With a ticket and nothing stored, the share is searched by Kerberos, the encrypted one too.
ticket
search plain "$DOCS"
expect "ticket: the domain share is searched with nothing stored" 0 "$HELLO" ""
search plain "$SEALED"
expect "ticket: the share that requires encryption is searched" 0 "$SEALED_HELLO" ""

# A stored credential marked for the domain ticket, for the ticket's user.
store marked '\\dc1.ferrlab.test' --domain-ticket --user 'FERRLAB\ann'
search marked "$DOCS"
expect "stored 'use my domain ticket' for ann: searched" 0 "$HELLO" ""

# ... for another user than the ticket's: refused before any sign-in, and said so.
store other '\\dc1.ferrlab.test' --domain-ticket --user bob
search other "$DOCS"
expect "stored 'use my domain ticket' for bob, ticket of ann: refused" 2 "" \
  "the domain ticket is for ann@FERRLAB.TEST, not for bob; sign in as bob with kinit"

# A user and password stored for the computer sign in without any ticket, also where the
# server requires encryption.
in_client kdestroy >/dev/null 2>&1
store password '\\dc1.ferrlab.test' --user 'FERRLAB\ann' --password-file "$WORK/lab/ann.password"
search password "$SEALED"
expect "no ticket, stored password: the share that requires encryption is searched" 0 \
  "$SEALED_HELLO" ""

# A row marked for the ticket with a password stored falls back to it when there is no ticket,
# and without a password it is refused with kinit named.
store fallback '\\dc1.ferrlab.test' --domain-ticket --user 'FERRLAB\ann' \
  --password-file "$WORK/lab/ann.password"
search fallback "$DOCS"
expect "stored 'use my domain ticket' with a password, no ticket: the password is used" 0 \
  "$HELLO" ""
search marked "$DOCS"
expect "stored 'use my domain ticket', no ticket: refused" 2 "" \
  "there is no domain ticket; sign in to the domain with kinit first"

# An expired ticket: never a guest, and the reason says it expired.
if ticket -l 3s && sleep 4; then
  search plain "$DOCS"
  expect "expired ticket, nothing stored: refused" 2 "" "get a new one with kinit"
  grep -q "the domain ticket of ann@FERRLAB.TEST expired at" "$WORK/err" ||
    { echo "FAIL: the expired ticket's reason names it: $(cat "$WORK/err")"; failures=$((failures + 1)); }
  search marked "$DOCS"
  expect "expired ticket, stored 'use my domain ticket': refused" 2 "" "get a new one with kinit"
else
  echo "FAIL: kinit -l 3s gave no short ticket"
  failures=$((failures + 1))
fi

echo "$failures failed ($(( $(date +%s) - started )) s with the lab)"
[ "$failures" = 0 ]
