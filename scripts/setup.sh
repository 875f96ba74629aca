#!/usr/bin/env bash
# Installs what this machine lacks (Debian packages, npm dependencies). Safe to run again: it only
# installs what is missing or out of date.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

APT_PACKAGES=(
  # host build
  cmake ninja-build g++ pkg-config clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev libgl-dev
  nlohmann-json3-dev zlib1g-dev libzip-dev libsodium-dev libbrotli-dev libspdlog-dev libfmt-dev qtkeychain-qt6-dev libpulse-dev
  libgtest-dev libgmock-dev g++-mingw-w64-x86-64
  # Qt's own texts (file dialogs, message boxes) in Portuguese
  qt6-translations-l10n
  # fuzzing the parsers of outside input (libFuzzer and the sanitizers come with clang's runtime)
  clang libclang-rt-14-dev
  # the Windows implementations run under Wine
  wine64
  # test peers and displays
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools pulseaudio pulseaudio-utils chromium openssl
  kamailio kamailio-websocket-modules kamailio-tls-modules fonts-noto-color-emoji openbox wmctrl x11-utils
  dunst xclip trayer xdotool faketime
  # readers the report PDF exports are checked with, and Arial's metrics for their widths
  qpdf poppler-utils fonts-liberation
  # the web UI and the stand-in server
  nodejs npm
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  # node and npm may come from elsewhere on this machine; only ask apt for them when absent.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    filtered=()
    for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
    missing=("${filtered[@]}")
  fi
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci only when the lock file changed since the last install.
npm_ci() {
  local dir="$1"
  [ -f "$dir/package-lock.json" ] || return 0
  local stamp="$dir/node_modules/.qlm-lock-sha"
  local want; want="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "setup: npm ci in ${dir#"$ROOT"/}"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$want" >"$stamp"
  fi
}
npm_ci "$ROOT/web"
npm_ci "$ROOT/devserver"
