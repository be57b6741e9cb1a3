#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, the fuzz targets for
# a few seconds each among them. With QUORVANE_SANITIZE=1 it builds the game
# and its tests under AddressSanitizer and UndefinedBehaviorSanitizer instead,
# and runs every test that does not start the web engine. Tests run side by
# side, as many at once as the machine has cores.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_missing_packages "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
unpack_ircd_hybrid
export QT_QPA_PLATFORM=offscreen
# Chromium refuses to run its sandbox as root; only then is it switched off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
jobs=$(nproc)
if [ "${QUORVANE_SANITIZE:-0}" = 1 ]; then
  configure_and_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_SANITIZE=ON
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --label-exclude webengine "$@"
  exit
fi
configure_and_build
configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANE_FUZZ=ON
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" "$@"
