#!/usr/bin/env bash
# Sets up (packages, build) and runs the whole test suite, without a display (the
# screen reader test makes a virtual one of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --screen-reader
export QT_QPA_PLATFORM=offscreen
cd build && ctest --output-on-failure -j "$(nproc)"
