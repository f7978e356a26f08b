#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a normal build, the
# AddressSanitizer + UBSan build, the ThreadSanitizer build of the concurrency tests, and the
# fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/check-includes.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# A throw-away PostgreSQL cluster (Unix socket in a temporary folder) for the server tests' PostgreSQL
# rows (NAME_pg); without it they skip.
pg_dir=$(mktemp -d /tmp/qka-pg-XXXXXX)
stop_cluster() {
    bash "$root/scripts/pg-cluster.sh" stop "$pg_dir" || true
    rm -rf "$pg_dir"
}
trap stop_cluster EXIT
QKA_TEST_PG=$(bash scripts/pg-cluster.sh start "$pg_dir")
export QKA_TEST_PG

run_suite() {
    local dir=$1; shift
    echo "== build $dir"
    bash scripts/build.sh "$dir" "$@"
    echo "== test $dir"
    (cd "$dir" && ctest --output-on-failure --parallel "$jobs" -LE screenshot)
}

# Tests on explicitly: build/ may have been configured without them by scripts/demo.sh.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKA_BUILD_TESTS=ON -DQKA_BUILD_BENCH=ON
# Screenshots of the configuration widgets need a real X server (pictures in build/screenshots/).
echo "== screenshots build"
(cd build && QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure -L screenshot)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug "-DQKA_SANITIZE=address;undefined" -DQKA_BUILD_TESTS=ON -DQKA_BUILD_BENCH=OFF

# ThreadSanitizer: only the tests labelled "concurrency" (CTest LABELS), and only the targets
# they need. Qt is not instrumented: see scripts/tsan.supp and tests/tsan/.
echo "== build build-tsan"
bash scripts/configure.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKA_SANITIZE=thread -DQKA_BUILD_BENCH=OFF
mapfile -t tsan_tests < <(cd build-tsan && ctest -L concurrency -N | sed -n 's/^ *Test *#[0-9]*: *//p')
cmake --build build-tsan --parallel "$jobs" --target "${tsan_tests[@]}"
echo "== test build-tsan"
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp second_deadlock_stack=1"
(cd build-tsan && ctest --output-on-failure --parallel "$jobs" -L concurrency)

# libFuzzer targets (fuzz/): a clang build in build-fuzz/, each target for 30 s from its seeds.
bash scripts/fuzz.sh 30
