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

HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=offscreen \
  WEFTLINE_SCREENSHOT="$tmp/window.png" timeout 60 "$program"
grep -q '^Snapshot=.' "$tmp/config/Tarnwick.ini" ||
  { echo "the program did not find the samples beside it: $(dirname "$program")/Samples" >&2; exit 1; }
