#!/usr/bin/env bash
# Sets up, builds the player and its Data folder (made from Assets/ when missing or out of date),
# and plays the game headless with a recorded input, printing a line for each scene loaded, the
# level's match, each goal, the outcome and each error or warning line from the first scene on; the
# whole log is kept in the build folder. Every play starts on a new player's store (the user's
# folders under the build folder, emptied first), so a recorded input plays the same each time and
# the user's own saved game is left alone. Exits with the player's exit code.
#   --level NAME    start at that scene of the build (after the first scene) instead of the default
#   --input FILE    the input-events file to play (one event a line, "<frame> <verb> <arguments>")
#   --frames N      stop after N frames (default 3000: 100 simulated seconds)
#   --window        play in an SDL window in real time instead of headless
#   --full-log      print the whole log instead of the play's lines
# Other arguments go to the player as they are.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The default play: the recorded touches from the first scene through the menus into world 1
# level 1 and the tilt that wins it, on the player's own headless screen. Without that file, world
# 1 level 1 straight away with its recorded tilt.
menus_input="$root/Assets/Content/Inputs/Intro-To-Level-1-1.events"
level_input="$root/Tools/run-player-level-1-1.events"
level=""
input=""
frames=3000
window=0
full_log=0
passed=()
while [ $# -gt 0 ]; do
  case "$1" in
    --level) level="${2:?--level needs a scene name}"; shift 2 ;;
    --input) input="${2:?--input needs a file}"; shift 2 ;;
    --frames) frames="${2:?--frames needs a count}"; shift 2 ;;
    --window) window=1; shift ;;
    --full-log) full_log=1; shift ;;
    *) passed+=("$1"); shift ;;
  esac
done
case "$frames" in
  ''|*[!0-9]*) echo "--frames '$frames' is refused: not a whole number" >&2; exit 2 ;;
esac
if [ -n "$level" ] && ! grep -qx "Scenes/$level.scene" "$root/Assets/Content/Scenes.list"; then
  echo "--level '$level' is refused: Assets/Content/Scenes.list holds no such scene" >&2
  exit 2
fi
if [ -z "$level" ] && [ -z "$input" ]; then
  if [ -f "$menus_input" ]; then
    input="$menus_input"
  else
    level="Level-1-1"
    input="$level_input"
  fi
fi
if [ -n "$input" ]; then
  if [ ! -f "$input" ]; then
    echo "--input '$input' is refused: no such file" >&2
    exit 2
  fi
  input="$(cd "$(dirname "$input")" && pwd)/$(basename "$input")"
fi

bash "$root/Tools/build.sh" --target ZelkoPlayer ZelkoData
build="${ZELKO_BUILD_DIR:-$root/build}"
cd "$build/Classes"
# No graphics API until the OpenGL ES device exists.
arguments=(-nographics -play-trace -frame-count "$frames")
[ -n "$level" ] && arguments+=(-scene "$level")
[ -n "$input" ] && arguments+=(-input-events "$input")
if [ "$window" = 1 ]; then arguments+=(-window); else arguments+=(-no-frame-pacing); fi
log="$build/Classes/player.log"
home="$build/Classes/player-home"
rm -rf "$home"
mkdir -p "$home"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
echo "playing${level:+ $level} with ${input:-no input} for $frames frames (whole log: $log)"
status=0
if [ "$full_log" = 1 ]; then
  ./ZelkoPlayer "${arguments[@]}" ${passed[@]+"${passed[@]}"} 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
else
  ./ZelkoPlayer "${arguments[@]}" ${passed[@]+"${passed[@]}"} >"$log" 2>&1 || status=$?
  # The start-up's lines (the engine's list of what the managed side lacks yet) are counted, not
  # shown; from the first scene on every error and warning line is shown.
  awk '/^Scene loaded: /{scene=1}
       /^Logged / && !scene {startup++; next}
       /^(Scene loaded: |Match: |Goal for side |Level (won|lost): |Logged )/ {print; fflush()}
       END {if (startup) print startup " error and warning lines during the start-up (in the whole log)"}' "$log"
fi
echo "the player ended with exit code $status"
exit "$status"
