#!/usr/bin/env bash
# Fuzzes one target with libFuzzer for a number of seconds:
#   bash Tools/run-fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is a fuzz target's program name (ArchiveFuzzer, SerializedFileFuzzer, SafeReadFuzzer,
# JsonReadFuzzer, BootConfigFuzzer, PreferencesFuzzer, StoredTextFuzzer, VideoDataFileFuzzer,
# ContentSourceFuzzer, ...; every zelko_fuzz_target of the CMake files). The tree is built with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer in build-fuzz/. The run starts from the target's
# checked-in corpus and writes the new inputs it finds to build-fuzz/corpus/TARGET (a scratch folder:
# minimise it into the checked-in one with -merge=1) and every crash, leak, timeout or
# out-of-memory input to build-fuzz/crashes/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
bash "$root/Tools/install-dependencies.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="${ZELKO_BUILD_DIR:-$root/build-fuzz}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="" -DCMAKE_C_FLAGS_RELWITHDEBINFO="" \
    -DZELKO_SANITIZE=address,undefined -DZELKO_FUZZ=ON
fi
cmake --build "$build" --target "$target" -j "${ZELKO_BUILD_JOBS:-4}"
corpus="$(cat "$build/Fuzz/$target.corpus")"
scratch="$build/corpus/$target"
mkdir -p "$scratch" "$build/crashes"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/Fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -timeout=25 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" "$@" "$scratch" "$corpus"
