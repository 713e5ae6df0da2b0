#!/usr/bin/env bash
# Figures of captures through a host parallel port, on the ppdev stand-in
# running the digitizer model on the wall clock: for each size, RUNS
# captures idle and with BUSY other processes spinning, each with and
# without the right to real-time priority and locked memory (taken away with
# setpriv); then the cost of one status read.
#
# Usage: bench/port_figures.sh [BUILD [RUNS [BUSY [SIZES]]]]
#   defaults: build, 20 runs, 6 busy processes, "low mid high"
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-20}
busy=${3:-6}
sizes=${4:-low mid high}
standin=$build/tests/trisnap/realport/libppdev_standin.so
card=$(mktemp --suffix=.pgm)
loads=()
stop_load() {
  for pid in "${loads[@]}"; do kill "$pid" 2>/dev/null || true; done
  loads=()
}
trap 'stop_load; rm -f "$card"' EXIT

capture() {  # SIZE, then the command's prefix
  local size=$1; shift
  env LD_PRELOAD="$standin" TRISNAP_STANDIN_PATH=/dev/parport-standin \
      TRISNAP_PORT=/dev/parport-standin TRISNAP_STANDIN_SCENE="$card" \
      "$@" "$build/bench/port_capture_bench" "$size" "$runs" 2>/dev/null | tail -n 1
}

for load in idle busy; do
  if [ "$load" = busy ]; then
    for _ in $(seq "$busy"); do sh -c 'while :; do :; done' & loads+=("$!"); done
  fi
  for size in $sizes; do
    echo "$load, real-time priority:    $(capture "$size")"
    echo "$load, no real-time priority: $(capture "$size" setpriv --bounding-set=-sys_nice,-ipc_lock --)"
  done
  stop_load
done
env LD_PRELOAD="$standin" TRISNAP_STANDIN_PATH=/dev/parport-standin \
    "$build/bench/ppdev_status_bench" /dev/parport-standin
