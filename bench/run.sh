#!/usr/bin/env bash
# Benchmarks of qvsafe against the tools users know, in one invocation, with alternating rounds.
#
#   bench/run.sh [--only LIST] [--rounds R] [--small-files N] [--mixed-files N] [--mixed-mib M] [--large-mib M]
#                [--verify-files N] [--verify-mib M] [--zip-files N] [--work DIR] [--no-build]
#   CPU=1 bench/run.sh ...   compares user+system CPU seconds instead of elapsed seconds
#
# LIST is a comma-separated choice of (default: all of them)
#   full      qvsafe into an empty destination  vs  cp -a, rsync -a (and cp -a + sync, the same durability)
#             on the small set (a), the mixed set (b) and the large file (c)
#   noop      qvsafe on an up-to-date backup    vs  rsync -a on an up-to-date copy, sets (a) and (b)
#   changed   the same after 1% of the files got a new modification time (the same for both), sets (a), (b)
#   verify    a run with verification (CHK) minus the same run without it  vs  md5sum over source and copy
#   zip       a zipped item (one archive per file)  vs  `zip -q -j` once per file
#   memory    peak resident size (/usr/bin/time) of qvsafe full and no-op on the small set (a)
#   restore   `qvsafe --restore` of a backup of the mixed set (b) into an empty folder  vs  cp -a of the backup
#   tree      the restore tree of a backup of the small set (a): first level, and a name search  vs  find -iname
#   tick      CPU time of the background instance's one-second tick over 100 automatic-backup definitions
#   prune     `qvsafe --prune --keep-last 0` of a backup of 100,000 files with 10% historized copies  vs
#             `find -name PATTERN -delete` over the same copies (prune_data.py)
# Sets: (a) 100,000 small files in a deep tree, (b) 20,000 mixed files of 1 GiB, (c) one 4 GiB file, all
# from gen_data.py (deterministic, names with spaces and non-ASCII letters), kept in WORK/data between runs.
# Every timed command starts from the state its reference starts from (empty or up-to-date destination, the
# source in the page cache, after a sync; before full copies the rest of the cache is dropped when root). qvsafe is the Release build in BUILD_DIR (default /work/build-release) and runs
# with HOME, XDG_* and QV_SYSTEM_STATE_DIR below WORK/home, so the machine's settings stay untouched. Medians
# and ratios (qvsafe / reference) go to stdout and WORK/results.txt.
set -euo pipefail

SCRIPT_DIR=$(cd "$(dirname "$0")" && pwd)
SRC_DIR=$(dirname "$SCRIPT_DIR")
BUILD_DIR=${BUILD_DIR:-/work/build-release}
WORK=/tmp/qvbench
ONLY=full,noop,changed,verify,zip,memory,restore,tree,tick,prune
ROUNDS=5
SMALL_FILES=100000
MIXED_FILES=20000
MIXED_MIB=1024
LARGE_MIB=4096
VERIFY_FILES=2000
VERIFY_MIB=1024
ZIP_FILES=10000
BUILD=1

while [[ $# -gt 0 ]]; do
    case $1 in
        --only) ONLY=$2; shift 2 ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        --small-files) SMALL_FILES=$2; shift 2 ;;
        --mixed-files) MIXED_FILES=$2; shift 2 ;;
        --mixed-mib) MIXED_MIB=$2; shift 2 ;;
        --large-mib) LARGE_MIB=$2; shift 2 ;;
        --verify-files) VERIFY_FILES=$2; shift 2 ;;
        --verify-mib) VERIFY_MIB=$2; shift 2 ;;
        --zip-files) ZIP_FILES=$2; shift 2 ;;
        --work) WORK=$2; shift 2 ;;
        --no-build) BUILD=0; shift ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
wanted() { [[ ",$ONLY," == *",$1,"* ]]; }

for tool in rsync zip md5sum /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install rsync zip time python3)" >&2; exit 2; }
done
if [[ $BUILD == 1 ]]; then
    cmake -S "$SRC_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQV_BENCH=ON >/dev/null
    cmake --build "$BUILD_DIR" --target qvsafe qv_bench_restoretree qv_bench_schedulertick -j2
fi
QVSAFE=$BUILD_DIR/bin/qvsafe
[[ -x $QVSAFE ]] || { echo "qvsafe not found in $BUILD_DIR" >&2; exit 2; }

mkdir -p "$WORK/data" "$WORK/home" "$WORK/dest" "$WORK/jobs"
RESULTS=$WORK/results.txt
: >"$RESULTS"
. "$SCRIPT_DIR/own-home.sh"

