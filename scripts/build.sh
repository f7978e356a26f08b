#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [extra cmake arguments...]: configures and builds one configuration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?build folder}
shift
# ccache, when the machine has it, only saves time: the result is the same.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
