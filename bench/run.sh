#!/usr/bin/env bash
# Benchmarks of the backup run against cp -a and rsync -a.
#
#   bench/run.sh [--small-files N] [--mixed-files N] [--mixed-mib M] [--rounds R] [--work DIR] [--no-build]
#                [--no-full]   (only the no-op runs and their memory: quick on the full-size sets)
#
# Builds a Release qvsafe into /work/build-release (override with BUILD_DIR), generates the two data sets
# with gen_data.py (kept in WORK/data between runs), then measures in alternating rounds, each timed command
# starting from the state its reference starts from:
#   full      qvsafe into an empty destination  vs  cp -a and rsync -a into an empty destination
#   no-op     qvsafe on an up-to-date backup    vs  rsync -a on an up-to-date copy
#   memory    peak resident size (/usr/bin/time) of qvsafe full and no-op on the small-files set
# qvsafe runs with HOME, XDG_* and QV_SYSTEM_STATE_DIR in WORK/home, so the machine's settings stay untouched.
# Results (median seconds per command, ratios) go to stdout and WORK/results.txt.
set -euo pipefail

SCRIPT_DIR=$(cd "$(dirname "$0")" && pwd)
SRC_DIR=$(dirname "$SCRIPT_DIR")
BUILD_DIR=${BUILD_DIR:-/work/build-release}
WORK=/tmp/qvbench
SMALL_FILES=100000
MIXED_FILES=20000
MIXED_MIB=1024
ROUNDS=5
BUILD=1
FULL=1

while [[ $# -gt 0 ]]; do
    case $1 in
        --small-files) SMALL_FILES=$2; shift 2 ;;
        --mixed-files) MIXED_FILES=$2; shift 2 ;;
        --mixed-mib) MIXED_MIB=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --work) WORK=$2; shift 2 ;;
        --no-build) BUILD=0; shift ;;
        --no-full) FULL=0; shift ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done

for tool in rsync /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install rsync time python3)" >&2; exit 2; }
done

if [[ $BUILD == 1 ]]; then
    cmake -S "$SRC_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$BUILD_DIR" --target qvsafe -j2
fi
QVSAFE=$(find "$BUILD_DIR" -name qvsafe -type f -perm -u+x | head -1)
[[ -x $QVSAFE ]] || { echo "qvsafe not found in $BUILD_DIR" >&2; exit 2; }

mkdir -p "$WORK/data" "$WORK/home" "$WORK/dest" "$WORK/jobs"
RESULTS=$WORK/results.txt
: >"$RESULTS"

# Private settings for qvsafe.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/home/.cache XDG_STATE_HOME=$WORK/home/.local/state
export XDG_RUNTIME_DIR=$WORK/home/run QV_SYSTEM_STATE_DIR=$WORK/home/system TMPDIR=$WORK/home/tmp
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$QV_SYSTEM_STATE_DIR" "$TMPDIR"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

log() { echo "$*" | tee -a "$RESULTS"; }

dataset() { # NAME -> path of the generated set
    local name=$1 dir=$WORK/data/$1-$2
    if [[ ! -f $dir.done ]]; then
        rm -rf "$dir"
        if [[ $name == small ]]; then
            python3 "$SCRIPT_DIR/gen_data.py" small "$dir" --files "$SMALL_FILES" >&2
        else
            python3 "$SCRIPT_DIR/gen_data.py" mixed "$dir" --files "$MIXED_FILES" --total-mib "$MIXED_MIB" >&2
        fi
        touch "$dir.done"
    fi
    echo "$dir"
}

# The job backing SRC up into DST (qvsafe puts the copy below DST).
make_job() { # JOB SRC DST
    python3 "$SCRIPT_DIR/make_job.py" "$1" "$2/" "$3/"
}

fresh() { rm -rf "$1"; mkdir -p "$1"; sync; }

# Runs a command under /usr/bin/time; appends "seconds maxrss_kib" to FILE. Fails on a non-zero exit.
timed() { # FILE command...
    local out=$1; shift
    /usr/bin/time -f "%e %M" -o "$out.last" "$@" >/dev/null 2>"$out.err" || {
        echo "command failed: $* (see $out.err)" >&2; cat "$out.err" >&2; exit 1; }
    cat "$out.last" >>"$out"
}

