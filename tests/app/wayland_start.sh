#!/usr/bin/env bash
# Run by under_weston.sh on a Wayland session without X: starts the built window program as a
# desktop starts it there, with no platform chosen, naming a file that does not exist. Once the
# window is on the screen a box names that file, and the box is the window's child on Wayland
# (xdg_toplevel.set_parent names the window's own), so that the compositor places it over the
# window. Wayland's protocol log (WAYLAND_DEBUG) shows both. SIGTERM then ends the program as a
# desktop ends it.
# Usage: wayland_start.sh PATH/TO/weftline
set -euo pipefail
program="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/config"

env -u QT_QPA_PLATFORM HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" WAYLAND_DEBUG=client \
  "$program" "$tmp/not-there.txt" 2>"$tmp/protocol.txt" &
pid=$!
# tail follows the log as it grows, and ends with the program or after a minute.
exec 3< <(exec timeout 60 tail -n +1 -F --pid="$pid" "$tmp/protocol.txt" 2>/dev/null)
follower=$!
box=$(grep -m 1 -E 'xdg_toplevel@[0-9]+\.set_parent\(xdg_toplevel@[0-9]+\)' <&3 || true)
kill "$follower" 2>/dev/null || true
exec 3<&-
if [ -z "$box" ]; then
  kill -KILL "$pid" 2>/dev/null || true
  echo "no box was opened as a child of another window; the program's last words:" >&2
  grep -v '^\[' "$tmp/protocol.txt" | tail -n 20 >&2
  exit 1
fi
# The window is the first top-level window the program made.
window=$(grep -m 1 -o -E 'get_toplevel\(new id xdg_toplevel@[0-9]+\)' "$tmp/protocol.txt" |
  grep -o -E 'xdg_toplevel@[0-9]+')
parent=$(grep -o -E 'set_parent\(xdg_toplevel@[0-9]+\)' <<<"$box" | grep -o -E 'xdg_toplevel@[0-9]+')
[ "$parent" = "$window" ] || { echo "the box's parent is $parent, not the window $window" >&2; exit 1; }

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq $((128 + 15)) ] || { echo "SIGTERM ended the program with status $status" >&2; exit 1; }
