#!/usr/bin/env bash
# Runs the libFuzzer programs of a fuzz build (all, or the one named) for SECONDS each. Each starts from its
# seed corpus fuzz/corpus/NAME and keeps what it finds in BUILD/corpus/NAME, out of git; a crash, leak or
# time-out is written to BUILD/artifacts/NAME/ and fails the run (add the input to the seed corpus as a
# regression case when the fault is fixed). Prints a line per target: CPU seconds, executions, edges.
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
failed=0
summary=()
for target in "${names[@]}"; do
    program="$BUILD_DIR/fuzz/fuzz_$target"
    [[ -x "$program" ]] || { echo "no fuzz target named '$target' (looked for $program)" >&2; exit 2; }
    found="$BUILD_DIR/corpus/$target"; artifacts="$BUILD_DIR/artifacts/$target"; log="$BUILD_DIR/logs/$target.log"
    mkdir -p "$found" "$artifacts" "$(dirname "$log")"
    echo "== $target ($seconds s)"
    status=0
    /usr/bin/time -f "%U %S" -o "$log.time" "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$found" "$SOURCE_DIR/fuzz/corpus/$target" \
        >"$log" 2>&1 || status=$?
    cpu="$(tail -n 1 "$log.time" 2>/dev/null | awk '{printf "%.0f", $1 + $2}' || echo "?")"
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")"
    edges="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")"
    verdict="clean"
    if ((status != 0)); then verdict="FAILED (see $log)"; failed=1; tail -n 30 "$log"; fi
    summary+=("$(printf '%-22s cpu %6s s  executions %10s  edges %6s  %s' "$target" "$cpu" "$runs" "$edges" "$verdict")")
done
printf '%s\n' "${summary[@]}"
exit "$failed"
