#!/usr/bin/env bash
# Builds Davudor and opens it. Its data files are read and written in the folder you run this from.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j 2 --target davudor >/dev/null
exec "$root/build/libexec/davudor/Davudor"
