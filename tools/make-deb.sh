#!/usr/bin/env bash
# Builds the game's Debian package in build-package/ and prints its path:
#   tools/make-deb.sh && sudo apt-get install ./build-package/quorvane_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${GAME_PACKAGES[@]}" dpkg-dev file
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-package --target quorvane
(cd build-package && cpack -G DEB >&2)
ls "$PWD"/build-package/quorvane_*.deb
