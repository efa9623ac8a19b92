# Sourced by the benchmark scripts after WORK is set: qvsafe runs with HOME, XDG_* and QV_SYSTEM_STATE_DIR below
# WORK/home, so the machine's settings stay untouched.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export XDG_CACHE_HOME=$WORK/home/.cache XDG_STATE_HOME=$WORK/home/.local/state
export XDG_RUNTIME_DIR=$WORK/home/run QV_SYSTEM_STATE_DIR=$WORK/home/system TMPDIR=$WORK/home/tmp
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$QV_SYSTEM_STATE_DIR" "$TMPDIR"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
