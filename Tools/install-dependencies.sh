#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the player need.
# Quick when everything is present: only missing packages reach apt-get.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config git
  # tests and benchmarks
  libgtest-dev libbenchmark-dev libmimalloc-dev libtbb-dev libcereal-dev python3
  # measuring written sound files without our own reader
  sox
  # the GUI frame's peer in the benchmarks only (never linked into the engine)
  libimgui-dev
  # the vertex conversion benchmark's half-float peer (never linked into the engine)
  libmeshoptimizer-dev
  # the batch vertex transform benchmark's matrix peer (header-only, never included by the engine)
  libglm-dev
  # fuzzing (Tools/run-fuzz.sh): clang with its sanitizer and libFuzzer runtimes
  clang libclang-rt-14-dev
  # engine dependencies
  zlib1g-dev libpng-dev libturbojpeg0-dev libjpeg62-turbo-dev libfreetype-dev
  libmbedtls-dev liblz4-dev lzma-dev rapidjson-dev libxxhash-dev libstb-dev
  libtinyexr-dev libgc-dev libprotobuf-c-dev libsparsehash-dev
  libfontconfig-dev
  # platform layers
  libbullet-dev libsdl2-dev libvorbis-dev libastcenc-dev libpugixml-dev
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri glslang-tools spirv-cross
  fonts-liberation
  openssl ca-certificates  # the TLS layer's trust store; keys and loopback peers of the network tests
  curl  # the web tests' reference client (their HTTP server runs on python3, above)
  libcurl4-openssl-dev  # the web benchmarks' reference client (never linked into the engine)
)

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
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
