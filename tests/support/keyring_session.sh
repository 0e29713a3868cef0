# Runs a command on a private session bus with a GNOME keyring daemon of its own, so that tests
# of the desktop keyring never touch the keyring of the user who runs them.
#
# Usage: keyring_session.sh STATE -- COMMAND...
#   STATE unlocked:   a login keyring made and unlocked with a password from here
#   STATE locked:     the same (the command locks it when it wants to)
#   STATE gone:       the same (the command ends the daemon, FERRISK_TEST_KEYRING_DAEMON, when it
#                     wants the keyring to go away)
#   STATE no-keyring: a daemon with no keyring at all (nothing to keep passwords in)
# The command runs with HOME, XDG_RUNTIME_DIR and XDG_DATA_HOME in a temporary folder, with
# FERRISK_TEST_KEYRING=STATE and FERRISK_TEST_KEYRING_BUS set to the private bus, which has no
# service activation (nothing starts on the bus that this script did not start). The daemon is
# ended by its process ID, and the bus with dbus-run-session. Exits with the command's status.
set -euo pipefail

if [[ "${1:-}" == --inside ]]; then
    state=$2
    shift 3
    daemon_args=(--foreground --components=secrets)
    [[ $state != no-keyring ]] && daemon_args+=(--unlock)
    printf 'keyring-test-password' | gnome-keyring-daemon "${daemon_args[@]}" \
        >"$HOME/daemon.log" 2>&1 &
    daemon=$!
    trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q 'boolean true'; then
            break
        fi
        sleep 0.1
    done
    rc=0
    FERRISK_TEST_KEYRING=$state FERRISK_TEST_KEYRING_BUS=$DBUS_SESSION_BUS_ADDRESS \
        FERRISK_TEST_KEYRING_DAEMON=$daemon "$@" || rc=$?
    exit $rc
fi

state=${1:?usage: $0 unlocked|locked|gone|no-keyring -- COMMAND...}
[[ "${2:-}" == -- ]] || { echo "usage: $0 unlocked|locked|gone|no-keyring -- COMMAND..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home" "$work/run"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/home/.local/share" \
    dbus-run-session --config-file="$work/bus.conf" -- bash "$0" --inside "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
