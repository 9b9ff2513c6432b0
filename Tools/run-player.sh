#!/usr/bin/env bash
# Sets up, builds the player and its Data folder (made from Assets/ when missing or out of date),
# and runs the player headless for a few hundred frames.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/Tools/build.sh" --target ZelkoPlayer ZelkoData
build="${ZELKO_BUILD_DIR:-$root/build}"
cd "$build/Classes"
# No graphics API until the OpenGL ES device exists.
exec ./ZelkoPlayer -nographics -frame-count 300 "$@"
