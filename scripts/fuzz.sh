#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds every libFuzzer target of fuzz/ with clang in build-fuzz/ and
# runs each for SECONDS (default 30) from its seeds in fuzz/corpus/NAME/. Fails on the first crash;
# the input that crashed is kept in build-fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-30}

bash scripts/configure.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DQKA_BUILD_FUZZ=ON -DQKA_BUILD_TESTS=OFF -DQKA_BUILD_BENCH=OFF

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

# fuzz_one NAME: runs one target; its output goes to build-fuzz/fuzz_NAME.log.
fuzz_one() {
    local name=$1
    # New inputs go to a work folder; the seeds in the repository stay as they are.
    local work=build-fuzz/corpus/$name
    mkdir -p "$work"
    local seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$name-" "$work" "${seeds[@]}" >"build-fuzz/fuzz_$name.log" 2>&1
}

# One target per core at a time: each still gets its full time.
jobs=$(nproc)
failed=()
for ((i = 0; i < ${#names[@]}; i += jobs)); do
    batch=("${names[@]:i:jobs}")
    pids=()
    for name in "${batch[@]}"; do
        echo "== fuzz $name for ${seconds}s"
        fuzz_one "$name" &
        pids+=($!)
    done
    for k in "${!batch[@]}"; do
        status=0
        wait "${pids[$k]}" || status=$?
        name=${batch[$k]}
        echo "== fuzz $name: exit $status"
        tail -n 25 "build-fuzz/fuzz_$name.log"
        [ "$status" -eq 0 ] || failed+=("$name")
    done
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz targets failed: ${failed[*]}; crashing inputs in build-fuzz/artifacts/" >&2
    exit 1
fi
