#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, several at once.
# Seeds come from fuzz/corpus/<name>/ when present; the working corpus stays in the build.
set -euo pipefail
build=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
# fontconfig and Cairo keep caches for the life of the process (tests/lsan.supp).
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
jobs=$(nproc)
status=0
pids=()
names=()
shopt -s nullglob
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  name=${name#fuzz_}
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  ( cd "$work" && "$OLDPWD/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 corpus "${seeds[@]}" >log.txt 2>&1 ) &
  pids+=($!)
  names+=("$name")
  # Keep at most $jobs fuzzers running.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} ok"
  else
    echo "fuzz: ${names[$i]} FAILED"; tail -n 60 "$build/fuzz-work/${names[$i]}/log.txt"; status=1
  fi
done
exit $status
