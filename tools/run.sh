#!/usr/bin/env bash
# Installs what is missing, builds the client for a game server on this machine
# and the scripted local game server, starts that server with a short
# demonstration session (it logs the character Wren in, whose first settings
# come from tools/demo_character.cfg) and starts the client against it. With
# SOUNDPACK_DIR set, the server also serves the files of that folder as the
# sound pack on 127.0.0.1:80, which the client installs in the background.
#
# The build tree is configured only when it is new; later runs build only what
# changed. To build the client for the real game host instead:
#   cmake -S . -B build -DEMBERMOOR_GAME_HOST=<host name> && cmake --build build --target embermoor
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${BUILD_DIR:-build-local}
port=3102

# A second run while one is going would fail against the first one's server.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run.sh: port $port on 127.0.0.1 is busy: another run.sh (or game server) is running; close it first" >&2
  exit 1
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBERMOOR_BUILD_TESTS=OFF -DEMBERMOOR_BUILD_BENCH=OFF \
    -DEMBERMOOR_GAME_HOST=localhost -DEMBERMOOR_WEB_HOST=localhost >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target embermoor embermoor-game-server

# The demonstration character's first settings: the tabbed channel window, the
# function keys and the compass on (all off for a new character), so that the
# session shows every panel. Written only when the character has no settings
# yet; from then on the client keeps the player's own choices there.
if [ -n "${HOME:-}" ]; then
  config="$HOME/.config/Embermoor"
  if [ ! -e "$config/char_configs/Wren.cfg" ]; then
    mkdir -p "$HOME/.config" && { [ -d "$config" ] || mkdir -m 700 "$config"; } &&
      { [ -d "$config/char_configs" ] || mkdir -m 700 "$config/char_configs"; } &&
      cp tools/demo_character.cfg "$config/char_configs/Wren.cfg" || true
  fi
fi

# The server makes a fresh certificate authority each run and writes it once
# it holds the port; the client trusts it (and only it) through SSL_CERT_FILE.
ca="$build/local-game-server-ca.pem"
log="$build/local-game-server.log"
: >"$log"
pack=()
[ -n "${SOUNDPACK_DIR:-}" ] && pack=(--soundpack "$SOUNDPACK_DIR")
"$build/tools/embermoor-game-server" --script tools/demo_session.txt --port "$port" --ca-out "$ca" \
  --record "$build/local-game-server-received.txt" "${pack[@]}" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q listening "$log" && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "run.sh: the local game server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.05
done
SSL_CERT_FILE="$ca" "$build/client/embermoor" "$@"
