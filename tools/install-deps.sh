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
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
