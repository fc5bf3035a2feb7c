#!/usr/bin/env bash
# Installs every build and test dependency on a fresh Debian 12 machine.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libpq-dev postgresql postgresql-client
  libpcre2-dev libcurl4-openssl-dev libssh-dev nettle-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev
  clang libclang-rt-14-dev
  openssh-server openssh-client python3 locales time procps
  libsimdjson-dev
  qt6-base-dev libqscintilla2-qt6-dev xvfb xauth
)

export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales the value-parsing tests switch to.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$' || ! locale -a 2>/dev/null | grep -qi '^fr_FR.utf8$'; then
  for l in de_DE.UTF-8 fr_FR.UTF-8 en_US.UTF-8; do
    $SUDO sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen
  done
  $SUDO locale-gen >/dev/null
fi
echo "dependencies ready"
