#!/usr/bin/env bash
# Installs what is missing, builds the client for a game server on this machine
# and the scripted local game server, starts that server with a short
# demonstration session and starts the client against it. With SOUNDPACK_DIR
# set, the server also serves the files of that folder as the sound pack on
# 127.0.0.1:80, which the client installs in the background.
#
# To build the client for the real game host instead:
#   cmake -S . -B build -DEMBERMOOR_GAME_HOST=<host name> && cmake --build build --target embermoor
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${BUILD_DIR:-build-local}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBERMOOR_BUILD_TESTS=OFF -DEMBERMOOR_BUILD_BENCH=OFF \
  -DEMBERMOOR_GAME_HOST=localhost -DEMBERMOOR_WEB_HOST=localhost >/dev/null
cmake --build "$build" -j "$(nproc)" --target embermoor embermoor-game-server

# The server makes a fresh certificate authority each run; the client trusts
# it (and only it) through SSL_CERT_FILE.
ca="$build/local-game-server-ca.pem"
pack=()
[ -n "${SOUNDPACK_DIR:-}" ] && pack=(--soundpack "$SOUNDPACK_DIR")
"$build/tools/embermoor-game-server" --script tools/demo_session.txt --port 3102 --ca-out "$ca" \
  --record "$build/local-game-server-received.txt" "${pack[@]}" >"$build/local-game-server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q listening "$build/local-game-server.log" 2>/dev/null && break
  sleep 0.1
done
SSL_CERT_FILE="$ca" "$build/client/embermoor" "$@"
