#!/usr/bin/env bash
# Starts the desktop application, or explains the command-line tool when there is no display.
set -euo pipefail
build=${1:-build}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): the desktop application cannot open a window."
  echo "Use the command-line tool instead, for example:"
  echo "  $build/ferrisk-cli --help"
  echo "Or run the window on a virtual display: xvfb-run -a $build/ferrisk"
  exit 0
fi
exec "$build/ferrisk" "$@"
