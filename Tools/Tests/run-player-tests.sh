#!/usr/bin/env bash
# The run command's own behaviour over a built tree (the folder given, holding Classes/ZelkoPlayer
# and its Data): what it prints and where it keeps each run. Exits non-zero with the failed checks.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?the build folder}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export ZELKO_BUILD_DIR="$build" ZELKO_RUN_PLAYER_BUILT=1
# The leak checker's report of a sanitized player is not what these checks look at.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0
check() { # description, then a command that must succeed
  local what="$1"; shift
  if ! "$@"; then echo "FAILED: $what"; failures=$((failures + 1)); fi
}
has() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
play() { # output file, then the command's arguments; the exit code into output file.status
  local out="$1"; shift
  bash "$root/Tools/run-player.sh" "$@" >"$out" 2>&1
  echo $? >"$out.status"
}
status_is() { [ "$(cat "$1.status")" = "$2" ]; }
first_line_folder() { sed -n '1s/.*(whole log: \([^;]*\)\/player.log; .*/\1/p' "$1"; }

# Two runs at once from one tree: each its own log and home folder, named in its first line.
play "$scratch/a" --frames 5 & play "$scratch/b" --frames 5 & wait
a="$(first_line_folder "$scratch/a")"
b="$(first_line_folder "$scratch/b")"
check "a run names its folder in its first line" test -n "$a" -a -d "$a"
check "two runs do not share a folder" test "$a" != "$b"
check "each run keeps its whole log" test -s "$a/player.log" -a -s "$b/player.log"
check "each run has a home folder of its own" has "$scratch/a" "home: $a/home)"
check "what a script would miss of the engine's list is in the summary" has "$scratch/a" "; not built yet for scripts: ResourceRequest, BoxCollider, CapsuleCollider, MeshCollider, SphereCollider, the audio clip PCM callbacks (the whole list is in the log)"
check "none of that list is printed" lacks "$scratch/a" "Unable to find"
check "start-up and play lines are counted apart" grep -qE '^[0-9]+ other error and warning lines during the start-up, [0-9]+ during the play(; .*)?$' "$scratch/a"

# A player option given on the command line takes the place of the command's own.
play "$scratch/frames" -frame-count 7 -state-hash "$scratch/hashes.txt"
check "-frame-count given to the command is the player's" status_is "$scratch/frames" 0
check "the state hashes hold the 7 frames and the two the start draws" test "$(wc -l <"$scratch/hashes.txt")" = 9

# A refusal prints the player's reason.
play "$scratch/refused" -screen-width 0
check "a refused option ends with 2" status_is "$scratch/refused" 2
check "a refused option prints the player's reason" has "$scratch/refused" "-screen-width '0' is refused: out of range (1 to 16384)"
play "$scratch/long" --frames 99999999999999999999
check "a frame count beyond range prints the player's reason" has "$scratch/long" "-frame-count '99999999999999999999' is refused: out of range"
play "$scratch/unknown" --frames 3 -bogus
check "an unknown option prints the refusal and the usage" has "$scratch/unknown" "Usage: ZelkoPlayer [options], each option once:"

# The lines about the input file show though they come before the first scene.
printf '0 tilt 0 0\n' >"$scratch/bad.events"
play "$scratch/input" --frames 3 --input "$scratch/bad.events"
check "a malformed input line is printed" has "$scratch/input" "bad.events:1: the event line is skipped: a tilt takes x, y and z"

# A kept home folder keeps the saved game from one run to the next.
play "$scratch/kept" --frames 100 --home "$scratch/home"
check "a kept home is named as kept" has "$scratch/kept" "home: $scratch/home, kept)"
check "the kept home holds the store" test -f "$scratch/home/data/zelko/preferences.txt"
play "$scratch/again" --frames 100 --home "$scratch/home"
check "a second run keeps the store" test -f "$scratch/home/data/zelko/preferences.txt"

# The run renders through OpenGL ES; the captured frames are the screen's size, named by frame.
play "$scratch/capture" --frames 30 -capture-frames "$scratch/captured"
check "a run starts the OpenGL ES device" grep -q "^OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle " "$(first_line_folder "$scratch/capture")/player.log"
check "30 frames are captured" test "$(ls "$scratch/captured" | wc -l)" = 30
check "the frames are named by their numbers" test -f "$scratch/captured/frame-00000.png" -a -f "$scratch/captured/frame-00029.png"
png_size() { python3 -c 'import struct, sys; print("%d x %d" % struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:24]))' "$1"; }
check "a frame is the screen's size" test "$(png_size "$scratch/captured/frame-00029.png")" = "1334 x 750"
play "$scratch/listed" --frames 30 -capture-frames "$scratch/listed-frames" -capture-frame-list 10,20
check "only the listed frames are captured" test "$(ls "$scratch/listed-frames" | tr '\n' ' ')" = "frame-00010.png frame-00020.png "

# What a user meets first, through the command: arguments -> exit code and first line (the
# run's folder left out of a header). Most cases end before the player starts.
mkdir -p "$scratch/folder"
while IFS='|' read -r arguments code line; do
  [ -n "$arguments" ] || continue
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$scratch" && bash "$root/Tools/run-player.sh" $arguments >"$scratch/case" 2>&1; echo $? >"$scratch/case.status")
  first="$(head -n 1 "$scratch/case" | sed 's/ (whole log: .*//')"
  check "'$arguments' ends with $code" status_is "$scratch/case" "$code"
  check "'$arguments' answers '$line' first (got '$first')" test "${first#"$line"}" != "$first"
