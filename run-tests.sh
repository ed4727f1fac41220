#!/usr/bin/env bash
# Builds everything and runs every test: natively, once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the window's
# bus thread under ThreadSanitizer, and the Windows build under Wine.
# Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# Every build here treats the project's warnings as errors, so that none
# comes back; a build of one's own stays lenient.
werror=-DTHERMO_WERROR=ON

step() { printf '\n=== %s ===\n' "$*"; }

step "Linux build and tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror"
cmake --build build/native -j"$jobs"
ctest --test-dir build/native -j"$jobs"

step "Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTHERMO_SANITIZE=ON "$werror"
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize -j"$jobs"

step "Linux tests of the window's bus thread under ThreadSanitizer"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DTHERMO_SANITIZE_THREAD=ON "$werror"
cmake --build build/tsan -j"$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir build/tsan -j"$jobs" -L threads

step "Windows build and tests under Wine"
scripts/test-windows.sh build/windows "$werror"

step "The README's install, into a temporary home"
scripts/check-install.sh

step "Packages (.deb, RPM and Windows zip), checked by their contents"
scripts/package.sh "$werror"
scripts/check-packages.sh

step "All tests passed"
