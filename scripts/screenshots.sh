#!/usr/bin/env bash
# Photographs the main window on a virtual display into docs/screenshots/:
#   main-window-idle.png       just started, nothing searched yet
#   main-window-searching.png  during a content search (a worker reads a large file)
#   main-window-results.png    after a search, with the results grid filled
#   main-window-results-scale2.png  the same on a screen at twice the scale (QT_SCALE_FACTOR=2)
#   main-window-results-dark.png    the same on a desktop that asks for dark colours
#   dialog-*.png               the configuration, filter, credential, FTP server and task dialogs
#                              (dialog-*-dark.png: two of them with dark colours)
# Each picture comes from its own start of build/ferrisk under Xvfb with a data folder made for
# it (a stored configuration that searches a small fixture tree, a window placement that fills
# the screen), so nothing of the user's own data folder is read or changed.
#
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/screenshots}
width=1280
height=800

needed=()
command -v xvfb-run >/dev/null || needed+=(xvfb)
command -v xauth >/dev/null || needed+=(xauth)
command -v import >/dev/null || needed+=(imagemagick)
if ((${#needed[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${needed[@]}" >/dev/null
  else
    echo "Missing packages; install them with:" >&2
    echo "  sudo apt-get install ${needed[*]}" >&2
    exit 1
  fi
fi
for program in ferrisk ferrisk-cli dialog_screenshots; do
  [[ -x $build/$program ]] || { echo "$build/$program is not built (run: make build)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/ferrisk-screenshots.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# A small tree of office files to search.
tree=$work/Office
mkdir -p "$tree/Reports/2025" "$tree/Reports/2026" "$tree/Invoices" "$tree/Music" "$tree/Scans"
printf 'Quarterly report: invoice totals for Q1\n' > "$tree/Reports/2025/Q1 report.txt"
printf 'Quarterly report: invoice totals for Q2\n' > "$tree/Reports/2025/Q2 report.txt"
printf 'Annual report draft, see invoice list\n' > "$tree/Reports/2026/annual report.md"
printf 'Budget\n' > "$tree/Reports/2026/budget.csv"
for n in 1041 1042 1043 1044; do
  printf 'INVOICE %s\nAmount due: %s.00\n' "$n" "$((n / 3))" > "$tree/Invoices/invoice-$n.txt"
done
head -c 180000 /dev/zero > "$tree/Scans/contract.pdf"
head -c 2400000 /dev/zero > "$tree/Scans/floor plan.png"
head -c 4200000 /dev/zero > "$tree/Music/meeting recording.mp3"
printf 'Call the printer service about the invoice\n' > "$tree/notes.txt"
touch -d '2026-11-20 09:15' "$tree"/Reports/*/* "$tree"/Invoices/* "$tree"/Scans/* "$tree"/Music/*
touch -d '2026-12-01 16:40' "$tree/notes.txt"

# One start of the application with a data folder of its own; saves the screen as $1 after
# $2 seconds. The remaining arguments go to ferrisk. SCALE=2 doubles the screen and Qt's scale
# factor (the window fills the same logical 1280x800); THEME is given as GTK_THEME.
shoot() {
  local picture=$1 wait=$2
  shift 2
  local scale=${SCALE:-1}
  local home=$work/home-${picture%.png}
  mkdir -p "$home/config/Ferrisk"
  cat > "$home/config/Ferrisk/Settings.ini" <<EOF
[MainForm_Positions]
MainForm${width}x${height}Left=0
MainForm${width}x${height}Top=0
MainForm${width}x${height}Width=$width
MainForm${width}x${height}Height=$height
MainForm${width}x${height}State=0
EOF
  XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config HOME=$home \
    "$build/ferrisk-cli" config save Office --search-in only --resource "$tree" >/dev/null
  WAIT=$wait PICTURE=$out/$picture XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config HOME=$home \
    QT_SCALE_FACTOR=$scale GTK_THEME=${THEME:-} \
    xvfb-run -a -s "-screen 0 $((width * scale))x$((height * scale))x24" bash -c '
      "$0" "$@" & app=$!
      sleep "$WAIT"
      import -window root "$PICTURE"
      kill "$app"; wait "$app" 2>/dev/null || true' \
    "$build/ferrisk" "$@" 2>/dev/null
  echo "wrote $out/$picture"
}

shoot main-window-idle.png 3 /C Office
shoot main-window-results.png 4 /C Office /W '*.*' /START
SCALE=2 shoot main-window-results-scale2.png 5 /C Office /W '*.*' /START
THEME=Adwaita:dark shoot main-window-results-dark.png 4 /C Office /W '*.*' /START

# The search during a run reads a large sparse file, which takes long enough to be seen.
truncate -s 60G "$tree/Scans/zz disk image.img"
shoot main-window-searching.png 3 /C Office /W '*.*' /S invoice /START

# The dialogs, over a data folder with a configuration of every kind of resource, an active
# filter, a credential, an FTP server and a daily task. Nothing is searched: the addresses are
# only stored. dialog_screenshots opens the catalogues read-only and closes every dialog with
# Cancel.
home=$work/home-dialogs
cli() { XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config HOME=$home "$build/ferrisk-cli" "$@" >/dev/null; }
(umask 077 && printf 'not-a-real-password\n' > "$work/password")
cli filter add "Recent documents" --date-after 01.01.2026 --size-below 10MB
cli credential add '\\FILESERVER\public' --user office --password-file "$work/password"
cli ftp-server add ftp.example.lan --anonymous
cli config save Office --search-in only --resource "$tree" --resource '\\FILESERVER\public' \
  --resource 192.168.0.1-254 --ftp --ftp-server ftp.example.lan --filter "Recent documents" \
  --threads 8 --similarity 80
cli task add "Weekly reports" --config Office --mask '*.docx;*.xlsx' --text invoice \
  --schedule daily --at 09:30 --weekdays mon,tue,fri
XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config HOME=$home \
  xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$build/dialog_screenshots" "$out" 2>/dev/null
# Two of them again with dark colours.
mkdir -p "$work/dark"
XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config HOME=$home GTK_THEME=Adwaita:dark \
  xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$build/dialog_screenshots" "$work/dark" &>/dev/null
for picture in dialog-config-general dialog-network-passwords; do
  cp "$work/dark/$picture.png" "$out/$picture-dark.png"
  echo "wrote $out/$picture-dark.png"
done
