#!/usr/bin/env bash
# Installs the dependencies, configures and builds the tree into build/ (idempotent).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The run command installs the player's set itself and says so (ZELKO_SKIP_INSTALL=1).
[ "${ZELKO_SKIP_INSTALL:-0}" = 1 ] || bash "$root/Tools/install-dependencies.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="${ZELKO_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" "$@"
