#!/usr/bin/env bash
# The demo: until the demo game exists, runs the app headless for a few frames.
set -euo pipefail
SKIFF="$1"
echo "demo: the demo game is not built yet; running the host headless for a few frames"
"$SKIFF" demo
