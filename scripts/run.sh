#!/usr/bin/env bash
# Sets everything up, then starts the windowed program (arguments: a file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -x build/shell/quillory ]; then
  exec build/shell/quillory "$@"
fi
exec build/cli/quillory-batch "${@:---help}"
