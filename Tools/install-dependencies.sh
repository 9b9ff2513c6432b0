#!/usr/bin/env bash
# Installs the Debian packages a part of the work needs; quick when everything is present (only
# missing packages reach apt-get, which shows its progress).
#   player   what the player and the data builder need to build and run (the run command's set)
#   tests    the player's set and the tests', fuzzing's and the benchmarks' tools (the test
#            command's and CI's set)
# Without an argument, the tests' set (every package, as before the sets were split).
set -euo pipefail

PLAYER_PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config git
  # engine dependencies
  zlib1g-dev libpng-dev libfreetype-dev libfontconfig-dev
  libmbedtls-dev liblz4-dev lzma-dev rapidjson-dev libxxhash-dev libstb-dev
  libgc-dev libsparsehash-dev libpugixml-dev
  libastcenc-dev  # ASTC decoding where a device lacks the format
  libjpeg62-turbo-dev libtinyexr-dev  # JPEG and OpenEXR encoding of textures
  # platform layers
  libbullet-dev libsdl2-dev libvorbis-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev  # the media layer's demuxing, decoding and conversion
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  # the data builder's shader tools
  glslang-tools spirv-cross
  # the fallback fonts the system font lookup finds
  fonts-liberation
  ca-certificates  # the TLS layer's trust store
)
TEST_PACKAGES=(
  # tests and benchmarks
  libgtest-dev libbenchmark-dev libtbb-dev libcereal-dev python3
  # the memory benchmark's peer allocator (opened at run time, never linked into the engine)
  libmimalloc-dev
  # measuring written sound files without our own reader
  sox
  # the image-coding tests' peer: writes PNG and JPEG fixtures and reads the engine's files
  imagemagick
  # the GUI frame's peer in the benchmarks only (never linked into the engine)
  libimgui-dev
  # the vertex conversion benchmark's half-float peer (never linked into the engine)
  libmeshoptimizer-dev
  # the batch vertex transform benchmark's matrix peer (header-only, never included by the engine)
  libglm-dev
  # fuzzing (Tools/run-fuzz.sh) and the sanitized tests: clang with its sanitizer and libFuzzer runtimes
  clang libclang-rt-14-dev
  openssl  # keys and loopback peers of the network tests
  curl  # the web tests' reference client (their HTTP server runs on python3, above)
  libcurl4-openssl-dev  # the web benchmarks' reference client (never linked into the engine)
)

case "${1:-tests}" in
  player) PACKAGES=("${PLAYER_PACKAGES[@]}") ;;
  tests) PACKAGES=("${PLAYER_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  --help|-h)
    sed -n '2,7s/^# \{0,1\}//p' "$0"
    exit 0 ;;
  *) echo "'$1' is refused: the sets are player and tests" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}"
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
