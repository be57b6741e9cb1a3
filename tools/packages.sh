# Debian packages the game needs, and a function that installs the missing ones.
# Sourced by play.sh and test.sh.

# Where Tahoma is missing, its condensed stand-in (fonts-dejavu-extra) keeps
# the windows' labels clear of the fields beside them. Google Benchmark runs
# the IRC reading benchmark. openssl makes the test servers' certificates.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgl-dev libxcb1-dev
  qt6-base-dev qt6-webengine-dev qt6-httpserver-dev
  fonts-dejavu-core fonts-dejavu-extra libbenchmark-dev)
TEST_PACKAGES=(ngircd inspircd xvfb xauth x11-utils xdotool openssl)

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

# configure_and_build [DIR [CMAKE_OPTION...]]: DIR is build/ unless given.
configure_and_build() {
  local dir=${1:-build}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${@:2}"
  cmake --build "$dir"
}

# The fuzz targets (fuzz/) are built with clang and its libFuzzer.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
