#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program. The program finds
# our source manager beside itself; its default source is the virtual
# flatbed, so scanning works without a scanner. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BUILD_DIR=${VELLUMIX_BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: scanning the virtual flatbed's test page into vellumix-scan.png"
  exec "$BUILD_DIR/bin/vellumix-image" --scan --resolution 150 -o vellumix-scan.png --info
fi
exec "$BUILD_DIR/bin/vellumix" "$@"
