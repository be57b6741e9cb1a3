#!/usr/bin/env bash
# Median start-up time (to the first window mapped) and peak memory of the
# game beside a bare Qt program with four empty windows linked with the same
# Qt modules, on a private Xvfb; a bare program with Qt Widgets alone shows the
# floor under both.
# usage: bench/startup.sh [ROUNDS]   (after a build in build/)
# STARTUP_DISPLAY picks the Xvfb display number (":131"); a random one otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-21}
display=${STARTUP_DISPLAY:-:$((90 + RANDOM % 100))}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp &
xvfb=$!
trap 'kill $xvfb' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
config=$(mktemp -d)
runtime=$(mktemp -d)
trap 'kill $xvfb; rm -rf "$config" "$runtime"' EXIT
# A closed local port: the lobby starts connecting and is refused at once.
DISPLAY=$display XDG_CONFIG_HOME=$config XDG_RUNTIME_DIR=$runtime QUORVANE_IRC_SERVER=127.0.0.1 QUORVANE_IRC_PORT=1 QUORVANE_IRC_TLS=0 \
  build/bench/startupbench "$rounds" build/bench/barewindows build/quorvane build/bench/barewidgets
