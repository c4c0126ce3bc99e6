#!/bin/bash
# Builds the C++ test programs with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs their tests there, on the real embedded engine.
#
# Left out: the window and start-up tests (also the one on a server), which drive the GTK
# program (its libraries are not built for the sanitizers; build/ runs them), and the
# benchmark's generator test (its thousands of generated lines add minutes here and no code
# of the program).
# Leaks are not checked: the engine, loaded by the client library and not instrumented,
# keeps its caches (ICU's among them) until the process ends, and the leak checker's stop
# of every thread at exit breaks down beside the page server's threads. This run is for
# reads and writes out of bounds, use after free and undefined behaviour in our code.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$repo/build-asan"

# Warnings are the main build's gate: instrumented code draws false ones from the optimiser.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=ON -DQZ_WERROR=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_db test_beans test_ledger test_report test_maint \
  test_host

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j2 -E '^(window_|startup_refusals|server_startup)|_NOT_BUILT$'
