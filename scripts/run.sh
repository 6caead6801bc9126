#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on its default
# local database (~/DrCalvenor/calvenor.db).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVENOR_BUILD_TESTS=OFF -DCALVENOR_BUILD_BENCH=OFF
cmake --build build --target calvenor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Aucun affichage (DISPLAY) : lancez ce script depuis une session graphique." >&2
    exit 1
fi
exec ./build/bin/calvenor
