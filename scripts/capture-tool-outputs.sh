#!/usr/bin/env bash
# Runs a broad set of vidsyn commands on fresh copies of the example machines and writes each
# command's standard output, standard error and exit status into one file of OUT_DIR. Two
# captures (before and after a change) compare with: diff -r OUT_A OUT_B
# Usage: scripts/capture-tool-outputs.sh VIDSYN_BINARY OUT_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The binary runs from one fixed place, so that its name in help texts is the same each time.
mkdir -p /tmp/vidsyn-capture-bin && cp "$1" /tmp/vidsyn-capture-bin/vidsyn
tool=/tmp/vidsyn-capture-bin/vidsyn
out=$(mkdir -p "$2" && realpath "$2")
work=/tmp/vidsyn-capture-machine
rm -f "$out"/*.txt

commands=(
  "--help"
  "set 1024x768x16"
  "set 1024x768x24 + zoom on + regs"
  "--json set 1024x768x24 + zoom on + regs"
  "enable + set 800x600x16 --virtual 1024 + output tv + trace"
  "enable 3 --count 4 + info + reserve 2 4096 + find 640x480x8 + find 800x600x16 --virtual 1024"
  "set 640x480x8 + zoom query + zoom caps + zoom on --report + zoom off"
  "set 640x480x8 + output query + output tv --report + output tv + output monitor"
  "set 640x480x8 + leave + restore + power 1 + power 0x8000 + power 0"
  "set 640x480x8 + modename + --json modename"
  "call 4 + call 5 0 8002e0010008 + call 0x1002"
  "status + card + mode + depths + resolutions + resolutions 16 + rates 640x480x8 + monitor"
  "--json status + card + mode + depths + resolutions 8 + rates 800x600x16 + monitor"
  "notify add 5 0x400 7 + set 640x480x8 + notify remove 5 0x400"
  "set 640x480x8 + adjust begin + adjust get hsize + adjust set vsize 50 + adjust set hpos 60 + adjust get vpos + picture + adjust end --store --close + mode"
  "set 800x600x16 + adjust begin + adjust set hsize 10 --preview + adjust reset --preview + adjust set vpos 30 + adjust end --close"
  "vsc 25 0 3800 + vsc 1 + vsc 9 0 050000040700 --window 5"
  "--json set 640x480x8 + adjust begin + adjust get hsize + adjust end"
  "set 640x480x8 + picture --svg /dev/null + picture 800x600x16 --svg /dev/null"
  "modes"
  "--json modes"
  "timing 640,480,8"
  "timing 1024,768,16 --profile tv"
  "--json timing 800,600,16"
  "timing 640,480,8 --modeline"
  "timing 1024,768,16 --fbmode"
  "check"
  "check --json"
  "check --findings-only"
  "program 1024,768,16"
  "program 640,480,8 --profile tv --trace"
  "program 800,600,16 --json"
  "machine"
  "machine --json"
  "machine restart"
  "profile get C:\\WINDOWS\\TAVK\\TIMING\\MONITOR.INI MONITOR"
  "profile get C:\\WINDOWS\\TAVK\\TIMING\\TIMING.INI 640,480,8 H_TOTAL"
  "profile put C:\\WINDOWS\\TAVK\\TIMING\\ADJUST.INI S K V"
  "set 9x9x9 + zoom sideways"
  "nosuchcommand"
  "set"
  "timing 9,9,9"
  "program 9,9,9"
)
help_words=(set zoom output adjust picture vsc call regs trace run modes timing check program machine profile "timing import" "machine restart" "profile get" "profile put" status notify)

run() {  # NAME MACHINE-DIR-OR-EMPTY WORDS... ; stdin from $input
  local name=$1 machine=$2; shift 2
  rm -rf "$work"; cp -r "$root/examples/$machine" "$work"
  {
    echo "\$ vidsyn $*"
    (cd "$work" && eval "\"$tool\" --machine \"$work\" $*" < "${input:-/dev/null}") 2>&1
    echo "[exit $?]"
  } > "$out/$name.txt"
  # The host's own time differs from run to run; the virtual time does not.
  sed -i -E -e "s#$work#MACHINE#g" -e 's/(the host took )[0-9.]+/\1N/' \
    -e 's/("host_[a-z_]*": ?)[0-9.e+-]+/\1N/g' "$out/$name.txt"
}

n=0
for c in "${commands[@]}"; do
  n=$((n + 1)); run "$(printf 'cmd%02d' $n)" machine "$c"
  run "$(printf 'broken%02d' $n)" broken-machine "$c"
done
for w in "${help_words[@]}"; do
  run "help-${w// /-}" machine "$w --help"
done
input=<(printf 'enable\nset 800x600x16 --virtual 1024\n# comment\noutput tv\ntrace\n') \
  run script machine "run -"
printf 'Modeline "1024x768_60.00"  63.50  1024 1072 1176 1328  768 771 775 798 -hsync +vsync\n' > /tmp/vidsyn-capture-modeline
input=/tmp/vidsyn-capture-modeline run import1 machine "timing import"
input=/tmp/vidsyn-capture-modeline run import2 machine "timing import --name 1024,768,16 --json"
printf 'MHz=65.0 H_DISP=1024 H_FP=24 H_SYNC=136 H_BP=160 V_DISP=768 V_FP=3 V_SYNC=6 V_BP=29 H_SYNC_POL=1 V_SYNC_POL=1\n' > /tmp/vidsyn-capture-detailed
input=/tmp/vidsyn-capture-detailed run import3 machine "timing import"
printf 'Modeline "x" 10 1 2\n' > /tmp/vidsyn-capture-bad
input=/tmp/vidsyn-capture-bad run import4 machine "timing import"
echo "$(ls "$out" | wc -l) outputs in $out"
