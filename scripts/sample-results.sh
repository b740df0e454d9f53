#!/usr/bin/env bash
# Writes the result files of the package samples with zorfit (after a change of the engine
# that changes results on purpose). tests/batch compares them with what zorfit computes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zorfit=${1:-$root/build/zorfit}
cd "$root/package"
for name in DEMO1 DEMO2 DICHTE MURKS; do
  "$zorfit" -o "$name.ERG" "$name" "$name.ZOR" 2>/dev/null
done
