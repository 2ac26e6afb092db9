#!/usr/bin/env bash
# Runs the libFuzzer programs of a fuzz build (all, or the one named) for SECONDS of CPU time each (the
# fuzzer's own threads included, so a loaded machine does not shorten the run). Each starts from its seed
# corpus fuzz/corpus/NAME and keeps what it finds in BUILD/corpus/NAME, out of git; a crash, leak or
# time-out is written to BUILD/artifacts/NAME/ and fails the run (add the input to the seed corpus as a
# regression case once the fault is fixed). Prints a line per target: CPU seconds, executions, edges.
set -euo pipefail
BUILD_DIR="$1"; SOURCE_DIR="$2"; shift 2
name="${1:-}"; seconds="${2:-60}"
[[ "$name" == "all" ]] && name=""
names=()
if [[ -n "$name" ]]; then names=("$name"); else
    for source in "$SOURCE_DIR"/fuzz/*.cpp; do
        target="$(basename "$source" .cpp)"
        [[ "$target" == ReplayMain ]] || names+=("$target")
    done
fi
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$SOURCE_DIR/fuzz/lsan-suppressions.txt"
ticksPerSecond="$(getconf CLK_TCK)"
INTERRUPTED=72 # libFuzzer's exit status after the SIGINT that ends a run on its CPU budget
failed=0
summary=()
for target in "${names[@]}"; do
    program="$BUILD_DIR/fuzz/fuzz_$target"
    [[ -x "$program" ]] || { echo "no fuzz target named '$target' (looked for $program)" >&2; exit 2; }
    found="$BUILD_DIR/corpus/$target"; artifacts="$BUILD_DIR/artifacts/$target"; log="$BUILD_DIR/logs/$target.log"
    mkdir -p "$found" "$artifacts" "$(dirname "$log")"
    echo "== $target ($seconds CPU s)"
    # Wall time is only a backstop, far above the CPU budget.
    "$program" -max_total_time=$((seconds * 10 + 60)) -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
        -interrupt_exitcode=$INTERRUPTED -artifact_prefix="$artifacts/" "$found" "$SOURCE_DIR/fuzz/corpus/$target" \
        >"$log" 2>&1 &
    pid=$!
    ticks=0; budgetSpent=0
    while kill -0 "$pid" 2>/dev/null; do
        now="$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo "$ticks")"
        ticks="$now"
        if ((ticks >= seconds * ticksPerSecond)); then budgetSpent=1; kill -INT "$pid"; break; fi
        sleep 1
    done
    status=0
    wait "$pid" || status=$?
    ((budgetSpent == 1 && status == INTERRUPTED)) && status=0
    cpu=$((ticks / ticksPerSecond))
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")"
    edges="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")"
    verdict="clean"
    if ((status != 0)); then verdict="FAILED (status $status, see $log)"; failed=1; tail -n 30 "$log"; fi
    summary+=("$(printf '%-22s cpu %6s s  executions %10s  edges %6s  %s' "$target" "$cpu" "$runs" "$edges" "$verdict")")
done
printf '%s\n' "${summary[@]}"
exit "$failed"
