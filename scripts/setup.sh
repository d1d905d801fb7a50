#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quarrow need.
# Idempotent: when everything is present it only checks and returns within seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-svg-dev libgl-dev fonts-dejavu-core
  libcurl4-openssl-dev nettle-dev openssl ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  nginx-light tinyproxy curl wget time
  xvfb xauth dbus-daemon
  python3 python3-pycryptodome
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# The packaged nginx and tinyproxy must not start as system services while
# they install (a busy port 80 would fail the installation): the tests start
# their own. A policy file says so for the length of the installation.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod +x "$policy"
  trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The packaged services must not run system-wide: tests start their own on loopback ports.
for svc in nginx tinyproxy; do
  if command -v systemctl >/dev/null 2>&1; then "${sudo[@]}" systemctl disable --now "$svc" >/dev/null 2>&1 || true; fi
  "${sudo[@]}" service "$svc" stop >/dev/null 2>&1 || true
done
