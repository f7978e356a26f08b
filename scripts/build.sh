#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [extra cmake arguments...]: configures and builds one configuration.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?build folder}
shift
bash "$root/scripts/configure.sh" "$dir" "$@"
cmake --build "$dir" --parallel "$(nproc)"
