#!/usr/bin/env bash
# `cmake --install` of the build folder into a prefix of its own, then every check of an
# installation (installed_checks.sh) on it: the layout a package gets, without being root.
set -euo pipefail
BUILD=${1:?usage: $0 BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if ! cmake --install "$BUILD" --prefix "$WORK/usr" >"$WORK/install.log" 2>&1 ||
    grep -q "CMake Warning" "$WORK/install.log"; then
    cat "$WORK/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
gui=OFF
grep -qiE '^FERRISK_BUILD_GUI:BOOL=(ON|TRUE|YES|1)$' "$BUILD/CMakeCache.txt" && gui=ON
chmod 755 "$WORK"
"$here/installed_checks.sh" "$WORK/usr" "$version" "$gui"
