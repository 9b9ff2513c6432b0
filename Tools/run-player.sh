#!/usr/bin/env bash
# Sets up, builds the player and its Data folder (made from Assets/ when missing, out of date or
# damaged), and plays the game headless with a recorded input, printing a line for each scene
# loaded, the level's match, each goal, the outcome, each error or warning line and each line
# about the input file, then a one-line summary; the player's refusal of an option when it refuses
# to run, and every line it wrote when it ends with another failure. Each run has a folder of its
# own under the build folder (named in its first line) with its whole log and the user's folders,
# so two runs from one tree share neither, a recorded input plays the same each time and the
# user's own saved game is left alone; the last ten run folders are kept. Relative paths are taken
# from the folder the command is started in. Exits with the player's exit code (2 for a refused
# option of the command's own).
#   --level NAME    start at that scene of the build (after the first scene; any case) instead of
#                   the default, with its recorded win (Assets/Content/Inputs/NAME.win.events) when
#                   there is one
#   --input FILE    the input-events file to play (one event a line, "<frame> <verb> <arguments>")
#   --frames N      stop after N display-link frames (default 3000: 100 simulated seconds; the
#                   start draws two frames before them); without it a level's run stops 3 seconds
#                   after its outcome
#   --window        play in an SDL window in real time, with no recorded input and no frame
#                   limit unless --input or --frames is given
#   --home DIR      use that folder for the user's folders and keep it, so the saved game goes on
#                   from one run to the next (its store is DIR/data/zelko/preferences.txt)
#   --full-log      print the whole log instead of the play's lines
#   --dry-run       print what would play (the header line and the player's arguments), then stop
#   --help, -h      print these options, then stop (the player's own: ZelkoPlayer --help)
#   --version       print the player's version (after building it), then stop
# Other arguments go to the player as they are (-nographics, -capture-frames DIR,
# -capture-frame-list N,N, -state-hash FILE, -audio-record FILE, -verbose, -quiet); a player
# option given there (-frame-count, -scene, -input-events) takes the place of the command's own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
here="$(pwd)"
usage() {
  echo "Usage: bash Tools/run-player.sh [options] [player options]"
  sed -n 's/^#   \(-.*\)/  \1/p; s/^#                   /                    /p' "$root/Tools/run-player.sh"
  echo "The player's own options: build/Classes/ZelkoPlayer --help (after a first run has built it)."
}
refuse() { echo "$1" >&2; exit 2; }
# The default play: the recorded touches from the first scene through the menus into world 1
# level 1 and the tilt that wins it, on the player's own headless screen. Without that file, world
# 1 level 1 straight away with its recorded tilt.
menus_input="$root/Assets/Content/Inputs/Intro-To-Level-1-1.events"
level_input="$root/Tools/run-player-level-1-1.events"
scenes_list="$root/Assets/Content/Scenes.list"
level=""
input=""
frames=""
window=0
full_log=0
dry_run=0
version=0
kept_home=""
passed=()
# The player options among the passed arguments, in lower case: the command leaves its own out.
passed_options=" "
# A value the option needs: refused by the command itself when it is missing.
needs_value() { # option, its value (empty when none follows), what it needs
  if [ -z "$2" ] || [ "${2#--}" != "$2" ]; then refuse "$1 is refused: it needs $3"; fi
}
# A player option's value that names a file or folder: made absolute from the user's folder, as
# the player runs in its own.
path_option() { case "$1" in -capture-frames|-state-hash|-audio-record|-input-events) return 0 ;; *) return 1 ;; esac; }
absolute() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s' "$here/$1" ;; esac; }
while [ $# -gt 0 ]; do
  case "$1" in
    --level) needs_value "$1" "${2-}" "a scene name"; level="$2"; shift 2 ;;
    --input) needs_value "$1" "${2-}" "a file"; input="$2"; shift 2 ;;
    --frames) needs_value "$1" "${2-}" "a count"; frames="$2"; shift 2 ;;
    --window) window=1; shift ;;
    --home) needs_value "$1" "${2-}" "a folder"; kept_home="$2"; shift 2 ;;
    --full-log) full_log=1; shift ;;
    --dry-run) dry_run=1; shift ;;
    --help|-h|-help|-\?) usage; exit 0 ;;
    --version|-version) version=1; shift ;;
    *)
      lower="$(printf '%s' "$1" | tr 'A-Z' 'a-z')"
      passed+=("$1"); passed_options+="$lower "; shift
      if path_option "$lower" && [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then passed+=("$(absolute "$1")"); shift; fi
      ;;
  esac
done
passes() { case "$passed_options" in *" -$1 "*) return 0 ;; *) return 1 ;; esac; }
# A player option's value among the passed arguments (the first one after it).
passed_value() {
  local i
  for ((i = 0; i + 1 < ${#passed[@]}; i++)); do
    [ "$(printf '%s' "${passed[$i]}" | tr 'A-Z' 'a-z')" = "-$1" ] && { printf '%s' "${passed[$((i + 1))]}"; return 0; }
  done
  return 1
}
if [ -n "$frames" ]; then
  case "$frames" in
    *[!0-9]*) refuse "--frames '$frames' is refused: not a whole number" ;;
  esac
fi
# The build's scene names, in its order.
scene_names() { sed -n 's|^Scenes/\(.*\)\.scene$|\1|p' "$scenes_list"; }
if [ -n "$level" ]; then
  match="$(scene_names | awk -v want="$level" 'tolower($0) == tolower(want) { print; exit }')"
  if [ -z "$match" ]; then
    # The closest names by edit distance (any case), at most three.
    closest="$(scene_names | awk -v want="$level" '
      function distance(a, b,    i, j, la, lb, d, cost, x, y, z) {
        la = length(a); lb = length(b)
        for (i = 0; i <= la; i++) d[i, 0] = i
        for (j = 0; j <= lb; j++) d[0, j] = j
        for (i = 1; i <= la; i++)
          for (j = 1; j <= lb; j++) {
            cost = substr(a, i, 1) == substr(b, j, 1) ? 0 : 1
            x = d[i - 1, j] + 1; y = d[i, j - 1] + 1; z = d[i - 1, j - 1] + cost
            d[i, j] = x < y ? (x < z ? x : z) : (y < z ? y : z)
          }
        return d[la, lb]
      }
      { print distance(tolower(want), tolower($0)) "\t" NR "\t" $0 }' | sort -n -k1,1 -k2,2 | head -3 | cut -f3 | paste -sd, - | sed 's/,/, /g')"
    refuse "--level '$level' is refused: the build has no such scene (the closest: $closest)"
  fi
  level="$match"
fi
if [ -n "$input" ]; then
  input="$(absolute "$input")"
  [ -f "$input" ] || refuse "--input '$input' is refused: no such file"
fi
# What plays when nothing names it.
if [ -z "$input" ] && ! passes input-events && [ "$window" = 0 ]; then
  if [ -n "$level" ]; then
    [ -f "$root/Assets/Content/Inputs/$level.win.events" ] && input="$root/Assets/Content/Inputs/$level.win.events"
  elif ! passes scene; then
    if [ -f "$menus_input" ]; then
      input="$menus_input"
    else
      level="Level-1-1"
      input="$level_input"
    fi
  fi
fi
# Headless runs stop after 3000 frames unless told; a window runs until it is closed.
if [ -z "$frames" ] && [ "$window" = 0 ]; then frames=3000; limit_given=0; else limit_given=1; fi

if [ -n "$kept_home" ]; then
  mkdir -p "$kept_home"
  kept_home="$(cd "$kept_home" && pwd)"
fi

# The player renders through OpenGL ES (headless into its system framebuffer, which
# -capture-frames DIR writes out); -nographics given to the command runs the null device instead.
arguments=(-play-trace)
if ! passes frame-count && [ -n "$frames" ]; then arguments+=(-frame-count "$frames"); fi
# A run that was not given a length ends a few seconds after its outcome (3, unless the player's
# -quit-after-outcome says); a state-hash recording keeps the frames it was asked for, so two
# recordings compare line by line.
after_outcome=""
if [ "$limit_given" = 0 ] && ! passes frame-count && ! passes state-hash; then
  after_outcome="$(passed_value quit-after-outcome || printf 3)"
  passes quit-after-outcome || arguments+=(-quit-after-outcome 3)
fi
if ! passes scene; then [ -n "$level" ] && arguments+=(-scene "$level"); fi
if ! passes input-events; then [ -n "$input" ] && arguments+=(-input-events "$input"); fi
if [ "$window" = 1 ]; then arguments+=(-window); else passes no-frame-pacing || arguments+=(-no-frame-pacing); fi

# The header: what will really play (a player option given in the command's place is named).
played_scene="$(passed_value scene || printf '%s' "$level")"
played_input="$(passed_value input-events || printf '%s' "$input")"
played_frames="$(passed_value frame-count || printf '%s' "$frames")"
what="${played_scene:+ $played_scene} with ${played_input:-no input}"
if [ -z "$played_frames" ]; then
  length="until the window is closed"
elif [ -n "$after_outcome" ]; then
  length="until $after_outcome seconds after the outcome (at most $played_frames frames)"
else
  length="for $played_frames frames"
fi
if [ "$dry_run" = 1 ] && [ "$version" = 0 ]; then
  echo "playing$what $length"
  echo "player arguments: ${arguments[*]}${passed[*]+ ${passed[*]}}"
  exit 0
fi

# The run command's tests play the tree they built themselves.
if [ "${ZELKO_RUN_PLAYER_BUILT:-0}" != 1 ]; then
  bash "$root/Tools/install-dependencies.sh" player
  ZELKO_SKIP_INSTALL=1 bash "$root/Tools/build.sh" --target ZelkoPlayer ZelkoData
fi
build="${ZELKO_BUILD_DIR:-$root/build}"
cd "$build/Classes"
[ "$version" = 1 ] && exec ./ZelkoPlayer --version 2>/dev/null
# A folder of this run's own; of the earlier ones the newest nine stay.
mkdir -p "$build/Classes/runs"
find "$build/Classes/runs" -mindepth 1 -maxdepth 1 -name 'run-*' | sort -r | tail -n +10 | while read -r old; do rm -rf "$old"; done
run="$(mktemp -d "$build/Classes/runs/run-$(date +%Y%m%d-%H%M%S)-XXXXXX")"
log="$run/player.log"
home="${kept_home:-$run/home}"
mkdir -p "$home"
# The user's folders of the run are its own; HOME stays the user's, so a window reaches the
# display server with the user's authority file (passed on as it is).
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
if [ -z "${XAUTHORITY:-}" ] && [ -n "${HOME:-}" ] && [ -f "$HOME/.Xauthority" ]; then export XAUTHORITY="$HOME/.Xauthority"; fi
header="playing$what $length (whole log: $log; home: $home${kept_home:+, kept})"
# A window shows at once; headless the header waits for the player's answer, so a refused option
# is not announced as a play.
[ "$window" = 1 ] && echo "$header"
status=0
if [ "$full_log" = 1 ]; then
  [ "$window" = 1 ] || echo "$header"
  ./ZelkoPlayer "${arguments[@]}" ${passed[@]+"${passed[@]}"} 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
else
  ./ZelkoPlayer "${arguments[@]}" ${passed[@]+"${passed[@]}"} >"$log" 2>&1 || status=$?
fi
if [ "$full_log" != 1 ] && [ "$status" = 2 ]; then
  # A refused option, input file or scene: the player's own reason first, and its usage when it
  # printed one.
  grep -e ' is refused: ' -e ' cannot be read: ' "$log" | grep -v '^Logged ' || true
  sed -n '/^Usage: ZelkoPlayer /,$p' "$log"
elif [ "$full_log" != 1 ]; then
  [ "$window" = 1 ] || echo "$header"
  # The play's lines; every other error and warning line is counted apart for the start-up
  # (before the first scene) and the play. Of the engine's list of the managed classes and methods
  # it looks up and does not find, the summary names those a script would miss. A run that fails
  # shows every line the player wrote besides.
  awk -v failed="$([ "$status" = 0 ] && echo 0 || echo 1)" '
       /^Unable to find (corlib type|type|method) / {
         if (match($0, /\.[A-Za-z]*Collider$/)) missing[++count] = substr($0, RSTART + 1)
         else if ($0 ~ /\.ResourceRequest$/) missing[++count] = "ResourceRequest"
         else if ($0 ~ /Unable to find method InvokePCM[A-Za-z]*Callback_Internal in /) pcm = 1
         next
       }
       /^Scene loaded: /{scene=1}
       /^Logged [A-Za-z]+ \(frame [0-9]+\): Unable to find (corlib type|type|method) / {next}
       /^Logged / {if (scene) played++; else startup++}
       /^(Scene loaded: |Match: |Goal for side |Level (won|lost): |Logged )/ {print; fflush(); next}
       failed && !/^ *$/ && !/^\(Filename: / {print; fflush()}
       END {
         if (pcm) missing[++count] = "the audio clip PCM callbacks"
         list = ""
         for (i = 1; i <= count; i++) list = list (i > 1 ? ", " : "") missing[i]
         summary = startup + 0 " other error and warning lines during the start-up, " played + 0 " during the play"
         if (count) summary = summary "; not built yet for scripts: " list " (the whole list is in the log)"
         print summary
       }' "$log"
fi
echo "the player ended with exit code $status"
exit "$status"
