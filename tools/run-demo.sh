#!/usr/bin/env bash
# The demo. Until the demo game exists, the host runs headless for a few frames and prints its screen.
set -euo pipefail
SKIFF="$1"
"$SKIFF" demo
