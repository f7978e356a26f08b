#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a normal build, then the
# AddressSanitizer + UBSan build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    echo "== build $dir"
    bash scripts/build.sh "$dir" "$@"
    echo "== test $dir"
    (cd "$dir" && ctest --output-on-failure --parallel "$jobs")
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug "-DQKA_SANITIZE=address;undefined" -DQKA_BUILD_BENCH=OFF