done <<CASES
--help|0|Usage: bash Tools/run-player.sh [options] [player options]
-?|0|Usage: bash Tools/run-player.sh [options] [player options]
--version|0|ZelkoPlayer 
--level|2|--level is refused: it needs a scene name
--frames --window|2|--frames is refused: it needs a count
--input|2|--input is refused: it needs a file
--frames soon|2|--frames 'soon' is refused: not a whole number
--input none.events|2|--input '$scratch/none.events' is refused: no such file
--level levl-1-1|2|--level 'levl-1-1' is refused: the build has no such scene (the closest: Level-1-1, Level-1-2, Level-1-3)
--level level-1-2 --dry-run|0|playing Level-1-2 with $root/Assets/Content/Inputs/Level-1-2.win.events until 3 seconds after the outcome (at most 3000 frames)
--window --dry-run|0|playing with no input until the window is closed
--window --frames 40 --dry-run|0|playing with no input for 40 frames
--window --input bad.events --dry-run|0|playing with $scratch/bad.events until the window is closed
-scene Level-1-2 --dry-run|0|playing Level-1-2 with no input until 3 seconds after the outcome (at most 3000 frames)
-scene Level-1-2 -quit-after-outcome 1 --dry-run|0|playing Level-1-2 with no input until 1 seconds after the outcome (at most 3000 frames)
-frame-count 9 --dry-run|0|playing with $root/Assets/Content/Inputs/Intro-To-Level-1-1.events for 9 frames
-audio-record /nonexistent/dir/x.wav|2|-audio-record '/nonexistent/dir/x.wav' is refused: its folder '/nonexistent/dir' cannot be reached
-nographics -capture-frames shots|2|-capture-frames is refused: -nographics runs the null device, which draws no frame to capture
-input-events folder|2|The input events file '$scratch/folder' cannot be read: it is a folder
-nographics -scene Nope --frames 40|2|-scene 'Nope' is refused: the build's scenes are Intro, MainMenu
CASES
check "the dry run of a window names no input file and no frame limit" grep -qx -- "player arguments: -play-trace -window" \
  <(bash "$root/Tools/run-player.sh" --window --dry-run)

# Relative paths are the user's: a state-hash file named from the scratch folder lands there.
(cd "$scratch" && bash "$root/Tools/run-player.sh" --frames 3 -nographics -state-hash relative.hash >"$scratch/relative" 2>&1)
check "a relative -state-hash path is taken from the user's folder" test -s "$scratch/relative.hash"

# A level's run ends a given time after its outcome: the state hashes stop 30 frames (one second)
# after the frame the level was won.
play "$scratch/outcome" --level level-1-1 -nographics -quit-after-outcome 1 -state-hash "$scratch/outcome.hash"
won="$(sed -n 's/^Level won: 2-0 (frame \([0-9]*\))$/\1/p' "$scratch/outcome")"
check "the level is won with its recorded input" test -n "$won"
check "the run ends a second after the outcome" test "$(wc -l <"$scratch/outcome.hash")" -le "$(( ${won:-0} + 32 ))" -a "$(wc -l <"$scratch/outcome.hash")" -ge "$(( ${won:-0} + 29 ))"

# A failure says why: a player on a damaged archive ends with 1 and its reasons in the summary.
mkdir -p "$scratch/damaged/Classes"
ln -s "$build/Classes/ZelkoPlayer" "$scratch/damaged/Classes/ZelkoPlayer"
cp -r "$build/Classes/Data" "$scratch/damaged/Classes/Data"
truncate -s 4096 "$scratch/damaged/Classes/Data/data.zelko3d"
ZELKO_BUILD_DIR="$scratch/damaged" play "$scratch/damaged-run" --frames 5 -nographics
check "a damaged archive ends with 1" status_is "$scratch/damaged-run" 1
check "the damaged archive's reason reaches the summary" has "$scratch/damaged-run" "Failed to install Player data archive"

# The data folder's check: a file changed since the builder wrote it makes the builder run again.
# The stand-in builder, as the real one, makes only what is missing.
mkdir -p "$scratch/data"
printf 'archive' >"$scratch/data/data.zelko3d"
printf '#!/bin/sh\n[ -e "$2/data.zelko3d" ] || printf archive >"$2/data.zelko3d"; echo rebuilt >>"%s/builder-runs"\n' "$scratch" >"$scratch/builder"
chmod +x "$scratch/builder"
data_check() { cmake -DMODE="$1" -DFOLDER="$scratch/data" -DBUILDER="$scratch/builder" -DASSETS=unused -P "$root/Tools/DataBuilder/CheckDataFolder.cmake" >/dev/null; }
data_check write
data_check check
check "an unchanged data folder is not built again" test ! -e "$scratch/builder-runs"
printf 'arch' >"$scratch/data/data.zelko3d"
data_check check
check "a cut-short archive is built again" test "$(cat "$scratch/builder-runs" 2>/dev/null)" = rebuilt
check "the rebuilt archive is whole" test "$(cat "$scratch/data/data.zelko3d")" = archive
data_check check
check "the rebuilt folder is recorded" test "$(wc -l <"$scratch/builder-runs")" = 1

if [ "$failures" != 0 ]; then
  for f in "$scratch"/*; do case "$f" in *.status|*.txt|*.events) ;; *) [ -f "$f" ] && { echo "== $f"; cat "$f"; } ;; esac; done
  exit 1
fi
echo "all run command checks passed"
