#!/usr/bin/env bash
# Installs, as root with apt-get, every Debian package that building the client,
# running it and running its tests need. Quiet when everything is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config python3 openssl
  libwxgtk3.2-dev libssl-dev portaudio19-dev libvorbisidec-dev libogg-dev
  zlib1g-dev libpng-dev libx11-dev libxtst-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  clang libclang-rt-14-dev
  nginx-light
)

# One query for all of them.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# nginx-light is here for its binary alone: a test starts /usr/sbin/nginx on a
# loopback port of its own. Its package would start the system's nginx on
# port 80 (which tools/run.sh's local game server needs) and enable it at
# boot. A policy-rc.d that refuses every start keeps it stopped during the
# install (one already present is the administrator's and stays as it is,
# ours is removed afterwards); a service that this install brought is then
# disabled, so it does not start at the next boot either.
policy=/usr/sbin/policy-rc.d
created_policy=
new_nginx=
if [[ " ${missing[*]} " == *" nginx-light "* ]]; then
  if ! dpkg-query -W -f='${Status}' nginx 2>/dev/null | grep -q 'install ok installed'; then
    new_nginx=1
  fi
  if [ ! -e "$policy" ]; then
    trap '[ -z "$created_policy" ] || rm -f "$policy"' EXIT
    printf '#!/bin/sh\n# Written by install-deps.sh for the time of its install: start no service.\nexit 101\n' >"$policy"
    chmod 755 "$policy"
    created_policy=1
  fi
fi

apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

if [ -n "$new_nginx" ]; then
  deb-systemd-helper disable nginx.service >/dev/null 2>&1 || true
  update-rc.d nginx disable >/dev/null 2>&1 || true
fi
