#!/usr/bin/env bash
# Runs the benchmark programs (all, or the one named), writes each JSON report to OUT/NAME.json and prints
# a table of the ratio counters.
set -euo pipefail
BIN_DIR="$1"; OUT_DIR="$2"; shift 2
mkdir -p "$OUT_DIR"
names=()
if [[ $# -gt 0 ]]; then names=("$@"); else
    for program in "$BIN_DIR"/*; do [[ -x "$program" && -f "$program" ]] && names+=("$(basename "$program")"); done
fi
for name in "${names[@]}"; do
    program="$BIN_DIR/$name"
    [[ -x "$program" ]] || { echo "no benchmark named '$name' (looked in $BIN_DIR)" >&2; exit 2; }
    echo "== $name"
    "$program" --benchmark_out="$OUT_DIR/$name.json" --benchmark_out_format=json --benchmark_counters_tabular=true
done
python3 - "$OUT_DIR" "${names[@]}" <<'PY'
import json, sys, os
out = sys.argv[1]
print("\n%-20s %-50s %10s" % ("program", "benchmark", "ratio"))
for name in sys.argv[2:]:
    try:
        report = json.load(open(os.path.join(out, name + ".json")))
    except (OSError, ValueError):
        continue
    for b in report.get("benchmarks", []):
        if "ratio" in b:
            print("%-20s %-50s %10.3f" % (name, b["name"], b["ratio"]))
PY
