#!/bin/sh
# Builds the register and starts it. Without --data-dir it runs on a demo shop kept in the build
# folder (created on first use from data/demo). Further arguments go to the program.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

"$ROOT/scripts/install-deps.sh"
cmake --preset release >/dev/null
cmake --build --preset release --target vendaro manual

BIN="$ROOT/build/release/src/vendaro"
case " $* " in
    *" --data-dir "* | *" --data-dir="* | *" --help "* | *" --version "*)
        exec "$BIN" "$@" ;;
esac

DEMO="$ROOT/build/release/demo-data"
if [ ! -e "$DEMO/Kasomat.cfg" ]; then
    mkdir -p "$DEMO"
    cp -R "$ROOT/data/demo/." "$DEMO/"
    echo "Demo data folder created: $DEMO"
fi
exec "$BIN" --data-dir "$DEMO" "$@"
