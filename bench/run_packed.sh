#!/usr/bin/env bash
# Benchmarks of the verification and of packed copies.
#
#   bench/run_packed.sh [--verify-files N] [--verify-mib M] [--zip-files N] [--rounds R] [--work DIR] [--no-build]
#   CPU=1 bench/run_packed.sh ...   compares user+system CPU seconds instead of elapsed seconds
#
# verify   a backup run with verification (CHK) minus the same run without it, against md5sum over the source
#          files and their copies (what the verification must read: both sides, whole)
# zip      a full run of a zipped item (one archive per file) against `zip -q -j` run once per file
# Uses the Release build in BUILD_DIR (default /work/build-release) and the data generator gen_data.py;
# qvsafe runs with HOME and XDG_* below WORK/home. Medians of alternating rounds go to WORK/results-packed.txt.
set -euo pipefail

SCRIPT_DIR=$(cd "$(dirname "$0")" && pwd)
SRC_DIR=$(dirname "$SCRIPT_DIR")
BUILD_DIR=${BUILD_DIR:-/work/build-release}
WORK=/tmp/qvbench
VERIFY_FILES=2000
VERIFY_MIB=1024
ZIP_FILES=10000
ROUNDS=3
BUILD=1

while [[ $# -gt 0 ]]; do
    case $1 in
        --verify-files) VERIFY_FILES=$2; shift 2 ;;
        --verify-mib) VERIFY_MIB=$2; shift 2 ;;
        --zip-files) ZIP_FILES=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --work) WORK=$2; shift 2 ;;
        --no-build) BUILD=0; shift ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done

for tool in zip md5sum /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install zip time python3)" >&2; exit 2; }
done
if [[ $BUILD == 1 ]]; then
    cmake -S "$SRC_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$BUILD_DIR" --target qvsafe -j2
fi
QVSAFE=$BUILD_DIR/bin/qvsafe
[[ -x $QVSAFE ]] || { echo "qvsafe not found in $BUILD_DIR" >&2; exit 2; }

mkdir -p "$WORK/data" "$WORK/home" "$WORK/dest" "$WORK/jobs"
RESULTS=$WORK/results-packed.txt
: >"$RESULTS"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/home/.cache XDG_STATE_HOME=$WORK/home/.local/state
export XDG_RUNTIME_DIR=$WORK/home/run QV_SYSTEM_STATE_DIR=$WORK/home/system TMPDIR=$WORK/home/tmp
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$QV_SYSTEM_STATE_DIR" "$TMPDIR"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

log() { echo "$*" | tee -a "$RESULTS"; }
fresh() { rm -rf "$1"; mkdir -p "$1"; sync; }
# Runs a command; prints its elapsed seconds, or with CPU=1 its user+system seconds (the fair measure on a
# machine that other work keeps busy). Fails on a non-zero exit.
seconds() { # command...
    local out=$WORK/last-time
    /usr/bin/time -f "%e %U %S" -o "$out" "$@" >/dev/null 2>"$out.err" || {
        echo "command failed: $*" >&2; cat "$out.err" >&2; exit 1; }
    if [[ ${CPU:-0} == 1 ]]; then awk '{printf "%.2f\n", $2 + $3}' "$out"; else awk '{print $1}' "$out"; fi
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }

dataset() { # NAME ARGS... -> path of the generated set
    local dir=$WORK/data/$1; shift
    if [[ ! -f $dir.done ]]; then
        rm -rf "$dir"; python3 "$SCRIPT_DIR/gen_data.py" "$@" "$dir" >&2; touch "$dir.done"
    fi
    echo "$dir"
}

bench_verify() {
    local src dq=$WORK/dest/verify plain=$WORK/jobs/verify-plain.qvb chk=$WORK/jobs/verify-chk.qvb
    src=$(dataset "verify-$VERIFY_FILES-$VERIFY_MIB" mixed --files "$VERIFY_FILES" --total-mib "$VERIFY_MIB")
    python3 "$SCRIPT_DIR/make_job.py" "$plain" "$src/" "$dq/"
    python3 "$SCRIPT_DIR/make_job.py" --verify "$chk" "$src/" "$dq/"
    local with=() without=() md5=()
    fresh "$dq"; "$QVSAFE" /start "$chk" >/dev/null 2>&1 # warm-up
    for ((i = 1; i <= ROUNDS; i++)); do
        fresh "$dq"; without+=("$(seconds "$QVSAFE" /start "$plain")")
        fresh "$dq"; with+=("$(seconds "$QVSAFE" /start "$chk")")
        md5+=("$(seconds sh -c "find '$src' '$dq' -type f -print0 | xargs -0 md5sum")")
    done
    local w n m v
    w=$(printf '%s\n' "${with[@]}" | median); n=$(printf '%s\n' "${without[@]}" | median)
    m=$(printf '%s\n' "${md5[@]}" | median); v=$(awk -v a="$w" -v b="$n" 'BEGIN{printf "%.2f", a-b}')
    log "verify: $VERIFY_FILES files / $(du -sm "$src" | cut -f1) MiB: run with CHK ${w}s, without ${n}s," \
        "verification ${v}s; md5sum source+copy ${m}s; verification/md5sum = $(ratio "$v" "$m")"
}

bench_zip() {
    local src dq=$WORK/dest/zip-q dz=$WORK/dest/zip-z job=$WORK/jobs/zip.qvb
    src=$(dataset "zip-$ZIP_FILES" small --files "$ZIP_FILES")
    python3 "$SCRIPT_DIR/make_job.py" --zip "$job" "$src/" "$dq/"
    local q=() z=()
    # zip once per file, the archives numbered in one flat folder.
    local zipper='cd "$1" && n=0 && find . -type f -print0 | while IFS= read -r -d "" f; do
        n=$((n + 1)); zip -q -j "$2/$n.zip" "$f"; done'
    for ((i = 1; i <= ROUNDS; i++)); do
        fresh "$dq"; q+=("$(seconds "$QVSAFE" /start "$job")")
        fresh "$dz"; z+=("$(seconds bash -c "$zipper" zip-each "$src" "$dz")")
    done
    local qm zm
    qm=$(printf '%s\n' "${q[@]}" | median); zm=$(printf '%s\n' "${z[@]}" | median)
    log "zip: $ZIP_FILES files: qvsafe ${qm}s, zip per file ${zm}s; qvsafe/zip = $(ratio "$qm" "$zm")"
    [[ $(find "$dq" -name '*.zip' | wc -l) == "$ZIP_FILES" ]] || { echo "qvsafe made the wrong number of archives" >&2; exit 1; }
}

log "qvsafe $(git -C "$SRC_DIR" rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores, rounds $ROUNDS," \
    "$([[ ${CPU:-0} == 1 ]] && echo "CPU seconds" || echo "elapsed seconds")"
bench_verify
bench_zip
rm -rf "$WORK/dest"
