#!/usr/bin/env bash
# Builds the Debian packages from the build folder (reusing what is built there), checks them
# with lintian, installs them as a user would (apt-get install ./...deb), checks the installed
# Ferrisk (tests/packaging/installed_checks.sh) and removes the packages again. Needs root.
#   scripts/check-packages.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [[ $(id -u) -ne 0 ]]; then
    echo "scripts/check-packages.sh installs packages: run it as root" >&2
    exit 1
fi

make package BUILD_DIR="$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
debs=("$build"/packages/ferrisk-cli_"$version"_*.deb)
gui=OFF
if grep -qiE '^FERRISK_BUILD_GUI:BOOL=(ON|TRUE|YES|1)$' "$build/CMakeCache.txt"; then
    gui=ON
    debs+=("$build"/packages/ferrisk_"$version"_*.deb)
fi
for i in "${!debs[@]}"; do
    deb=${debs[i]}
    [[ -f $deb ]] || { echo "no package $deb" >&2; exit 1; }
    debs[i]=$(realpath "$deb")
    echo "== $(basename "$deb")"
    dpkg-deb --field "$deb" Package Version Depends
done

# lintian: errors fail, warnings and notes are shown (not its note that CI runs as root).
echo "== lintian"
status=0
lintian --fail-on error "${debs[@]}" >"$build/packages/lintian.log" 2>&1 || status=$?
grep -v "root privileges" "$build/packages/lintian.log" || echo "lintian: nothing to report"
[[ $status -eq 0 ]] || { echo "lintian found errors" >&2; exit 1; }

remove() {
    echo "== removing the packages"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q ferrisk ferrisk-cli >/dev/null 2>&1 || true
}
trap remove EXIT
echo "== apt-get install ${debs[*]}"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${debs[@]}" >"$build/packages/apt.log" 2>&1 || { cat "$build/packages/apt.log" >&2; exit 1; }

echo "== the installed packages"
bash tests/packaging/installed_checks.sh /usr "$version" "$gui"

trap - EXIT
remove
for left in /usr/bin/ferrisk /usr/bin/ferrisk-cli /usr/lib/ferrisk /usr/share/applications/ferrisk.desktop; do
    if [[ -e $left ]]; then
        echo "FAIL: $left is still there after the packages were removed" >&2
        exit 1
    fi
done
echo "ok: the packages were removed without a trace in /usr/bin, /usr/lib/ferrisk, /usr/share/applications"
