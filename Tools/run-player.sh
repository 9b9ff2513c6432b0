#!/usr/bin/env bash
# Sets up, builds the player and its Data folder (made from Assets/ when missing or out of date),
# and plays the game headless with a recorded input, printing a line for each scene loaded, the
# level's match, each goal, the outcome, each error or warning line and each line about the input
# file; the player's refusal of an option when it refuses to run. Each run has a folder of its own
# under the build folder (named in its first line) with its whole log and the user's folders, so
# two runs from one tree share neither, a recorded input plays the same each time and the user's
# own saved game is left alone; the last ten run folders are kept. Exits with the player's exit code.
#   --level NAME    start at that scene of the build (after the first scene) instead of the default
#   --input FILE    the input-events file to play (one event a line, "<frame> <verb> <arguments>")
#   --frames N      stop after N display-link frames (default 3000: 100 simulated seconds; the
#                   start draws two frames before them)
#   --window        play in an SDL window in real time instead of headless
#   --home DIR      use that folder as the user's home and keep it, so the saved game goes on
#                   from one run to the next (its store is DIR/data/zelko/preferences.txt)
#   --full-log      print the whole log instead of the play's lines
#   --help, -h      print these options and the player's own, then stop
# Other arguments go to the player as they are (-nographics, -capture-frames DIR with an absolute
# folder, -capture-frame-list N,N); a player option given there (-frame-count, -scene,
# -input-events) takes the place of the command's own.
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
help=0
kept_home=""
passed=()
# The player options among the passed arguments, in lower case: the command leaves its own out.
passed_options=" "
while [ $# -gt 0 ]; do
  case "$1" in
    --level) level="${2:?--level needs a scene name}"; shift 2 ;;
    --input) input="${2:?--input needs a file}"; shift 2 ;;
    --frames) frames="${2:?--frames needs a count}"; shift 2 ;;
    --window) window=1; shift ;;
    --home) kept_home="${2:?--home needs a folder}"; shift 2 ;;
    --full-log) full_log=1; shift ;;
    --help|-h) help=1; shift ;;
    *) passed+=("$1"); passed_options+="$(printf '%s' "$1" | tr 'A-Z' 'a-z') "; shift ;;
  esac
done
passes() { case "$passed_options" in *" -$1 "*) return 0 ;; *) return 1 ;; esac; }
case "$frames" in
  ''|*[!0-9]*) echo "--frames '$frames' is refused: not a whole number" >&2; exit 2 ;;
esac
if [ -n "$level" ] && ! grep -qx "Scenes/$level.scene" "$root/Assets/Content/Scenes.list"; then
  echo "--level '$level' is refused: Assets/Content/Scenes.list holds no such scene" >&2
  exit 2
fi
if [ -z "$level" ] && [ -z "$input" ] && ! passes scene && ! passes input-events; then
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

if [ -n "$kept_home" ]; then
  mkdir -p "$kept_home"
  kept_home="$(cd "$kept_home" && pwd)"
fi

# The run command's tests play the tree they built themselves.
[ "${ZELKO_RUN_PLAYER_BUILT:-0}" = 1 ] || bash "$root/Tools/build.sh" --target ZelkoPlayer ZelkoData
build="${ZELKO_BUILD_DIR:-$root/build}"
cd "$build/Classes"
if [ "$help" = 1 ]; then
  echo "Usage: bash Tools/run-player.sh [options] [player options]"
  sed -n 's/^#   \(-.*\)/  \1/p; s/^#                   /                    /p' "$root/Tools/run-player.sh"
  # The usage alone: the start-up lines the player writes to its error stream are left out.
  exec ./ZelkoPlayer --help 2>/dev/null
fi
# The player renders through OpenGL ES (headless into its system framebuffer, which
# -capture-frames DIR writes out); -nographics given to the command runs the null device instead.
arguments=(-play-trace)
passes frame-count || arguments+=(-frame-count "$frames")
if ! passes scene; then [ -n "$level" ] && arguments+=(-scene "$level"); fi
if ! passes input-events; then [ -n "$input" ] && arguments+=(-input-events "$input"); fi
if [ "$window" = 1 ]; then arguments+=(-window); else passes no-frame-pacing || arguments+=(-no-frame-pacing); fi
# A folder of this run's own; of the earlier ones the newest nine stay.
mkdir -p "$build/Classes/runs"
find "$build/Classes/runs" -mindepth 1 -maxdepth 1 -name 'run-*' | sort -r | tail -n +10 | while read -r old; do rm -rf "$old"; done
run="$(mktemp -d "$build/Classes/runs/run-$(date +%Y%m%d-%H%M%S)-XXXXXX")"
log="$run/player.log"
home="${kept_home:-$run/home}"
mkdir -p "$home"
# The display server's authority file is found through the user's home, which the run replaces.
if [ -z "${XAUTHORITY:-}" ] && [ -n "${HOME:-}" ] && [ -f "$HOME/.Xauthority" ]; then export XAUTHORITY="$HOME/.Xauthority"; fi
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
what="${level:+ $level} with ${input:-no input}"
passes frame-count && frames="the given number of" || true
echo "playing$what for $frames frames (whole log: $log; home: $home${kept_home:+, kept})"
status=0
if [ "$full_log" = 1 ]; then
  ./ZelkoPlayer "${arguments[@]}" ${passed[@]+"${passed[@]}"} 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
else
  ./ZelkoPlayer "${arguments[@]}" ${passed[@]+"${passed[@]}"} >"$log" 2>&1 || status=$?
fi
if [ "$full_log" != 1 ] && [ "$status" = 2 ]; then
  # A refused option or input file: the player's own reason (and its usage), without the log's
  # blank and source lines.
  grep -v -e '^ *$' -e '^(Filename: ' "$log" | grep -v -e '^Built from ' -e '^Using memoryadresses ' -e '^-> registered mono modules ' || true
elif [ "$full_log" != 1 ]; then
  # The engine's list of the managed classes and methods it looks up and does not find yet is
  # summed up in one line; every other error and warning line is shown, and counted apart for the
  # start-up (before the first scene) and the play.
  awk '/^Scene loaded: /{scene=1}
       /^Logged [A-Za-z]+ \(frame [0-9]+\): Unable to find (corlib type|type|method) / {missing++; next}
       /^Logged / {if (scene) played++; else startup++}
       /^(Scene loaded: |Match: |Goal for side |Level (won|lost): |Logged )/ {print; fflush()}
       END {
         if (missing) print missing " managed classes and methods the engine looks up are not built yet; the whole list is in the log"
         print startup + 0 " other error and warning lines during the start-up, " played + 0 " during the play"
       }' "$log"
fi
echo "the player ended with exit code $status"
exit "$status"
