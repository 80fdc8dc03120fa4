#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program. The program finds
# our source manager beside itself; its default source is the virtual
# flatbed, so scanning works without a scanner. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BUILD_DIR=${VELLUMIX_BUILD_DIR:-build}
exec "$BUILD_DIR/bin/vellumix" "$@"
