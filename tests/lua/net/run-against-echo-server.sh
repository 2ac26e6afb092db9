#!/usr/bin/env bash
# Runs a Lua network test in a live host against a live echo server:
#   run-against-echo-server.sh SKIFF FILE [ECHO-SERVER OPTIONS...]
# starts `SKIFF echo-server --port 0 OPTIONS`, reads the port from its first line, then runs
# `SKIFF script FILE` with SKIFF_ECHO_PORT set. Every wait is bounded; the server is stopped at the end.
set -u
skiff=$1
file=$2
shift 2
out=$(mktemp)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$out"' EXIT
"$skiff" echo-server --port 0 "$@" >"$out" 2>&1 &
server=$!
port=""
for _ in $(seq 1 200); do
    port=$(sed -n 's/^echo-server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$port" ]; then
    echo "the echo server did not start:" >&2
    cat "$out" >&2
    exit 1
fi
SKIFF_ECHO_PORT=$port "$skiff" script "$file" --seconds 60
