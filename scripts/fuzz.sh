#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 30,
# shared between the targets). The mutation seed is fixed (VIDSYN_FUZZ_SEED, default 1) so that a
# run of the test command explores the same inputs each time and a finding can be replayed;
# set another seed, or 0 for a random one, to explore further.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
bash "$root/scripts/build.sh" fuzz
targets=("$root"/build-fuzz/bin/fuzz_*)
[[ -e ${targets[0]} ]] || { echo "no fuzz targets"; exit 0; }
per_target=$(( seconds / ${#targets[@]} ))
(( per_target > 0 )) || per_target=1
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "$root/fuzz/seeds/$name" ]] && seeds=("$root/fuzz/seeds/$name")
  # The EDID targets start from the real monitors' EDIDs of the tests (binary and hex dumps).
  [[ $name == fuzz_edid_* ]] && seeds+=("$root/tests/data/edid")
  echo "fuzzing $name for ${per_target}s"
  "$target" -seed="${VIDSYN_FUZZ_SEED:-1}" -max_total_time="$per_target" -max_len=16384 -timeout=10 -print_final_stats=1 \
    "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
done
