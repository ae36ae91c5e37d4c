#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing) and builds everything
# into build/. Used by scripts/test.sh and scripts/run.sh.
#   setup.sh --screen-reader   also what the screen reader test runs on: Orca with its
#                              speech and accessibility buses, a window manager, xdotool
#                              and the French locale (scripts/test.sh asks for it)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libicu-dev
          libgmp-dev libxxhash-dev libgtest-dev libgmock-dev libcurl4-openssl-dev libzip-dev python3
          fonts-liberation qt6-translations-l10n xvfb xauth)
screen_reader=false
if [ "${1:-}" = "--screen-reader" ]; then
  screen_reader=true
  packages+=(orca at-spi2-core dbus-daemon openbox xdotool speech-dispatcher
             speech-dispatcher-espeak-ng espeak-ng locales)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
# Orca speaks French, as the programs do, in a French UTF-8 locale; the tests also check
# the system's error texts in it.
if $screen_reader && ! locale -a | grep -qx 'fr_FR.utf8'; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  $sudo_cmd locale-gen
fi

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DLEXO_WERROR=$werror
cmake --build build -j "$(nproc)"