median() { # FILE column -> median of that column
    awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }

qv_run() { "$QVSAFE" /start "$1"; }

# Checks that DST holds the same tree as SRC (names, sizes, contents by rsync's checksum).
check_copy() { # SRC DST
    local diffs
    diffs=$(rsync -rnc --delete --out-format='%n' "$1/" "$2/" | grep -v '/$' | head -5 || true)
    if [[ -n $diffs ]]; then
        echo "backup of $1 in $2 differs from the source:" >&2; echo "$diffs" >&2; exit 1
    fi
}

bench_full() { # SET SRC
    local set=$1 src=$2 t=$WORK/times-full-$1
    local job=$WORK/jobs/full-$set.qvb dq=$WORK/dest/q-$set dc=$WORK/dest/c-$set dr=$WORK/dest/r-$set
    rm -f "$t".*; make_job "$job" "$src" "$dq"
    # One warm-up round (page cache, first-start work) that is not counted, with a check of the copy.
    fresh "$dq"; qv_run "$job"; check_copy "$src" "$dq"
    fresh "$dc"; cp -a "$src" "$dc/"
    for ((i = 1; i <= ROUNDS; i++)); do
        fresh "$dq"; timed "$t.qvsafe" "$QVSAFE" /start "$job"
        fresh "$dc"; timed "$t.cp" cp -a "$src" "$dc/"
        fresh "$dr"; timed "$t.rsync" rsync -a "$src" "$dr/"
        fresh "$dr"; timed "$t.rsyncfs" rsync -a --fsync "$src" "$dr/"
    done
    local q c r f
    q=$(median "$t.qvsafe" 1); c=$(median "$t.cp" 1); r=$(median "$t.rsync" 1); f=$(median "$t.rsyncfs" 1)
    log "full/$set: qvsafe ${q}s, cp -a ${c}s, rsync -a ${r}s, rsync -a --fsync ${f}s;" \
        "qvsafe/cp = $(ratio "$q" "$c"), qvsafe/rsync = $(ratio "$q" "$r"), qvsafe/rsync-fsync = $(ratio "$q" "$f")"
    log "full/$set: peak RSS qvsafe $(median "$t.qvsafe" 2) KiB"
}

bench_noop() { # SET SRC
    local set=$1 src=$2 t=$WORK/times-noop-$1
    local job=$WORK/jobs/noop-$set.qvb dq=$WORK/dest/qn-$set dr=$WORK/dest/rn-$set
    rm -f "$t".*; make_job "$job" "$src" "$dq"
    fresh "$dq"; qv_run "$job"; qv_run "$job"
    fresh "$dr"; rsync -a "$src" "$dr/"; rsync -a "$src" "$dr/"
    for ((i = 1; i <= ROUNDS; i++)); do
        timed "$t.qvsafe" "$QVSAFE" /start "$job"
        timed "$t.rsync" rsync -a "$src" "$dr/"
    done
    check_copy "$src" "$dq"
    local q r
    q=$(median "$t.qvsafe" 1); r=$(median "$t.rsync" 1)
    log "no-op/$set: qvsafe ${q}s, rsync -a ${r}s;" \
        "qvsafe/rsync = $(ratio "$q" "$r")"
    log "no-op/$set: peak RSS qvsafe $(median "$t.qvsafe" 2) KiB"
}

log "qvsafe $(git -C "$SRC_DIR" rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores," \
    "$(uname -r), rounds $ROUNDS"
SMALL=$(dataset small "$SMALL_FILES")
log "small: $SMALL_FILES files, $(du -sm "$SMALL" | cut -f1) MiB"
[[ $FULL == 1 ]] && bench_full small "$SMALL"
bench_noop small "$SMALL"
MIXED=$(dataset mixed "$MIXED_FILES-$MIXED_MIB")
log "mixed: $MIXED_FILES files, $(du -sm "$MIXED" | cut -f1) MiB"
[[ $FULL == 1 ]] && bench_full mixed "$MIXED"
bench_noop mixed "$MIXED"
rm -rf "$WORK/dest"
