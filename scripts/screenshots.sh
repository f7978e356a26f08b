#!/usr/bin/env bash
# Renders the README's pictures: the window with the Chinese demo scenario, every page the
# plug-in has, into docs/screenshots/ (pages not built yet are named on stderr).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S "$root" -B build >/dev/null
cmake --build build --parallel "$(nproc)" --target qka-host
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/hostapp/qka-host gui examples/gui_demo.json --screenshots "$out"
mkdir -p docs/screenshots
cp "$out"/*.png docs/screenshots/
