#!/usr/bin/env bash
# Runs a command on a Wayland session without X of its own: a headless Weston (drawn in memory)
# in a runtime folder made for it (mode 0700), DISPLAY unset and WAYLAND_DISPLAY naming that
# Weston. Ends with the command's status; skips (status 77) when Weston, its headless backend or
# Qt's Wayland platform plugin is missing.
# Usage: under_weston.sh PATH/TO/qtpaths COMMAND [ARG]...   (qtpaths names Qt's plugin folder)
set -euo pipefail
plugins="$("$1" --plugin-dir)/platforms"
shift
command -v weston >/dev/null || { echo "skipped: weston is not installed (scripts/deps test)"; exit 77; }
backend=$(find /usr/lib /usr/lib64 /usr/local/lib -path '*/libweston-*/headless-backend.so' \
  -print -quit 2>/dev/null || true)
[ -n "$backend" ] || { echo "skipped: Weston's headless backend is not installed"; exit 77; }
compgen -G "$plugins/libqwayland*" >/dev/null ||
  { echo "skipped: Qt's Wayland platform is not in $plugins (install qt6-wayland)"; exit 77; }

tmp="$(mktemp -d)"
end() {
  # Weston, and the shell that waits for it.
  [ ! -s "$tmp/weston.pid" ] || kill -TERM "$(cat "$tmp/weston.pid")" 2>/dev/null || true
  wait || true
  rm -rf "$tmp"
}
trap end EXIT
mkdir -m 700 "$tmp/run"
# Weston starts the program its configuration names once it listens on its socket: that program
# says so down a pipe, and so does the shell that started Weston when Weston ends first.
mkfifo "$tmp/events"
exec 3<>"$tmp/events"
printf '#!/bin/sh\necho listening >%q\n' "$tmp/events" >"$tmp/listening"
chmod +x "$tmp/listening"
cat >"$tmp/weston.ini" <<INI
[core]
idle-time=0
[autolaunch]
path=$tmp/listening
INI
(
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$tmp/run" \
    weston --backend=headless-backend.so --use-pixman --config="$tmp/weston.ini" \
    --socket=wayland-weftline --log="$tmp/weston.log" &
  echo $! >"$tmp/weston.pid"
  wait $! || status=$?
  echo "ended $status" >&3
) &
event=""
read -r -t 60 -u 3 event || true
if [ "$event" != listening ]; then
  echo "Weston did not start (${event:-no word in a minute}); its log:" >&2
  cat "$tmp/weston.log" >&2
  exit 1
fi
status=0
env -u DISPLAY XDG_RUNTIME_DIR="$tmp/run" WAYLAND_DISPLAY=wayland-weftline "$@" || status=$?
exit "$status"
