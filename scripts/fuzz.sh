#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds every libFuzzer target of fuzz/ with clang in build-fuzz/ and
# runs each for SECONDS (default 30) from its seeds in fuzz/corpus/NAME/. Fails on the first crash;
# the input that crashed is kept in build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-30}

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo  \
    -DCMAKE_CXX_COMPILER=clang++ -DQKA_BUILD_FUZZ=ON -DQKA_BUILD_TESTS=OFF -DQKA_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null

mapfile -t names < <(find fuzz -maxdepth 1 -name 'fuzz_*.cpp' -printf '%f\n' | sed 's/^fuzz_//; s/\.cpp$//' | sort)
if [ ${#names[@]} -eq 0 ]; then
    echo "no fuzz targets"
    exit 0
fi
cmake --build build-fuzz --parallel "$(nproc)" --target "${names[@]/#/fuzz_}"

# Full stacks at allocation: Qt is built without frame pointers, and the leak suppressions that
# name a Qt function (scripts/lsan.supp) only match a stack that reaches it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz/artifacts
for name in "${names[@]}"; do
    echo "== fuzz $name for ${seconds}s"
    # New inputs go to a work folder; the seeds in the repository stay as they are.
    work=build-fuzz/corpus/$name
    mkdir -p "$work"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    log=build-fuzz/fuzz_$name.log
    status=0
    "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$name-" "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
    tail -n 25 "$log"
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$name failed (exit $status); crashing input in build-fuzz/artifacts/" >&2
        exit 1
    fi
done
