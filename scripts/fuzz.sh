#!/bin/bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     SECONDS per target (default 60); targets default to all
# The working corpus stays in the build folder (QV_FUZZ_BUILD, default build-fuzz); the seeds and regressions
# are tests/data/fuzz/<target>/ (and tests/data/recordset/ for the record files). An input that crashes a
# target is copied to tests/data/fuzz/<target>/, where the unit test tst_fuzzregressions replays it; the
# script then ends with exit code 1.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(recordset registryhive language pathvariables popupmenu zipcheck)
build=${QV_FUZZ_BUILD:-build-fuzz}
# The targets write small files for every input: a memory file system keeps them fast.
[ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
        -DBUILD_TESTING=OFF -DQV_GUI_TESTS=OFF
fi
cmake --build "$build" -j"${QV_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

failed=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    regressions="tests/data/fuzz/$target"
    mkdir -p "$corpus" "$artifacts"
    rm -f "$artifacts"/*
    seeds=()
    [ -d "$regressions" ] && seeds+=("$regressions")
    [ "$target" = recordset ] && seeds+=(tests/data/recordset)
    echo "== fuzz_$target for ${seconds}s"
    if ! "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}"; then
        failed=1
        mkdir -p "$regressions"
        for found in "$artifacts"/*; do
            [ -f "$found" ] || continue
            cp "$found" "$regressions/" && echo "regression fixture: $regressions/$(basename "$found")"
        done
    fi
done
exit $failed
