#!/usr/bin/env bash
# The demo: packs demo/content into a package, serves its remote configuration on loopback, and runs the
# host headless through the boot into the demo's scripts, then prints the screen. (The full demo game,
# with its content server updates and game server, comes later.)
set -euo pipefail
SKIFF="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${SKIFF_DEMO_OUT:-$ROOT/build/demo}"
rm -rf "$OUT"
mkdir -p "$OUT/server/1.0.0" "$OUT/package/Setup"

"$SKIFF" pack "$ROOT/demo/content" "$OUT/package/ResFiles"
# Packaged-resources mode: the configuration names the resource folder and asks for no update.
printf 'GAMERESOURCES1@res/\nLogState@1\n' > "$OUT/server/1.0.0/config.txt"

"$SKIFF" serve "$OUT/server" --port 0 > "$OUT/serve.log" 2>&1 &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null || true' EXIT
URL=""
for _ in $(seq 1 100); do
    URL="$(sed -n 's/^serving .* at \(http[^ ]*\) .*/\1/p' "$OUT/serve.log")"
    [[ -n "$URL" ]] && break
    sleep 0.05
done
[[ -n "$URL" ]] || { echo "demo: the content server did not start"; cat "$OUT/serve.log"; exit 1; }

cat > "$OUT/package/Setup/GameSetting.xml" <<XML
<settings><gameconfig channel="demo" version="1.0.0" server="$URL" gameid="com.skiff.demo" versioncode="1"/></settings>
XML

echo "demo: content server at $URL; running the host headless for 90 frames"
"$SKIFF" run "$OUT/package" --data "$OUT/data" --frames 90 --dump-ui --screenshot "$OUT/title.png" | tee "$OUT/ui.txt"
echo "demo: the screen as text in $OUT/ui.txt, as a picture in $OUT/title.png"
