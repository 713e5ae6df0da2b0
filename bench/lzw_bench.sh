#!/usr/bin/env bash
# Extraction speed of a 13-bit LZW entry (method 9) against the compress
# utility restoring the same code stream, with gzip as a second reference.
#
#   bench/lzw_bench.sh [build folder] [runs] [megabytes]
#
# Builds about 50 MB of text-like data, compresses it once with compress -b 13
# (the .Z file) and once with gzip, wraps the .Z stream as the one method-9
# entry of an archive, then times, in each run and in turn, unvok extracting
# the archive, compress -d and gzip -d restoring their files into the same
# scratch folder. Prints the median of each and the ratios of the medians.
# Needs the build folder's unvok and lzw_bench_archive, compress (Debian
# ncompress) and gzip.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
megabytes="${3:-50}"
unvok="$build/unvok"
helper="$build/lzw_bench_archive"

for tool in "$unvok" "$helper"; do
  [ -x "$tool" ] || { echo "missing $tool (build the unvok and lzw_bench_archive targets)" >&2; exit 2; }
done
for tool in compress gzip; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

scratch="$(mktemp -d /tmp/lzw_bench.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

"$helper" text "$megabytes" "$scratch/text.txt"
compress -f -b 13 -c <"$scratch/text.txt" >"$scratch/text.Z"
gzip -6 -c <"$scratch/text.txt" >"$scratch/text.gz"
"$helper" wrap "$scratch/text.txt" "$scratch/text.Z" "$scratch/text.vok"

# Prints the wall-clock seconds of one command.
timed() {
  local start=$EPOCHREALTIME
  "$@"
  local stop=$EPOCHREALTIME
  awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.4f\n", b - a }'
}

# Each tool writes a new file into an empty folder; the clean-up is not timed.
fresh_out() {
  rm -rf "$scratch/out"
  mkdir "$scratch/out"
}
run_unvok() { "$unvok" "$scratch/text.vok" -q "$scratch/out"; }
run_compress() { compress -d -c <"$scratch/text.Z" >"$scratch/out/BENCH.TXT"; }
run_gzip() { gzip -d -c <"$scratch/text.gz" >"$scratch/out/BENCH.TXT"; }

# One untimed round checks the results and warms the caches.
for tool in unvok compress gzip; do
  fresh_out
  "run_$tool"
  cmp -s "$scratch/out/BENCH.TXT" "$scratch/text.txt" || { echo "$tool output differs" >&2; exit 1; }
done

unvok_times=()
compress_times=()
gzip_times=()
for ((r = 0; r < runs; r++)); do
  fresh_out
  unvok_times+=("$(timed run_unvok)")
  fresh_out
  compress_times+=("$(timed run_compress)")
  fresh_out
  gzip_times+=("$(timed run_gzip)")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

size="$(stat -c %s "$scratch/text.txt")"
packed="$(stat -c %s "$scratch/text.Z")"
u="$(median "${unvok_times[@]}")"
c="$(median "${compress_times[@]}")"
g="$(median "${gzip_times[@]}")"
awk -v size="$size" -v packed="$packed" -v u="$u" -v c="$c" -v g="$g" -v runs="$runs" 'BEGIN {
  printf "text %.1f MB, code stream %.1f MB; medians of %d runs\n", size / 1e6, packed / 1e6, runs
  printf "  unvok       %.3f s  %6.1f MB/s\n", u, size / 1e6 / u
  printf "  compress -d %.3f s  %6.1f MB/s\n", c, size / 1e6 / c
  printf "  gzip -d     %.3f s  %6.1f MB/s\n", g, size / 1e6 / g
  printf "  unvok / compress -d = %.2f, unvok / gzip -d = %.2f\n", u / c, u / g
}'
