#!/usr/bin/env bash
# Installs what is missing, builds, and replays the demo scenario: the plug-in runs inside the
# stand-in host against the embedded server, and the journal of what it did is printed.
# Standard output is the journal and the records only: installing and building report on
# standard error, so the output can be piped or compared as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh >&2
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKA_BUILD_TESTS=OFF -DQKA_BUILD_BENCH=OFF >&2
echo "== qka-host replay examples/demo.json --records" >&2
build/hostapp/qka-host replay examples/demo.json --records
