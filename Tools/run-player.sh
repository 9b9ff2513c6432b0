#!/usr/bin/env bash
# Sets up, builds and runs the player.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/Tools/build.sh" --target ZelkoPlayer
build="${ZELKO_BUILD_DIR:-$root/build}"
cd "$build/Classes"
exec ./ZelkoPlayer "$@"
