#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds into build/.
# Idempotent; works as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic xvfb xauth poppler-utils
  clang libclang-rt-14-dev
  # the lock panes ask the X server through xcb; their test types keys on an Xvfb of its own
  libxcb1-dev
  # the display face when IPAGothic is missing (Noto Sans Mono CJK JP)
  fonts-noto-cjk
  # the printing tests choose IPAMincho as a second installed face
  fonts-ipafont-mincho
  # Qt's own Japanese texts for its buttons and dialogs
  qt6-translations-l10n
  # lrelease builds our translation of the Qt texts qtbase_ja lacks (res/translations)
  qt6-l10n-tools
  # a window manager for the window tests under Xvfb (focus returns to the window after a
  # dialog closes, as on a desktop)
  openbox
  # the encoding guess breaks ties with uchardet; nkf is the guess's outside check
  libuchardet-dev nkf
  # the batch tool's man page and the desktop metainfo check
  help2man appstream
  # the print-format tests choose DejaVu Sans; the batch tool's test builds an EUC-JP locale
  fonts-dejavu-core locales
  # the view draws emoji held as table codes from the colour emoji face
  fonts-noto-color-emoji
  # .ci/run: its checks are Python, and the format check is clang-format 14
  python3 clang-format
  # the Dask example (examples/dask) and its test, on the system Python
  python3-dask python3-distributed
  # bench/stream/threads.py reads each run's peak memory from GNU time
  time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# QUILLORY_PRESET: a configure preset that builds into build/ (CI passes "ci": -Werror).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset "${QUILLORY_PRESET:-default}" >/dev/null
cmake --build build -j "$jobs"
