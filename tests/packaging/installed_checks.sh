#!/usr/bin/env bash
# Checks an installed Ferrisk as its users meet it: the files of both parts in their places, the
# programs' version, a search of a local folder and of an SMB share (which only works when the
# installed ferrisk-cli finds its private ferrisk-smb helper), the manual pages through man,
# the desktop entry as an application menu looks it up, the AppStream metainfo, the icons, the
# bash completion, the scheduler's systemd user unit, and the desktop application starting.
#
#   installed_checks.sh PREFIX VERSION GUI
# PREFIX: /usr for the installed packages, or the --prefix of a `cmake --install`; VERSION: the
# version the programs must report; GUI: ON when the desktop part is installed too.
set -euo pipefail

PREFIX=${1:?usage: $0 PREFIX VERSION GUI}
VERSION=${2:?usage: $0 PREFIX VERSION GUI}
GUI=${3:?usage: $0 PREFIX VERSION GUI}
SERVERS=$(cd "$(dirname "$0")/../servers" && pwd)
WORK=$(mktemp -d)
SAMBA_BASE=
cleanup() {
    [[ -n $SAMBA_BASE ]] && "$SERVERS/samba-loopback.sh" stop "$SAMBA_BASE" >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" TZ=UTC LC_ALL=C.UTF-8
unset FERRISK_SMB_HELPER
CLI="$PREFIX/bin/ferrisk-cli"
failures=0

passed=0

# check NAME COMMAND...: runs COMMAND and reports its outcome by name.
check() {
    local name=$1
    shift
    if "$@" >"$WORK/out" 2>&1; then
        echo "ok: $name"
        passed=$((passed + 1))
    else
        echo "FAIL: $name"
        sed 's/^/    /' "$WORK/out"
        failures=$((failures + 1))
    fi
}
skip() { echo "skipped: $1"; }

# same EXPECTED COMMAND...: COMMAND prints exactly EXPECTED.
same() {
    local expected=$1 actual
    shift
    actual=$("$@") || { echo "exit status $?: $*"; return 1; }
    [[ "$actual" == "$expected" ]] && return 0
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
    return 1
}

# ---- Files --------------------------------------------------------------------------------
files_in_place() {
    local missing=0 f
    local -a wanted=(
        "x bin/ferrisk-cli" "x lib/ferrisk/ferrisk-smb" "x lib/ferrisk/ferrisk-docs" "f lib/ferrisk/ferrisk-pdf.so"
        "f share/man/man1/ferrisk-cli.1.gz" "f share/bash-completion/completions/ferrisk-cli"
        "f lib/systemd/user/ferrisk-scheduler.service"
        "f share/doc/ferrisk-cli/copyright" "f share/doc/ferrisk-cli/changelog.gz"
        "f share/doc/ferrisk-cli/CLI.md" "f share/doc/ferrisk-cli/SCHEDULER.md")
    [[ $GUI == ON ]] && wanted+=(
        "x bin/ferrisk" "f share/applications/ferrisk.desktop"
        "f share/metainfo/org.ferrisk.Ferrisk.metainfo.xml"
        "f share/icons/hicolor/scalable/apps/ferrisk.svg" "f share/man/man1/ferrisk.1.gz"
        "f share/doc/ferrisk/copyright" "f share/doc/ferrisk/changelog.gz"
        "f share/doc/ferrisk/USER-GUIDE.md")
    for f in "${wanted[@]}"; do
        if [[ ${f%% *} == x && ! -x "$PREFIX/${f#* }" ]] || [[ ! -f "$PREFIX/${f#* }" ]]; then
            echo "missing: $PREFIX/${f#* }"
            missing=1
        fi
    done
    return $missing
}
check "every file in its place" files_in_place

# The helper is a private part of Ferrisk, no command; and no test program is installed. In a
# prefix of its own, bin/ holds nothing else; in /usr, the packages put nothing else there.
only_the_programs_are_commands() {
    local -a expected=(ferrisk-cli)
    [[ $GUI == ON ]] && expected=(ferrisk ferrisk-cli)
    if [[ $PREFIX != /usr ]]; then
        same "${expected[*]}" bash -c 'ls "$1/bin" | sort | tr "\n" " " | sed "s/ $//"' _ "$PREFIX"
    else
        [[ ! -e /usr/bin/ferrisk-smb ]] || { echo "/usr/bin/ferrisk-smb"; return 1; }
        same "${expected[*]}" bash -c 'dpkg-query -L "$@" | sed -n "s|^/usr/bin/||p" | sort |
            tr "\n" " " | sed "s/ $//"' _ "${expected[@]}"
    fi
}
check "bin holds the programs only, not ferrisk-smb nor tests" only_the_programs_are_commands

check "ferrisk-cli --version reports $VERSION" same "ferrisk-cli $VERSION" "$CLI" --version

# ---- Searches -----------------------------------------------------------------------------
mkdir -p "$WORK/tree/sub"
printf 'a needle here\n' >"$WORK/tree/sub/hit.txt"
printf 'nothing\n' >"$WORK/tree/miss.txt"
printf 'a needle, but not a text file\n' >"$WORK/tree/hit.dat"
check "the installed ferrisk-cli searches a local folder" \
    same "$WORK/tree/sub/hit.txt" "$CLI" -q -m '*.txt' -t NEEDLE "$WORK/tree"

if [[ $(id -u) -ne 0 ]] || [[ ! -x /usr/sbin/smbd ]]; then
    skip "SMB search through the installed helper (needs root and the samba package)"
else
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    SAMBA_BASE="$WORK/samba"
    mkdir -p "$SAMBA_BASE" && chmod 755 "$WORK" "$SAMBA_BASE"
    if "$SERVERS/samba-loopback.sh" start "$SAMBA_BASE" "$port" >"$WORK/samba.log" 2>&1; then
        printf 'a needle on the share\n' >"$SAMBA_BASE/shares/public/shared.txt"
        chmod a+r "$SAMBA_BASE/shares/public/shared.txt"
        check "the installed ferrisk-cli searches an SMB share through its private helper" \
            same '\\127.0.0.1\public\shared.txt' \
            "$CLI" -q --smb-port "$port" -m '*.txt' -t needle '\\127.0.0.1\public'
    else
        echo "FAIL: smbd did not start on loopback"
        cat "$WORK/samba.log"
        failures=$((failures + 1))
    fi
fi

# ---- Manual pages -------------------------------------------------------------------------
man_env=()
[[ $PREFIX != /usr ]] && man_env=(MANPATH="$PREFIX/share/man")
man_page_works() {
    local name=$1 page rendered
    page=$(env "${man_env[@]}" man -w "$name") || return 1
    [[ $page == "$PREFIX/share/man/man1/$name.1.gz" ]] || { echo "man -w: $page"; return 1; }
    # groff's warnings (bad requests, unknown escapes) would show as stray text or missing lines.
    rendered=$(env "${man_env[@]}" MANWIDTH=100 man --warnings "$name" 2>"$WORK/man-warnings")
    [[ ! -s "$WORK/man-warnings" ]] || { cat "$WORK/man-warnings"; return 1; }
    grep -q "^NAME" <<<"$rendered" && grep -q "Ferrisk $VERSION" <<<"$rendered" || {
        echo "no NAME section or no version in the footer"
        return 1
    }
    # The whatis database (man -k, apropos) reads the NAME line.
    lexgrog "$page" | grep -q "\"$name - " || { lexgrog "$page"; return 1; }
}
check "man ferrisk-cli" man_page_works ferrisk-cli
[[ $GUI == ON ]] && check "man ferrisk" man_page_works ferrisk

every_option_in_the_manual() {
    local rendered option missing=0
    rendered=$(env "${man_env[@]}" MANWIDTH=200 man ferrisk-cli 2>/dev/null)
    for option in $("$CLI" --help | grep -oE '^ +(-[a-z0-9], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+'); do
        grep -qE -- "(^|[ ,])$option( |,|\$)" <<<"$rendered" || { echo "not in the page: $option"; missing=1; }
    done
    return $missing
}
check "every option of ferrisk-cli --help is in its manual page" every_option_in_the_manual

# ---- Desktop entry, metainfo, icons -------------------------------------------------------
if [[ $GUI == ON ]]; then
    data_dirs=${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
    [[ $PREFIX != /usr ]] && data_dirs="$PREFIX/share"
    # What an application menu does: find ferrisk.desktop in the XDG data folders, run its
    # Exec program from PATH, and find its Icon in the hicolor theme.
    menu_finds_ferrisk() {
        local dir entry="" exec_program icon
        for dir in ${data_dirs//:/ }; do
            [[ -f "$dir/applications/ferrisk.desktop" ]] && { entry="$dir/applications/ferrisk.desktop"; break; }
        done
        [[ -n $entry ]] || { echo "no applications/ferrisk.desktop in $data_dirs"; return 1; }
        desktop-file-validate "$entry" || return 1
        exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
        [[ $(PATH="$PREFIX/bin:$PATH" command -v "$exec_program") == "$PREFIX/bin/ferrisk" ]] ||
            { echo "Exec=$exec_program is not $PREFIX/bin/ferrisk"; return 1; }
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [[ -f "$dir/icons/hicolor/scalable/apps/$icon.svg" && -f "$dir/icons/hicolor/48x48/apps/$icon.png" ]] ||
            { echo "no icon $icon in $dir/icons/hicolor"; return 1; }
    }
    if command -v desktop-file-validate >/dev/null; then
        check "the application menu finds Ferrisk (desktop-file-validate, Exec, Icon)" menu_finds_ferrisk
    else
        skip "desktop entry (needs desktop-file-validate, package desktop-file-utils)"
    fi

    metainfo="$PREFIX/share/metainfo/org.ferrisk.Ferrisk.metainfo.xml"
    metainfo_valid() {
        appstreamcli validate --no-net "$metainfo" || return 1
        grep -q "<release version=\"$VERSION\"" "$metainfo" || { echo "no release $VERSION"; return 1; }
        grep -q '<launchable type="desktop-id">ferrisk.desktop</launchable>' "$metainfo"
    }
    if command -v appstreamcli >/dev/null; then
        check "AppStream metainfo is valid and names release $VERSION" metainfo_valid
    else
        skip "AppStream metainfo (needs appstreamcli, package appstream)"
    fi

    icons_have_their_sizes() {
        local size bad=0 info
        for size in 16 22 24 32 48 64 128 256; do
            info=$(file -b "$PREFIX/share/icons/hicolor/${size}x${size}/apps/ferrisk.png")
            [[ $info == "PNG image data, $size x $size,"* ]] || { echo "${size}x$size: $info"; bad=1; }
        done
        return $bad
    }
    check "the PNG icons have the size of their folder" icons_have_their_sizes

    # The desktop application starts (its libraries and platform plugin load) and stays up
    # until it is ended: timeout ends it after 3 seconds and exits with 124.
    gui_starts() {
        local rc=0
        QT_QPA_PLATFORM=offscreen timeout 3 "$PREFIX/bin/ferrisk" >"$WORK/gui.log" 2>&1 || rc=$?
        [[ $rc -eq 124 ]] || { echo "ferrisk ended with $rc"; cat "$WORK/gui.log"; return 1; }
    }
    check "the installed desktop application starts" gui_starts
fi

# ---- Completion and the scheduler unit ----------------------------------------------------
completion_offers_options() {
    same "--mask" bash -c 'source "$1/share/bash-completion/completions/ferrisk-cli"
        COMP_WORDS=("$1/bin/ferrisk-cli" --ma); COMP_CWORD=1; _ferrisk_cli
        printf "%s\n" "${COMPREPLY[@]}"' _ "$PREFIX"
}
check "bash completion of the installed ferrisk-cli" completion_offers_options

unit="$PREFIX/lib/systemd/user/ferrisk-scheduler.service"
unit_runs_the_installed_scheduler() {
    same "$PREFIX/bin/ferrisk-cli scheduler --log" sed -n 's/^ExecStart=//p' "$unit" || return 1
    if command -v systemd-analyze >/dev/null; then
        env "${man_env[@]}" systemd-analyze verify "$unit"
    fi
}
check "the scheduler's user unit starts the installed ferrisk-cli" unit_runs_the_installed_scheduler

echo "installed: $passed passed, $failures failed"
[[ $failures -eq 0 ]]
