#!/usr/bin/env bash
# Median time from the start of a race to the first article of the sample
# encyclopedia over HTTPS from a far server, with a connection kept warm and
# cold, beside the floor of two round trips and the loopback time. Offscreen
# unless a platform is given.
# usage: bench/browser.sh [ROUNDS] [ROUND_TRIP_MS] [SETUP_ROUND_TRIPS]
#   (after a build in build/; needs openssl)
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Chromium refuses to run its sandbox as root; only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec build/bench/browserbench "$@"
