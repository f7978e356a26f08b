#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKA_BUILD_TESTS=OFF -DQKA_BUILD_BENCH=OFF
echo "built:"
find build -maxdepth 3 -type f \( -name '*.so' -o -name 'qka-*' \) -perm -u+x -printf '  %p\n' | sort
