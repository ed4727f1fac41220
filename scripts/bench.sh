#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; each prints its ratios last.
# Extra arguments go to every benchmark (e.g. --benchmark_repetitions=5).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTHERMO_BUILD_BENCH=ON \
  -DTHERMO_BUILD_TESTS=OFF
cmake --build build/bench -j"$(nproc)"
for b in build/bench/bench/*_bench; do
  printf '\n### %s\n' "$(basename "$b")"
  "$b" --benchmark_color=false "$@"
done
