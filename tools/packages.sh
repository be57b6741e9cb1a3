# Debian packages, and functions that install the missing ones and build.
# Sourced by play.sh, tools/play-local.sh, test.sh and tools/make-deb.sh.

# What the game needs to build and run. Where Tahoma is missing, its condensed
# stand-in (fonts-dejavu-extra) keeps the windows' labels clear of the fields
# beside them; ca-certificates checks the IRC server's certificate; the game
# starts fontconfig itself (libfontconfig-dev) while Qt starts.
GAME_PACKAGES=(cmake ninja-build g++ pkg-config libgl-dev libxcb1-dev libfontconfig-dev
  qt6-base-dev qt6-webengine-dev
  fonts-dejavu-core fonts-dejavu-extra ca-certificates)
# Offline play on one machine (./play.sh local) adds a local IRC server.
LOCAL_PLAY_PACKAGES=(ngircd)
# The tests' IRC servers and certificates, screenshots under Xvfb, Google
# Benchmark for the IRC reading benchmark, and what builds and checks the
# Debian package. ircd-hybrid itself is unpacked rather than installed (see
# unpack_ircd_hybrid); the libraries it runs with are here.
TEST_PACKAGES=(ngircd inspircd openssl libltdl7 libgnutls30 libcrypt1 xvfb xauth x11-utils
  xdotool libbenchmark-dev dpkg-dev file desktop-file-utils appstream lintian)
# Where unpack_ircd_hybrid puts it by default, from the source folder: the
# tests look there (QUORVANE_IRCD_HYBRID_DIR in cmake/QuorvaneTesting.cmake).
IRCD_HYBRID_DIR=build/ircd-hybrid
# The fuzz targets (fuzz/) are built with clang and its libFuzzer.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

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

# unpack_ircd_hybrid [DIR]: Debian's ircd-hybrid, the server of the old large
# networks, for the tests, unpacked into DIR ($IRCD_HYBRID_DIR unless given)
# once: its package conflicts with ngircd's, so it cannot be installed beside
# it.
unpack_ircd_hybrid() {
  local dir=${1:-$IRCD_HYBRID_DIR}
  [ -x "$dir/usr/sbin/ircd-hybrid" ] && return 0
  local download
  download=$(mktemp -d)
  # apt-get downloads as user _apt when it can, who must be able to write
  # there; a folder from mktemp is root's alone.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$download"; fi
  if ! (cd "$download" && apt-get download ircd-hybrid); then
    # No package lists yet on a fresh machine.
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    (cd "$download" && apt-get download ircd-hybrid)
  fi
  # Unpacked beside and moved into place whole, so that an interrupted run
  # leaves no half-unpacked server to be taken for a whole one.
  rm -rf "$dir.partial"
  mkdir -p "$dir.partial"
  dpkg-deb -x "$download"/ircd-hybrid_*.deb "$dir.partial"
  rm -rf "$download" "$dir"
  mv "$dir.partial" "$dir"
}

# configure_and_build [DIR [CMAKE_OPTION...]]: everything, tests included;
# DIR is build/ unless given.
configure_and_build() {
  local dir=${1:-build}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "${@:2}"
  cmake --build "$dir"
}

# Where build_game builds, from the source folder: a folder of its own, so
# that playing and testing (build/, configured with the tests) do not
# configure the same folder back and forth and rebuild it each time.
GAME_BUILD_DIR=build-game

# build_game TARGET...: only the given targets in $GAME_BUILD_DIR, configured
# without the tests and benchmarks, so that nothing of theirs is needed or
# built.
build_game() {
  cmake -S . -B "$GAME_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
  cmake --build "$GAME_BUILD_DIR" --target "$@"
}
