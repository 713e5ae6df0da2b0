#!/usr/bin/env bash
# Speed of both programs beside the peer tools, on real data of this machine.
#
#   bench/speed.sh [-n RUNS] [-m MEGABYTES] [-b BUILD] [-r ROWS]   (defaults 25, 50, build, all)
#
# ROWS picks the rows to run, comma-separated: unvok (every extraction row),
# trisnap (the capture run), pcxshow (the viewer's copy).
#
# Corpora (whole files in an order shuffled with a fixed seed, to about
# MEGABYTES million bytes each): text from the manual pages (decompressed), the
# documentation and licence texts under /usr/share/doc and
# /usr/share/common-licenses; binary from the shared libraries under /usr/lib.
# From them it builds one archive per method and the peer's file of the same
# data: method 9 around the code stream compress -b 13 writes, method 8 around
# the compress -b 12 stream of the run-length coded data, method 2 stored,
# method 3 run-length packed, method 10 from the test-side encoder beside gzip
# of the same text, an empty archive beside an empty .Z file.
#
# Every row times the two commands in turn RUNS times (the first of a pair
# alternates), writing into an emptied folder on a tmpfs, and shows the median
# and the minimum of the per-pair ratios ours/peer beside the target. The
# capture row times a whole trisnap -o run with no display against the real
# hardware's 41.4 s and shows the speed-up (median and best run). Every
# output is checked against the original once before it is timed.
#
# Needs the build folder's unvok, trisnap, pcxshow and speed_helper (built by
# the default preset), compress (Debian ncompress), gzip and ImageMagick.
set -euo pipefail
export LC_ALL=C
# The capture program and the viewer draw nowhere.
export TRISNAP_DISPLAY=none

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=25
megabytes=50
build="$root/build"
rows=unvok,trisnap,pcxshow
while getopts 'n:m:b:r:' option; do
  case "$option" in
    n) runs="$OPTARG" ;;
    m) megabytes="$OPTARG" ;;
    b) build="$OPTARG" ;;
    r) rows="$OPTARG" ;;
    *) sed -n '4p' "$0" >&2; exit 2 ;;
  esac
done
wanted() { [[ ",$rows," == *",$1,"* ]]; }
build="$(cd "$build" && pwd)"
unvok="$build/bin/unvok"
trisnap="$build/bin/trisnap"
pcxshow="$build/bin/pcxshow"
helper="$build/bench/speed_helper"
for tool in "$unvok" "$trisnap" "$pcxshow" "$helper"; do
  [ -x "$tool" ] || { echo "missing $tool (cmake --build --preset default)" >&2; exit 2; }
done
# The ImageMagick program itself, not a wrapper somewhere earlier on PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || convert="$(command -v convert || true)"
for tool in compress gzip cat "$convert"; do
  command -v "$tool" >/dev/null || { echo "missing ${tool:-convert}" >&2; exit 2; }
done

tmpfs=/dev/shm
[ -d "$tmpfs" ] && [ -w "$tmpfs" ] || tmpfs="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$tmpfs/speed.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
data="$scratch/data"
out="$scratch/out"
mkdir "$data" "$out"

# The files of a folder, one a line, in an order fixed by the seed.
shuffled() {
  find "$@" -type f 2>/dev/null | sort |
    awk 'BEGIN { srand(19) } { printf "%.15f\t%s\n", rand(), $0 }' | sort -k1,1 | cut -f2-
}

# The corpora and archives only the extraction rows need.
if wanted unvok; then
echo "making the corpora and archives in $scratch" >&2
shuffled /usr/share/man /usr/share/doc /usr/share/common-licenses |
  "$helper" corpus text "$megabytes" "$data/text"
shuffled /usr/lib -name '*.so*' | "$helper" corpus binary "$megabytes" "$data/binary"

