#!/usr/bin/env bash
# Starts the built window program once, offscreen, with a fresh home folder, and checks that it
# took its own folder (which holds Samples/ in the build tree) as the program folder: start-up
# stores a non-empty sample list under "Snapshot" only when it finds the samples. Also checks
# that --help and --version answer without any display, and that a start without one ends with
# a line that says what to do.
# Usage: start_once.sh PATH/TO/weftline
set -euo pipefail
program="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help >"$tmp/help.txt"
grep -q '^Usage: weftline' "$tmp/help.txt"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version >"$tmp/version.txt"
grep -qx 'weftline [0-9.]*' <(head -n 1 "$tmp/version.txt")
grep -q 'FILE|FOLDER' "$tmp/help.txt"

# Where no platform can show the window (no display at all, or a platform Qt does not have), it
# says in one line what to install or set and ends with status 1, instead of Qt's abort.
refused() {  # refused WORDS ENV...: starts the program with ENV and checks its one line
  local words="$1" status=0
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" \
    XDG_RUNTIME_DIR="$tmp/run" "$@" timeout 60 "$program" 2>"$tmp/refused.txt" || status=$?
  [ "$status" -eq 1 ] || { echo "with $* it ended with status $status" >&2; cat "$tmp/refused.txt" >&2; exit 1; }
  [ "$(wc -l <"$tmp/refused.txt")" -eq 1 ] && grep -q "^weftline: .*$words" "$tmp/refused.txt" ||
    { echo "with $* it said:" >&2; cat "$tmp/refused.txt" >&2; exit 1; }
}
refused 'no display to show the window on.*QT_QPA_PLATFORM=offscreen'
refused 'no platform plugin "nosuch"' QT_QPA_PLATFORM=nosuch
[ ! -e "$tmp/config" ] || { echo "a refused start wrote settings" >&2; exit 1; }

# An option it does not know ends it with status 2 and a hint, before any window shows.
status=0
HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=offscreen \
  timeout 60 "$program" --no-such-option 2>"$tmp/unknown.txt" || status=$?
[ "$status" -eq 2 ] || { echo "an unknown option gave status $status" >&2; exit 1; }
grep -q "unknown option '--no-such-option'" "$tmp/unknown.txt"
rm -rf "$tmp/config"

# Started, it runs until start-up has stored the sample list, and then ends by SIGTERM as a
# desktop ends it. tail follows the settings file through its replacements as the kernel reports
# them, and ends with the program or after a minute.
mkdir -m 700 "$tmp/config"
HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=offscreen \
  "$program" &
pid=$!
exec 3< <(exec timeout 60 tail -n +1 -F --pid="$pid" "$tmp/config/Tarnwick.ini" 2>/dev/null)
follower=$!
if ! grep -q -m 1 '^Snapshot=' <&3; then
  kill -KILL "$pid" 2>/dev/null || true
  echo "the program did not get through its start-up" >&2
  exit 1
fi
kill "$follower" 2>/dev/null || true
exec 3<&-
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq $((128 + 15)) ] || { echo "SIGTERM ended the program with status $status" >&2; exit 1; }
grep -q '^Snapshot=.' "$tmp/config/Tarnwick.ini" ||
  { echo "the program did not find the samples beside it: $(dirname "$program")/Samples" >&2; exit 1; }
