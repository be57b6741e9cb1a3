# Debian packages the game needs, and a function that installs the missing ones.
# Sourced by play.sh and test.sh.

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgl-dev libxcb1-dev
  qt6-base-dev qt6-webengine-dev qt6-httpserver-dev qt6-websockets-dev
  fonts-dejavu-core)
TEST_PACKAGES=(ngircd inspircd xvfb xauth x11-utils xdotool)

# Where Tahoma is missing, its condensed stand-in keeps the windows' labels
# clear of the fields beside them.
BUILD_PACKAGES+=(fonts-dejavu-extra)

install_missing_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build build
}

# The IRC reading benchmark (bench/) is built on Google Benchmark.
BUILD_PACKAGES+=(libbenchmark-dev)