for kind in text binary; do
  compress -f -b 13 -c <"$data/$kind" >"$data/$kind.13.Z"
  "$helper" archive 9 "$data/$kind" "$data/$kind.9.vok" "$data/$kind.13.Z"
  "$helper" rle "$data/$kind" "$data/$kind.rle"
  compress -f -b 12 -c <"$data/$kind.rle" >"$data/$kind.12.Z"
  "$helper" archive 8 "$data/$kind" "$data/$kind.8.vok" "$data/$kind.12.Z"
done
"$helper" archive 2 "$data/text" "$data/text.2.vok"
"$helper" archive 3 "$data/text" "$data/text.3.vok"
"$helper" archive 10 "$data/text" "$data/text.10.vok"
gzip -6 -c <"$data/text" >"$data/text.gz"
"$helper" archive 0 /dev/null "$data/empty.vok"
compress -f -c </dev/null >"$data/empty.Z"
fi

# The 640 x 480 picture of a capture run, for the viewer's copy.
(cd "$out" && "$trisnap" -o scene </dev/null >/dev/null)
cp "$out/SCENEHR.PCX" "$data/picture.pcx"
rm -f "$out"/*

# One untimed run of a command (an argument <FILE is its input, >FILE its
# output) in the emptied output folder; then the file made must equal the
# expected one.
check() {
  local made="$1" expected="$2"
  shift 2
  local words=() input=/dev/null output=/dev/null
  for word in "$@"; do
    case "$word" in
      '<'?*) input="${word#<}" ;;
      '>'?*) output="${word#>}" ;;
      *) words+=("$word") ;;
    esac
  done
  rm -rf "${out:?}"/*
  (cd "$out" && "${words[@]}" <"$input" >"$output") || { echo "failed: $*" >&2; exit 1; }
  cmp -s "$made" "$expected" || { echo "wrong output: $*" >&2; exit 1; }
  rm -rf "${out:?}"/*
}

printf '%-52s %8s %8s %11s %8s %10s %10s %5s\n' "work (ours / peer, $runs pairs)" median min \
  quartiles max target peer-s load
# The one-minute load average of the machine.
load() { cut -d' ' -f1 /proc/loadavg; }
# A paired row: label, target, the size of the output in bytes (0: none),
# then our command, --, the peer's command. The spread is that of the
# per-pair ratios: the minimum, the first and third quartiles and the
# maximum; the load is the one-minute average when the row is done.
row() {
  local label="$1" target="$2" bytes="$3"
  shift 3
  local result
  result="$("$helper" pair "$runs" "$out" -- "$@")" || { echo "$label: run failed" >&2; exit 1; }
  read -r ratio best ours _ peer _ q1 q3 worst <<<"$result"
  awk -v l="$label" -v r="$ratio" -v b="$best" -v t="$target" -v o="$ours" -v p="$peer" \
      -v n="$bytes" -v q1="$q1" -v q3="$q3" -v w="$worst" -v load="$(load)" 'BEGIN {
    printf "%-52s %8.2f %8.2f %5.2f-%5.2f %8.2f %10s %10.4f %5s", l, r, b, q1, q3, w, t, p, load
    if (n > 0) printf "   ours %.0f MB/s", n / 1e6 / o
    printf "\n"
  }'
}

# The extraction rows.
if wanted unvok; then
z_out=">$out/BENCH.DAT"
# Method 9 holds the 13-bit stream of the data, method 8 the 12-bit stream of
# its run-length coding, which is what compress -d restores from it.
for lzw in "9 13 0.35 " "8 12 0.35 .rle"; do
  read -r method bits target plain <<<"$lzw"
  for kind in text binary; do
    size="$(stat -c %s "$data/$kind")"
    check "$out/BENCH.DAT" "$data/$kind" "$unvok" "$data/$kind.$method.vok" -q "$out"
    check "$out/BENCH.DAT" "$data/$kind$plain" compress -d -c "<$data/$kind.$bits.Z" "$z_out"
    row "method $method vs compress -d, same $bits-bit stream, $kind" "<= $target" "$size" \
      "$unvok" "$data/$kind.$method.vok" -q "$out" -- compress -d -c "<$data/$kind.$bits.Z" "$z_out"
  done
done
size="$(stat -c %s "$data/text")"
for method in 2 3; do
  check "$out/BENCH.DAT" "$data/text" "$unvok" "$data/text.$method.vok" -q "$out"
done
check "$out/BENCH.DAT" "$data/text" cat "$data/text" "$z_out"
row "method 2 (stored) vs cat" "<= 1.0" "$size" \
  "$unvok" "$data/text.2.vok" -q "$out" -- cat "$data/text" "$z_out"
row "method 3 (run-length) vs cat" "<= 1.1" "$size" \
  "$unvok" "$data/text.3.vok" -q "$out" -- cat "$data/text" "$z_out"
check "$out/BENCH.DAT" "$data/text" "$unvok" "$data/text.10.vok" -q "$out"
check "$out/BENCH.DAT" "$data/text" gzip -d -c "<$data/text.gz" "$z_out"
row "method 10 vs gzip -d of the same text" "<= 1.8" "$size" \
  "$unvok" "$data/text.10.vok" -q "$out" -- gzip -d -c "<$data/text.gz" "$z_out"
check "$out/BENCH.DAT" /dev/null compress -d -c "<$data/empty.Z" "$z_out"
row "empty archive vs compress -d of an empty .Z" "<= 1.0" 0 \
  "$unvok" "$data/empty.vok" -q "$out" -- compress -d -c "<$data/empty.Z" "$z_out"

# The listing switch, where this build has it: a 200 MB archive of four
# stored entries, listed from its headers alone, beside gzip -l of a .gz file
# of the same size (which also reads only its ends).
usage="$("$unvok" 2>&1 || true)"
if [[ "$usage" == *" -l"* ]]; then
  listed="$scratch/list.vok"
  for i in 1 2 3 4; do "$helper" archive 2 "$data/text" "$scratch/part$i.vok"; done
  for i in 1 2 3; do head -c -2 "$scratch/part$i.vok"; done >"$listed"
  cat "$scratch/part4.vok" >>"$listed"
  rm -f "$scratch"/part?.vok
  for i in 1 2 3 4; do cat "$data/text.gz"; done >"$scratch/list.gz"
  row "-l listing of a $((4 * megabytes)) MB archive vs gzip -l" "-" 0 \
    "$unvok" "$listed" -l -- gzip -l "$scratch/list.gz"
fi
fi

if wanted trisnap; then
# The capture program: a whole run saving its three pictures, no display,
# against the 41.4 s the real machine needs.
check "$out/SCENEHR.PCX" "$data/picture.pcx" "$trisnap" -o scene
result="$("$helper" pair "$runs" "$out" -- "$trisnap" -o scene)" ||
  { echo "trisnap run failed" >&2; exit 1; }
read -r median best <<<"$result"
awk -v m="$median" -v b="$best" -v runs="$runs" -v load="$(load)" 'BEGIN {
  printf "%-52s %7.1fx %7.1fx %10s %10.4f   (%d runs, ours %.3f s, load %s)\n", "whole trisnap -o run (display none) vs hardware 41.4 s",
    41.4 / m, 41.4 / b, ">= 500x", 41.4, runs, m, load
}'
fi

if wanted pcxshow; then
# The viewer's copy of a 640 x 480 picture beside ImageMagick's.
"$convert" "$data/picture.pcx" "$scratch/picture.pgm"
"$pcxshow" -c "$data/picture.pcx" "$out/COPY.PCX" </dev/null >/dev/null
"$convert" "$out/COPY.PCX" "$scratch/copy.pgm"
cmp -s "$scratch/picture.pgm" "$scratch/copy.pgm" || { echo "pcxshow -c changed the picture" >&2; exit 1; }
rm -f "$out"/*
row "pcxshow -c vs convert, 640x480 file" "<= 0.4" 0 \
  "$pcxshow" -c "$data/picture.pcx" "$out/COPY.PCX" -- \
  "$convert" "$data/picture.pcx" "$out/COPY.PCX"
fi
