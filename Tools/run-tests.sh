#!/usr/bin/env bash
# Sets up, builds and runs every test, instrumented with AddressSanitizer and
# UndefinedBehaviorSanitizer (build folder build-asan/).
#   --tsan   builds and runs them under ThreadSanitizer instead (build folder build-tsan/);
#            run it before landing changes to threaded code.
#   -jN      (any other arguments go to the build) also limits how many tests run at a time.
# The test programs run in shuffled order; the seed is printed so a failure can be replayed
# (ZELKO_TEST_SEED=N fixes it).
#   --help   prints these lines and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
  --help|-h)
    echo "Usage: bash Tools/run-tests.sh [--tsan] [build arguments, such as -jN]"
    sed -n '2,/^set -euo/{/^set -euo/d; s/^# \{0,1\}//p}' "$0"
    exit 0 ;;
esac
mode=asan
if [ "${1:-}" = "--tsan" ]; then mode=tsan; shift; fi
if [ "$mode" = tsan ]; then
  sanitize=thread
  build="${ZELKO_BUILD_DIR:-$root/build-tsan}"
  # GCC's thread sanitizer is a shared library that the engine's own operators new and delete
  # stand over; clang links a static one whose operators clash with them.
  compilers=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
  compiler=g++
else
  sanitize=address,undefined
  build="${ZELKO_BUILD_DIR:-$root/build-asan}"
  compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  compiler=clang++
fi
bash "$root/Tools/install-dependencies.sh" tests
# No include may run up the layers (seconds, before the build).
python3 "$root/Tools/check-layers.py"
# Every class of the game is found by its name: a header of its own name holds it.
python3 "$root/Tools/check-game-classes.py"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# A build folder configured with another compiler is configured afresh: CMake keeps the compiler
# a folder was first set up with. (The mode's own compiler keeps the folder and its objects.)
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$compiler\(-[0-9.]*\)\?\$" "$build/CMakeCache.txt"; then
  echo "reconfiguring $build with $compiler"
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles" "$build/build.ninja"
fi
if [ ! -f "$build/build.ninja" ]; then
  # The address-sanitized tree is built with clang, so the tree is checked by both compilers (the
  # player and the benchmarks build with GCC).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${compilers[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="" -DCMAKE_C_FLAGS_RELWITHDEBINFO="" \
    -DZELKO_SANITIZE="$sanitize" -DZELKO_WERROR=ON -DZELKO_UNITY_BUILD=ON
fi
rm -rf "$build/test-shader-cache" "$build/test-image-cache"  # entries of a builder since relinked are never found again
cmake --build "$build" "$@"
seed="${ZELKO_TEST_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}"
echo "test order seed: $seed (replay with ZELKO_TEST_SEED=$seed)"
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$seed"
# intercept_tls_get_addr=0: this toolchain's leak check takes a loaded library's thread-local block
# that sits 16 bytes into a page for an old C library's block, reads the allocator's own header as
# that block's bounds and crashes at exit ("Tracer caught signal 11"), in about one run in a few
# hundred. Without the interception nothing held in those blocks goes unseen: the blocks are
# allocations of the dynamic loader, which the leak check scans as roots.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:allocator_may_return_null=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Mesa under LeakSanitizer: the one suppression file (LLVM's exit-time frees), never
# fast_unwind_on_malloc=0 (it deadlocks in the unwinder while LLVM registers its code), and no
# program terminates its EGL display (that unloads the driver with its blocks still counted).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/Tools/lsan-suppressions.txt:print_suppressions=0}"
# Mesa under ThreadSanitizer: the one suppression file (a race inside the software rasterizer).
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:suppressions=$root/Tools/tsan-suppressions.txt}"
# llvmpipe's rasterizer threads, few: the tests run side by side.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
# Tests run as many at a time as the build's -jN asks (every core when none is given): each
# sanitized player test holds about a gigabyte.
test_jobs="$(nproc)"
for arg in "$@"; do
  case "$arg" in -j[0-9]*) test_jobs="${arg#-j}" ;; esac
done
ctest --test-dir "$build" --output-on-failure -j "$test_jobs"
