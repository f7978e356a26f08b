#!/usr/bin/env bash
# Installs what is missing, builds, and replays the demo scenario: the plug-in runs inside the
# stand-in host against the embedded server, and the journal of what it did is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKA_BUILD_TESTS=OFF -DQKA_BUILD_BENCH=OFF
echo "== qka-host replay examples/demo.json --records" >&2
build/hostapp/qka-host replay examples/demo.json --records
