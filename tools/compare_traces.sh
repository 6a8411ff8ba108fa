#!/bin/sh
# Builds two revisions and compares where every interrupt lands in each, over ten emulated seconds of the
# sample disk, of the FreeDOS(98) boot with keys typed, and of the game-like scene. Any difference is printed
# and makes the exit status 1. A revision of "." is the working tree as it stands.
#
# Usage: compare_traces.sh REV_A REV_B
#   JOBS          the build's parallel jobs (4)
#   FREEDOS_IMAGE the image to boot (../shared/guests/freedos98.hdm); its scene is skipped when it is absent
#   TRACE_DIR     where the sources, builds and traces go (build/traces)
set -eu

[ $# -eq 2 ] || { echo "usage: compare_traces.sh REV_A REV_B" >&2; exit 2; }
top=$(git rev-parse --show-toplevel)
jobs=${JOBS:-4}
image=${FREEDOS_IMAGE:-$top/../shared/guests/freedos98.hdm}
traces=${TRACE_DIR:-$top/build/traces}
mkdir -p "$traces"

# Prints the folder that holds the revision's sources.
sources_of() {
    if [ "$1" = . ]; then
        echo "$top"
        return
    fi
    commit=$(git -C "$top" rev-parse --verify "$1^{commit}")
    tree="$traces/$commit"
    if [ ! -f "$tree/CMakeLists.txt" ]; then
        rm -rf "$tree"
        mkdir -p "$tree"
        git -C "$top" archive "$commit" | tar -x -C "$tree"
    fi
    echo "$tree"
}

# Builds the trace program of a revision and writes one trace file for each scene into $2.
trace() {
    tree=$(sources_of "$1")
    (cd "$tree" && cmake --preset test --log-level=WARNING >/dev/null &&
        cmake --build --preset test -j "$jobs" --target mge_trace >/dev/null)
    mkdir -p "$2"
    runtime=$(mktemp -d)
    XDG_RUNTIME_DIR=$runtime "$tree/build/test/mge_trace" sample >"$2/sample"
    XDG_RUNTIME_DIR=$runtime "$tree/build/test/mge_trace" game >"$2/game"
    if [ -f "$image" ]; then
        XDG_RUNTIME_DIR=$runtime "$tree/build/test/mge_trace" freedos "$image" >"$2/freedos"
    fi
    rm -rf "$runtime"
}

if [ ! -f "$image" ]; then
    echo "compare_traces.sh: no $image, so the FreeDOS scene is skipped" >&2
fi
rm -rf "$traces/a" "$traces/b"
trace "$1" "$traces/a"
trace "$2" "$traces/b"

status=0
for scene in sample freedos game; do
    [ -f "$traces/a/$scene" ] || continue
    entries=$(grep -vc '^end' "$traces/a/$scene" || true)
    if cmp -s "$traces/a/$scene" "$traces/b/$scene"; then
        echo "$scene: the same, $entries interrupt entries"
    else
        echo "$scene: the traces differ (the first lines of the difference; both traces are in $traces/a and b)"
        diff "$traces/a/$scene" "$traces/b/$scene" | head -20
        status=1
    fi
done
if [ $status -eq 0 ]; then
    rm -rf "$traces/a" "$traces/b"
fi
exit $status
