#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless:
# once in a normal build, once under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

# The credential-store test, skipped above, against a real keyring: a private
# D-Bus session with gnome-keyring, its keyring files in a throw-away folder.
# The keyring needs a non-empty password to be created without a prompt.
keyring_home=$(mktemp -d)
XDG_DATA_HOME="$keyring_home" XDG_CACHE_HOME="$keyring_home/cache" CALVENOR_REAL_KEYRING=1 \
    dbus-run-session -- bash -c 'echo -n "calvenor-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        ./build/bin/core_tests --gtest_filter="RealKeyring*"'
rm -rf "$keyring_home"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCALVENOR_SANITIZE=ON -DCALVENOR_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
# With LeakSanitizer: a test whose process ends with memory of the program's
# own unreachable fails. The suppressions name libraries, never the program.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
