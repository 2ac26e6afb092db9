#!/usr/bin/env bash
# The demo: builds the demo game's content (pictures and sounds generated, bundles packed, version lists
# written) as the application's snapshot and two server versions, serves it and a game server on
# loopback, and boots the host twice on a fresh data folder: first against v1 (first-run extraction, then
# the update), then against v2 (only what changed is fetched). Headless runs play themselves; with
# --window both runs open a window where the mouse is the finger, and play themselves whenever nobody has
# touched the window for three seconds.
#   run-demo.sh SKIFF [--window]
set -euo pipefail
SKIFF="$1"
shift
WINDOW=0
[[ "${1:-}" == "--window" ]] && WINDOW=1
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${SKIFF_DEMO_OUT:-$ROOT/build/demo}"
START=$(date +%s.%N)

rm -rf "$OUT"
mkdir -p "$OUT"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/skiff-demo.XXXXXX")"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { echo "demo: $*"; }

# ---- Content ----

# build_variant NAME: the content tree of one version, packed into $WORK/pack-NAME and sorted into the
# server's folders: game files (bundles), data files (configuration tables) and the add-asset bundle.
build_variant() {
    local name="$1" tree="$WORK/content-$1" pack="$WORK/pack-$1"
    cp -r "$ROOT/demo/content" "$tree"
    cp -r "$ROOT/demo/variants/$name/." "$tree/"
    python3 "$ROOT/tools/demo/make-media.py" "$name" "$tree"
    "$SKIFF" pack "$tree" "$pack" > "$WORK/pack-$name.log"
    mkdir -p "$pack.game" "$pack.data" "$pack.add"
    local file base
    for file in "$pack"/*; do
        base="$(basename "$file")"
        case "$base" in
            *addast*) cp "$file" "$pack.add/" ;;
            *_configtable_*) cp "$file" "$pack.data/" ;;
            *) cp "$file" "$pack.game/" ;;
        esac
    done
    local part
    for part in game data add; do "$SKIFF" ver "$pack.$part" "$pack.$part.list" >> "$WORK/pack-$name.log"; done
}

# publish NAME: puts a version's files and lists in the content server's tree.
publish() {
    local pack="$WORK/pack-$1" res="$OUT/server/res"
    rm -rf "$res"
    mkdir -p "$res/android" "$res/data"
    cp "$pack.game/"* "$pack.add/"* "$res/android/"
    cp "$pack.data/"* "$res/data/"
    cp "$pack.game.list" "$res/android/filever.txt"
    cp "$pack.add.list" "$res/android/addfilever.txt"
    cp "$pack.data.list" "$res/data/configver.txt"
}

say "building the content: pictures and sounds generated, bundles packed, version lists written"
for variant in package v1 v2; do build_variant "$variant"; done

# The application package: settings (written once the servers are up) and the snapshot of resources.
mkdir -p "$OUT/package/Setup" "$OUT/package/ResFiles"
cp "$WORK/pack-package.game/"* "$WORK/pack-package.data/"* "$OUT/package/ResFiles/"
cp "$WORK/pack-package.game.list" "$OUT/package/ResFiles/filever.txt"
cp "$WORK/pack-package.data.list" "$OUT/package/ResFiles/configver.txt"

# ---- Servers ----

# wait_for_line LOG SED-EXPRESSION: the first match of the expression in the log, within 10 seconds.
wait_for_line() {
    local found=""
    for _ in $(seq 1 200); do
        found="$(sed -n "$2" "$1")"
        [[ -n "$found" ]] && break
        sleep 0.05
    done
    echo "$found"
}

mkdir -p "$OUT/server/1.0.0"
"$SKIFF" serve "$OUT/server" --port 0 > "$WORK/serve.log" 2>&1 &
PIDS+=($!)
"$SKIFF" echo-server --port 0 > "$WORK/echo.log" 2>&1 &
PIDS+=($!)
URL="$(wait_for_line "$WORK/serve.log" 's/^serving .* at \(http[^ ]*\) .*/\1/p')"
GAME_PORT="$(wait_for_line "$WORK/echo.log" 's/^echo-server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p')"
[[ -n "$URL" ]] || { say "the content server did not start"; cat "$WORK/serve.log"; exit 1; }
[[ -n "$GAME_PORT" ]] || { say "the game server did not start"; cat "$WORK/echo.log"; exit 1; }
say "content server at $URL, game server at 127.0.0.1:$GAME_PORT"

cat > "$OUT/package/Setup/GameSetting.xml" <<XML
<settings><gameconfig channel="demo" version="1.0.0" server="$URL" gameid="com.skiff.demo" versioncode="1"/></settings>
XML
cat > "$OUT/server/1.0.0/config.txt" <<TXT
GAMERESOURCES1@res/
LogState@1
GameVersion@1
AddAsset@1
GameServer@127.0.0.1:$GAME_PORT
TXT
# The phone's part: a login that succeeds a moment after it is asked for.
cat > "$WORK/native.json" <<'JSON'
{ "gamelogin": { "messages": [ { "text": "LOGIN|{\"uid\":1001,\"name\":\"demo-player\"}", "after": 0.2 } ] } }
JSON

# ---- Runs ----

# The lines a reader wants while a run goes: the preload screen's labels as they change and what the
# scripts report; everything else stays in the run's log.
show_progress() {
    awk '
        /^demo: / { print "  " $0; fflush(); next }
        /^\[preload\] / { sub(/^\[preload\] /, ""); print "  preload: " $0; fflush() }
    '
}

# run_logged LOG COMMAND...: runs COMMAND in the background with its output in LOG, shows its progress
# lines as they come, and returns its status. In the background so that Ctrl-C and a kill of this script
# reach the cleanup at once, which then stops the command too.
run_logged() {
    local log="$1"
    shift
    # Made here, not by the background command's redirection, so that tail never looks before it exists.
    : > "$log"
    "$@" > "$log" 2>&1 &
    local pid=$!
    PIDS+=("$pid")
    tail -n +1 -f --pid="$pid" "$log" | show_progress &
    local shown=$!
    local status=0
    wait "$pid" || status=$?
    wait "$shown" 2>/dev/null || true
    return "$status"
}

# run NAME: one boot on the shared data folder, headless or in a window; its log, picture, UI tree and
# sound are kept.
run() {
    # Headless, a run that stops playing is cut off; a window is open as long as someone plays in it.
    local name="$1" autoplay=1 where="headless" window=() limit=(timeout 300)
    if ((WINDOW)); then
        autoplay=window where="in a window" window=(--window) limit=()
    fi
    say "run $name: booting the host $where on the data folder $OUT/data"
    local status=0
    SKIFF_DEMO_AUTOPLAY=$autoplay run_logged "$OUT/$name.log" "${limit[@]}" "$SKIFF" run "$OUT/package" \
        --data "$OUT/data" "${window[@]}" --native "$WORK/native.json" --print-preload --audio-out "$OUT/$name.wav" \
        --screenshot "$OUT/$name.png" --dump-ui || status=$?
    # The UI tree is the dump after the last frame: from its first root line, without the log lines that
    # the shutdown writes after it.
    sed -n '/^[A-Za-z][A-Za-z0-9_]* \[[-0-9]/,$p' "$OUT/$name.log" | grep -v '^\[\|^demo: ' > "$OUT/$name-ui.txt" || true
    if ((status != 0)); then
        say "run $name failed with status $status; its log is $OUT/$name.log"
        tail -20 "$OUT/$name.log"
        exit 1
    fi
    if ((WINDOW)) && ! grep -q "^demo: autoplay finished" "$OUT/$name.log"; then
        say "the window of run $name was closed before the game played to its end; its log is $OUT/$name.log"
        exit 0
    fi
    if ! grep -q "^demo: autoplay finished" "$OUT/$name.log"; then
        say "run $name did not play to its end; its log is $OUT/$name.log"
        exit 1
    fi
    say "run $name ended: screenshot $OUT/$name.png; UI tree ($(wc -l < "$OUT/$name-ui.txt") objects) in" \
        "$OUT/$name-ui.txt, the demo's screen at its top level:"
    sed -n '/^DemoCanvas /,/^[A-Za-z]/{/^  [A-Za-z]/p}' "$OUT/$name-ui.txt"
}

# downloads NAME: the files the run fetched ("Update file:" lines of its log), one name a line.
downloads() { sed -n 's/.*Update file: .*\/\([^/?]*\)?r=.*/\1/p' "$OUT/$1.log"; }

# fetched_versions NAME: "name|MD5" of each file the run fetched, the MD5 from that version's lists, so a
# file fetched again only counts twice when the same bytes came twice.
fetched_versions() {
    local file
    for file in $(downloads "$1"); do
        cat "$WORK/pack-$1".*.list | awk -F'|' -v f="$file" '$1 == f { print $1 "|" $2 }'
    done
}

# bytes_of NAME FILES...: the total size of those files in the version's lists.
bytes_of() {
    local name="$1" total=0 size file
    shift
    for file in "$@"; do
        size="$(cat "$WORK/pack-$name".*.list | awk -F'|' -v f="$file" '$1 == f { print $3 }')"
        total=$((total + ${size:-0}))
    done
    echo "$total"
}

publish v1
run v1
publish v2
run v2

# ---- Summary ----

END=$(date +%s.%N)
say "summary"
for name in v1 v2; do
    mapfile -t fetched < <(downloads "$name")
    frames="$(sed -n 's/^demo: autoplay finished at frame \([0-9]*\)/\1/p' "$OUT/$name.log")"
    sproto="$(grep -c '^demo: game server reply .*(sproto' "$OUT/$name.log" || true)"
    pb="$(grep -c '^demo: game server reply .*(pb' "$OUT/$name.log" || true)"
    echo "  run $name: ${#fetched[@]} files downloaded ($(bytes_of "$name" "${fetched[@]}") bytes: ${fetched[*]});" \
        "game-server messages echoed back: $sproto in sproto, $pb in pb; $frames frames"
done
duplicates="$( (fetched_versions v1; fetched_versions v2) | sort | uniq -d | tr '\n' ' ')"
[[ -z "$duplicates" ]] && echo "  nothing was downloaded twice" || echo "  downloaded twice: $duplicates"
awk -v s="$START" -v e="$END" 'BEGIN { printf "  %.1f seconds in all\n", e - s }'
echo "  pictures: $OUT/v1.png $OUT/v2.png; UI trees: $OUT/v1-ui.txt $OUT/v2-ui.txt; sound: $OUT/v1.wav $OUT/v2.wav"
