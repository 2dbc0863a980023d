#!/usr/bin/env bash
# Starts the built window program once, offscreen, with a fresh home folder, and checks that it
# took its own folder (which holds Samples/ in the build tree) as the program folder: start-up
# stores a non-empty sample list under "Snapshot" only when it finds the samples. Also checks
# that --help and --version answer without any display.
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
