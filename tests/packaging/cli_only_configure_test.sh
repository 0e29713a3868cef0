#!/usr/bin/env bash
# A build without the desktop application and without tests needs neither Qt nor GoogleTest:
# configuring one must not look for them (their find_package calls print nothing under
# --debug-find-pkg, and the cache holds no Qt6_DIR or GTest_DIR), and it still makes
# ferrisk-cli, the SMB helper and their installation.
set -euo pipefail
SOURCE=${FERRISK_SOURCE_DIR:?FERRISK_SOURCE_DIR not set}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

if ! cmake -S "$SOURCE" -B "$WORK/build" -G Ninja -DFERRISK_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
    --debug-find-pkg=Qt6,GTest >"$WORK/configure.log" 2>&1; then
    cat "$WORK/configure.log"
    echo "FAIL: configure without the GUI and the tests"
    exit 1
fi
echo "ok: configure without the GUI and the tests"

# --debug-find-pkg prints the places it searched for each find_package of those packages.
if grep -E "find_package|Qt6Config|GTestConfig|FindGTest" "$WORK/configure.log"; then
    fail "Qt or GoogleTest was searched for"
else
    echo "ok: neither Qt nor GoogleTest was searched for"
fi
if grep -E "^(Qt6[A-Za-z]*_DIR|GTest_DIR|GTEST_[A-Z_]*)[:=]" "$WORK/build/CMakeCache.txt"; then
    fail "the cache holds Qt or GoogleTest entries"
else
    echo "ok: the cache holds no Qt or GoogleTest entry"
fi

targets=$(ninja -C "$WORK/build" -t targets all)
for wanted in ferrisk-cli ferrisk-smb manpage_ferrisk-cli; do
    grep -q "^$wanted:" <<<"$targets" || fail "no target $wanted"
done
for unwanted in ferrisk ferrisk_ui ui_tests engine_tests icons manpage_ferrisk; do
    ! grep -q "^$unwanted:" <<<"$targets" || fail "a target $unwanted without the GUI or tests"
done
echo "checked: the targets of the command-line build"

# Its packages: ferrisk-cli alone.
grep -q 'set(CPACK_COMPONENTS_ALL "cli")' "$WORK/build/CPackConfig.cmake" ||
    fail "cpack would package more than ferrisk-cli"

if [[ $failures -gt 0 ]]; then
    echo "$failures failed"
    exit 1
fi
