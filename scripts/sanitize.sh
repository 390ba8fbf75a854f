#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole suite there (SQLite and a throwaway
# PostgreSQL server). Any sanitizer report fails the test that caused it.
#   scripts/sanitize.sh [ctest arguments, e.g. -R inifile]
# TESS_ASAN_JOBS sets the build's parallel jobs (default: all cores).
set -eu
cd "$(dirname "$0")/.."
build=build-asan
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
fi
headers=$(find common runtime platform programs demo tests -name '*.h' 2>/dev/null | sort | md5sum)
if [ "$headers" != "$(cat "$build/.headers" 2>/dev/null)" ]; then
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  echo "$headers" > "$build/.headers"
fi
cmake --build "$build" -- -j"${TESS_ASAN_JOBS:-$(nproc)}"

# Leaks inside Qt's and the system libraries' one-time allocations are not
# ours; everything else is reported.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

. scripts/pgserver.sh
trap pg_stop EXIT
pg_start
ctest --test-dir "$build" --output-on-failure -j"${TESS_ASAN_TEST_JOBS:-1}" "$@"
