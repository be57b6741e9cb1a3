#!/usr/bin/env bash
# Installs what the game needs, builds the game alone, and starts it.
#   ./play.sh         plays on the public IRC network and the real encyclopedia
#   ./play.sh local   plays offline: a local IRC server, the sample encyclopedia
#                     and two copies of the game on this machine
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
mode=${1:-}
case "$mode" in
  "")
    install_missing_packages "${GAME_PACKAGES[@]}"
    build_game quorvane
    ;;
  local)
    install_missing_packages "${GAME_PACKAGES[@]}" "${LOCAL_PLAY_PACKAGES[@]}"
    build_game quorvane sample-encyclopedia
    ;;
  *) echo "usage: ./play.sh [local]" >&2; exit 2 ;;
esac
# Chromium refuses to run its sandbox as root; only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ "$mode" = local ]; then
  exec tools/play-local.sh
fi
exec "$GAME_BUILD_DIR/quorvane"
