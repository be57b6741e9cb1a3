#!/usr/bin/env bash
# Median time from the start of a race to the first article of the sample
# encyclopedia, with the web engine warmed up when the game window opens and
# cold. Offscreen unless a platform is given.
# usage: bench/browser.sh [ROUNDS]   (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Chromium refuses to run its sandbox as root; only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec build/bench/browserbench "${1:-11}"
