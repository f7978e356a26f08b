#!/usr/bin/env bash
# Builds the release configuration in build/ and runs every benchmark (build/bench/**/qka-bench-*):
# keyword analysis, QR detection, the server under load and the server against hostile clients.
# Benchmarks are never tests: run them by hand and read the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKA_BUILD_BENCH=ON
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
while IFS= read -r bench; do
    echo "== $(basename "$bench")"
    "$bench" || { echo "$(basename "$bench") failed" >&2; status=1; }
    echo
done < <(find build/bench -type f -name 'qka-bench-*' -perm -u+x | sort)
exit $status
