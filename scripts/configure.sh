#!/usr/bin/env bash
# scripts/configure.sh BUILD_DIR [extra cmake arguments...]: configures one build folder the way
# every script does (Ninja and ccache where the machine has them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?build folder}
shift
extra=()
# A folder configured before keeps its generator: CMake refuses to switch it.
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    extra+=(-G Ninja)
fi
# ccache, when the machine has it, only saves time: the result is the same.
if command -v ccache >/dev/null 2>&1; then
    extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The scripts build whole folders, mostly from nothing: libraries compile in batches (an argument
# -DQKA_UNITY_BUILD=OFF after this one still wins).
extra+=(-DQKA_UNITY_BUILD=ON)
cmake -S "$root" -B "$dir" "${extra[@]}" "$@" >/dev/null