log() { echo "$*" | tee -a "$RESULTS"; }
fresh() { rm -rf "$1"; mkdir -p "$1"; sync; }
# Before a full copy: the page cache holds the source and nothing else of the runs before (where the cache can
# be dropped), so that no command pays for evicting what another one left behind.
settle() { # SRC
    sync
    if [[ -w /proc/sys/vm/drop_caches ]]; then echo 3 >/proc/sys/vm/drop_caches; fi
    find "$1" -type f -print0 | xargs -0 cat >/dev/null
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Runs a command under /usr/bin/time and appends "seconds peak-KiB" to FILE (seconds: elapsed, or user+system
# with CPU=1). Fails on a non-zero exit.
timed() { # FILE command...
    local out=$1; shift
    /usr/bin/time -f "%e %U %S %M" -o "$out.last" "$@" >/dev/null 2>"$out.err" || {
        echo "command failed: $* (see $out.err)" >&2; cat "$out.err" >&2; exit 1; }
    if [[ ${CPU:-0} == 1 ]]; then awk '{printf "%.2f %s\n", $2 + $3, $4}' "$out.last" >>"$out"
    else awk '{print $1, $4}' "$out.last" >>"$out"; fi
}
med() { awk '{print $1}' "$1" | median; } # FILE -> median seconds
peak() { awk '{print $2}' "$1" | sort -g | tail -1; } # FILE -> largest peak KiB

# The generated set NAME (generator arguments follow), reused between runs.
dataset() { # NAME ARGS...
    local dir=$WORK/data/$1; shift
    if [[ ! -f $dir.done ]]; then
        rm -rf "$dir"; python3 "$SCRIPT_DIR/gen_data.py" "$@" "$dir" >&2; touch "$dir.done"
    fi
    echo "$dir"
}
small_set() { dataset "small-$SMALL_FILES" small --files "$SMALL_FILES"; }
mixed_set() { dataset "mixed-$MIXED_FILES-$MIXED_MIB" mixed --files "$MIXED_FILES" --total-mib "$MIXED_MIB"; }
large_set() { dataset "large-$LARGE_MIB" large --total-mib "$LARGE_MIB"; }

# The job backing SRC up into DST (qvsafe puts the copy below DST); options of make_job.py first.
make_job() { python3 "$SCRIPT_DIR/make_job.py" "$@"; }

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
    rm -f "$t".*; make_job "$job" "$src/" "$dq/"
    # One warm-up round that is not counted, with a check of the copy.
    fresh "$dq"; timed "$t.warm" "$QVSAFE" /start "$job"; check_copy "$src" "$dq"
    fresh "$dc"; cp -a "$src" "$dc/"
    for ((i = 1; i <= ROUNDS; i++)); do
        fresh "$dq"; settle "$src"; timed "$t.qvsafe" "$QVSAFE" /start "$job"; rm -rf "$dq"
        fresh "$dc"; settle "$src"; timed "$t.cp" cp -a "$src" "$dc/"
        fresh "$dc"; settle "$src"; timed "$t.cpsync" sh -c 'cp -a "$1" "$2/" && sync' cp-sync "$src" "$dc"
        fresh "$dr"; settle "$src"; timed "$t.rsync" rsync -a "$src" "$dr/"
    done
    local q c s r
    q=$(med "$t.qvsafe"); c=$(med "$t.cp"); s=$(med "$t.cpsync"); r=$(med "$t.rsync")
    log "full/$set: qvsafe ${q}s, cp -a ${c}s, cp -a + sync ${s}s, rsync -a ${r}s; qvsafe/cp = $(ratio "$q" "$c")," \
        "qvsafe/(cp+sync) = $(ratio "$q" "$s"), qvsafe/rsync = $(ratio "$q" "$r")"
    if [[ $set == small ]]; then log "memory/full/$set: peak RSS qvsafe $(peak "$t.qvsafe") KiB"; fi
    rm -rf "$dq" "$dc" "$dr"
}

# Gives every 100th file of SRC (in a fixed order) the modification time BASE + ROUND: the same 1% changes
# for qvsafe and rsync, and the contents stay as generated.
change_one_percent() { # SRC ROUND
    find "$1" -type f -printf '%P\n' | LC_ALL=C sort | awk 'NR % 100 == 1' |
        (cd "$1" && xargs -d '\n' touch -m -d "@$((1600000000 + $2))")
}

# The run on an up-to-date backup (no-op), or after 1% of the files changed (changed).
bench_update() { # KIND SET SRC
    local kind=$1 set=$2 src=$3 t=$WORK/times-$1-$2
    local job=$WORK/jobs/update-$set.qvb dq=$WORK/dest/qu-$set dr=$WORK/dest/ru-$set
    rm -f "$t".*; make_job "$job" "$src/" "$dq/"
    fresh "$dq"; "$QVSAFE" /start "$job" >/dev/null 2>&1; "$QVSAFE" /start "$job" >/dev/null 2>&1
    fresh "$dr"; rsync -a "$src" "$dr/"; rsync -a "$src" "$dr/"
    for ((i = 1; i <= ROUNDS; i++)); do
        if [[ $kind == changed ]]; then change_one_percent "$src" "$i"; fi
        # Alternating which one runs first after the change; each starts after a sync, so that neither pays
        # for writing back what the other left (a settings file's fsync would commit it all).
        if ((i % 2)); then
            sync; timed "$t.qvsafe" "$QVSAFE" /start "$job"; sync; timed "$t.rsync" rsync -a "$src" "$dr/"
        else
            sync; timed "$t.rsync" rsync -a "$src" "$dr/"; sync; timed "$t.qvsafe" "$QVSAFE" /start "$job"
        fi
    done
    check_copy "$src" "$dq"
    local q r
    q=$(med "$t.qvsafe"); r=$(med "$t.rsync")
    log "$kind/$set: qvsafe ${q}s, rsync -a ${r}s; qvsafe/rsync = $(ratio "$q" "$r")"
    if [[ $set == small && $kind == noop ]]; then log "memory/noop/$set: peak RSS qvsafe $(peak "$t.qvsafe") KiB"; fi
    rm -rf "$dq" "$dr"
}

bench_verify() {
    local src t=$WORK/times-verify dq=$WORK/dest/verify plain=$WORK/jobs/verify-plain.qvb chk=$WORK/jobs/verify-chk.qvb
    src=$(dataset "verify-$VERIFY_FILES-$VERIFY_MIB" mixed --files "$VERIFY_FILES" --total-mib "$VERIFY_MIB")
    rm -f "$t".*; make_job "$plain" "$src/" "$dq/"; make_job --verify "$chk" "$src/" "$dq/"
    fresh "$dq"; "$QVSAFE" /start "$chk" >/dev/null 2>&1 # warm-up
    for ((i = 1; i <= ROUNDS; i++)); do
        fresh "$dq"; timed "$t.without" "$QVSAFE" /start "$plain"
        fresh "$dq"; timed "$t.with" "$QVSAFE" /start "$chk"
        timed "$t.md5" sh -c 'find "$1" "$2" -type f -print0 | xargs -0 md5sum' md5 "$src" "$dq"
    done
    local w n m v
    w=$(med "$t.with"); n=$(med "$t.without"); m=$(med "$t.md5"); v=$(awk -v a="$w" -v b="$n" 'BEGIN{printf "%.2f", a-b}')
    log "verify: $VERIFY_FILES files / $(du -sm "$src" | cut -f1) MiB: run with CHK ${w}s, without ${n}s," \
        "verification ${v}s; md5sum source+copy ${m}s; verification/md5sum = $(ratio "$v" "$m")"
    rm -rf "$dq"
}

bench_zip() {
    local src t=$WORK/times-zip dq=$WORK/dest/zip-q dz=$WORK/dest/zip-z job=$WORK/jobs/zip.qvb
    src=$(dataset "zip-$ZIP_FILES" small --files "$ZIP_FILES")
    rm -f "$t".*; make_job --zip "$job" "$src/" "$dq/"
    # zip once per file, the archives numbered in one flat folder.
    local zipper='cd "$1" && n=0 && find . -type f -print0 | while IFS= read -r -d "" f; do
        n=$((n + 1)); zip -q -j "$2/$n.zip" "$f"; done'
    for ((i = 1; i <= ROUNDS; i++)); do
        fresh "$dq"; timed "$t.qvsafe" "$QVSAFE" /start "$job"
        fresh "$dz"; timed "$t.zip" bash -c "$zipper" zip-each "$src" "$dz"
    done
    [[ $(find "$dq" -name '*.zip' | wc -l) == "$ZIP_FILES" ]] || { echo "qvsafe made the wrong number of archives" >&2; exit 1; }
    local q z
    q=$(med "$t.qvsafe"); z=$(med "$t.zip")
    log "zip: $ZIP_FILES files: qvsafe ${q}s, zip per file ${z}s; qvsafe/zip = $(ratio "$q" "$z")"
    rm -rf "$dq" "$dz"
}

# A backup of SRC made by qvsafe into DST (the job of make_job.py puts the copy of SRC right into DST).
backed_up() { # NAME SRC DST
    local job=$WORK/jobs/$1.qvb
    make_job "$job" "$2/" "$3/"
    fresh "$3"; "$QVSAFE" /start "$job" >/dev/null 2>&1
    check_copy "$2" "$3"
}

bench_restore() {
    local src t=$WORK/times-restore backup rq=$WORK/dest/restore-q rc=$WORK/dest/restore-c
    src=$(mixed_set)
    rm -f "$t".*
    backup=$WORK/dest/restore-backup
    backed_up restore "$src" "$backup"
    for ((i = 1; i <= ROUNDS; i++)); do
        fresh "$rq"; settle "$backup"; timed "$t.qvsafe" "$QVSAFE" --restore "$backup" --to "$rq"
        fresh "$rc"; settle "$backup"; timed "$t.cp" cp -a "$backup" "$rc/"
    done
    check_copy "$src" "$rq"
    local q c
    q=$(med "$t.qvsafe"); c=$(med "$t.cp")
    log "restore/mixed: $MIXED_FILES files: qvsafe --restore ${q}s, cp -a ${c}s; qvsafe/cp = $(ratio "$q" "$c")"
    rm -rf "$rq" "$rc" "$WORK/dest/restore-backup"
}

bench_tree() {
    local src t=$WORK/times-tree backup
    src=$(small_set)
    rm -f "$t".*
    backup=$WORK/dest/tree-backup
    backed_up tree "$src" "$backup"
    local files; files=$(find "$backup" | wc -l)
    for ((i = 1; i <= ROUNDS; i++)); do
        timed "$t.search" "$BUILD_DIR/bin/qv_bench_restoretree" "$backup" bericht
        "$BUILD_DIR/bin/qv_bench_restoretree" "$backup" bericht >>"$t.report"
        timed "$t.find" find "$backup" -iname '*bericht*'
    done
    local s f
    s=$(med "$t.search"); f=$(med "$t.find")
    log "tree/small: $files entries; $(tail -1 "$t.report"); search process ${s}s, find -iname ${f}s;" \
        "search/find = $(ratio "$s" "$f")"
    rm -rf "$WORK/dest/tree-backup"
}

bench_prune() {
    local t=$WORK/times-prune template=$WORK/data/prune-$SMALL_FILES work=$WORK/dest/prune
    if [[ ! -f $template.done ]]; then
        rm -rf "$template"; python3 "$SCRIPT_DIR/prune_data.py" --files "$SMALL_FILES" "$template"; touch "$template.done"
    fi
    rm -f "$t".*
    local copies='*_??.??.???? ??-??-??.*'
    local total versions
    total=$(find "$template" -type f | wc -l); versions=$(find "$template" -type f -name "$copies" | wc -l)
    for ((i = 1; i <= ROUNDS; i++)); do
        rm -rf "$work"; cp -a "$template" "$work"; sync
        timed "$t.qvsafe" "$QVSAFE" --prune "$work" --keep-last 0
        [[ $(find "$work" -type f | wc -l) == $((total - versions)) ]] || { echo "qvsafe --prune left copies" >&2; exit 1; }
        rm -rf "$work"; cp -a "$template" "$work"; sync
        timed "$t.find" find "$work" -type f -name "$copies" -delete
    done
    local q f
    q=$(med "$t.qvsafe"); f=$(med "$t.find")
    log "prune: $total files, $versions historized: qvsafe --prune ${q}s, find -delete ${f}s; qvsafe/find = $(ratio "$q" "$f")"
    rm -rf "$work"
}

log "qvsafe $(git -C "$SRC_DIR" rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores, $(uname -r)," \
    "rounds $ROUNDS, $([[ ${CPU:-0} == 1 ]] && echo "CPU seconds" || echo "elapsed seconds")"
if wanted full || wanted noop || wanted changed || wanted memory; then
    SMALL=$(small_set)
    log "small (a): $SMALL_FILES files, $(du -sm "$SMALL" | cut -f1) MiB"
    if wanted full || wanted memory; then bench_full small "$SMALL"; fi
    if wanted noop || wanted memory; then bench_update noop small "$SMALL"; fi
    if wanted changed; then bench_update changed small "$SMALL"; fi
fi
if wanted full || wanted noop || wanted changed; then
    MIXED=$(mixed_set)
    log "mixed (b): $MIXED_FILES files, $(du -sm "$MIXED" | cut -f1) MiB"
    if wanted full; then bench_full mixed "$MIXED"; fi
    if wanted noop; then bench_update noop mixed "$MIXED"; fi
    if wanted changed; then bench_update changed mixed "$MIXED"; fi
fi
if wanted full; then
    LARGE=$(large_set)
    log "large (c): one file of $LARGE_MIB MiB"
    bench_full large "$LARGE"
fi
if wanted verify; then bench_verify; fi
if wanted zip; then bench_zip; fi
if wanted restore; then bench_restore; fi
if wanted tree; then bench_tree; fi
if wanted prune; then bench_prune; fi
if wanted tick; then log "tick: $("$BUILD_DIR/bin/qv_bench_schedulertick" 100 5000)"; fi
rm -rf "$WORK/dest"
