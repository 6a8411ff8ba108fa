#!/bin/sh
# Runs the two fuzzers side by side. An input that crashes or hangs one is kept in BUILD/findings; give it
# to that fuzzer as its only argument to see the fault again.
#
# usage: fuzz.sh BUILD SECONDS    goes on from what earlier runs have gathered in BUILD/corpus
#        fuzz.sh BUILD brief      the same inputs every time, from nothing
set -eu

build=$1
how_long=$2
export UBSAN_OPTIONS=print_stacktrace=1
export ASAN_OPTIONS=handle_abort=1:quarantine_size_mb=32:clear_shadow_mmap_threshold=16777216

run() {
    name=$1
    log=$build/$name.log
    launcher=
    if [ "$how_long" = brief ]; then
        # Without what differs from run to run: the hints from comparisons, the second run of an input that
        # seemed to leak (leaks are still reported at the end) and, where the host allows, random addresses.
        set -- -seed=1 -runs=2000 -use_cmp=0 -use_memmem=0 -detect_leaks=0
        if setarch -R true 2>/dev/null; then
            launcher="setarch -R"
        fi
    else
        mkdir -p "$build/corpus/$name"
        set -- -max_total_time="$how_long" "$build/corpus/$name"
    fi
    if $launcher "$build/$name" -max_len=2048 -timeout=30 -entropic=0 -print_funcs=0 \
        -artifact_prefix="$build/findings/$name-" "$@" >"$log" 2>&1; then
        echo "$name: $(grep DONE "$log")"
    else
        grep -v '^#' "$log" | tail -n 80
        return 1
    fi
}

mkdir -p "$build/findings"
run fuzz_files &
files=$!
status=0
run fuzz_guest || status=1
wait $files || status=1
exit $status
