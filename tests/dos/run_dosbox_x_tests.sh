#!/usr/bin/env bash
# The DOS edition under DOSBox-X (the WebAssembly build of the npm package
# `emulators`, run by run_dosbox_x.js under Node), whose BIOS has the INT 13h
# extensions and four hard disks. A table of dialogues that VANTREL.COM runs
# there, under I13COUNT.COM, which counts its INT 13h calls by function, and that
# the host edition runs on the same geometry, extensions version 01h and 48h
# result size 1Eh. Their transcripts (elapsed times masked), exit codes, logs and
# all four disks must be equal, every copy must have put the source's range on
# the targets chosen, EBIOS runs must have used 42h and 43h and CHS runs neither.
# The cases run side by side.
# Usage: run_dosbox_x_tests.sh HOST_VANTREL VANTREL.COM I13COUNT.COM EMULATORS_FOLDER
set -uo pipefail
host=$1
com=$2
counter=$3
emulators=$4
here=$(cd "$(dirname "$0")" && pwd)
runner=$here/run_dosbox_x.js
. "$here/dialogue_helpers.sh"
dist=$emulators/node_modules/emulators/dist

if ! command -v node >/dev/null; then
  echo "SKIPPED: node is not installed (scripts/test installs Debian's nodejs when it can)"
  exit 77
fi
if [ ! -f "$dist/emulators.js" ] || [ ! -f "$dist/wdosbox-x.wasm" ]; then
  echo "SKIPPED: the npm package emulators 8.4.2 is not installed in $emulators (scripts/test runs npm ci there)"
  exit 77
fi

work=$(mktemp -d)
[ -n "${VANTREL_KEEP_DOSBOX:-}" ] || trap 'rm -rf "$work"' EXIT
# Cases side by side; each emulator takes about one core and 100-500 MB.
parallel=${VANTREL_DOSBOX_X_JOBS:-8}
# The emulator's known abort is retried this many times in all.
tries=4

# ---- The dialogue table ------------------------------------------------------
# name | S/H/C given to imgmount for all four disks | standard geometry the
# host edition gets (C/H/S, "-" for C+1/H/S) | source>targets[:sectors copied,
# when not the whole range] | then the answers, one a field, each PROMPT=TYPED
# (see dialogue_helpers.sh).
# DOSBox-X reports the highest cylinder of 08h as C-1, so a CHS run covers C+1
# cylinders: every image holds C+1. Function 48h reports the -size geometry and
# C*H*S sectors, the range of an EBIOS run, so the host edition's images hold
# that range (C+1 cylinders in CHS runs, C in EBIOS runs) with the heads and
# sectors of -size for 48h. Where -size has more than 1024 cylinders, DOSBox-X's
# 08h translates (2 sectors, 16 heads, 1100 cylinders become 550 cylinders of
# 32 heads), and the host edition gets that geometry. An image of at most
# 2880 KB would be taken for a floppy.
cases=(
  "three_targets_check_verify_log|63/16/10|-|0>1,2,3|start=\n|source=0\n|ebios=Y\n|target1=Y\n|target2=Y\n|target3=Y\n|blocks=\n|check=Y\n|verify=Y\n|log=RUN.LOG\n|start=\n"
  "one_of_three_targets|32/8/24|-|0>2|start=\n|source=0\n|ebios=Y\n|target1=N\n|target2=Y\n|target3=N\n|blocks=100\n|check=N\n|verify=Y\n|log=\n|start=\n"
  "beyond_1024_cylinders|2/16/1100|551/32/2|0>1|start=\n|source=0\n|ebios=Y\n|target1=Y\n|target2=N\n|target3=N\n|blocks=127\n|check=N\n|verify=Y\n|log=BIG.LOG\n|start=\n"
  "translation_check_on_translated_geometry|2/16/1100|551/32/2|0>1|start=\n|source=0\n|ebios=Y\n|target1=Y\n|target2=N\n|target3=N\n|blocks=\n|check=Y\n|verify=N\n|log=\n|start=\n"
  "chs_three_targets|17/4/86|-|0>1,2,3|start=\n|source=0\n|ebios=N\n|target1=Y\n|target2=Y\n|target3=Y\n|blocks=\n|verify=Y\n|log=CHS.LOG\n|start=\n"
  "source_drive_3|63/16/8|-|3>0,1,2|start=\n|source=3\n|ebios=Y\n|target0=Y\n|target1=Y\n|target2=Y\n|blocks=\n|check=N\n|verify=Y\n|log=SRC3.LOG\n|start=\n"
  "source_drive_3_chs_onto_1|17/8/50|-|3>1|start=\n|source=3\n|ebios=N\n|target0=N\n|target1=Y\n|target2=N\n|blocks=7\n|verify=N\n|log=\n|start=\n"
)

# run_case NAME GEOMETRY HOST_GEOMETRY COPY ANSWERS: writes $work/NAME.result,
# "ok", "FAIL: why" or "ABORTED: why", and the retries in $work/NAME.retries.
run_case() {
  local name=$1 geometry=$2 host_geometry=$3 copy=$4
  if ! read_answers "$5"; then
    echo "FAIL: $answer_problem" > "$work/$name.result"
    return
  fi
  local answers=$answer_format
  local spt heads cyls
  IFS=/ read -r spt heads cyls <<< "$geometry"
  [ "$host_geometry" = - ] && host_geometry="$((cyls + 1))/$heads/$spt"
  local ebios=no
  case $answers in \\n?\\nY*) ebios=yes ;; esac
  local dos_sectors=$(((cyls + 1) * heads * spt))
  local range=$dos_sectors
  [ $ebios = yes ] && range=$((cyls * heads * spt))
  local source=${copy%%>*} targets=${copy#*>} copied=$range
  case $targets in *:*) copied=${targets#*:}; targets=${targets%:*} ;; esac
  local dir=$work/$name
  mkdir -p "$dir/host" "$dir/expected"
  local i
  for i in 0 1 2 3; do
    if [ "$i" = "$source" ]; then numbered_image "$dir/expected/D$i.IMG" "$dos_sectors"
    else blank_image "$dir/expected/D$i.IMG" "$dos_sectors"; fi
  done
  # What each disk holds before the run, and, after it, the source's range on
  # every target.
  mkdir -p "$dir/before"
  cp "$dir"/expected/D?.IMG "$dir/before/"
  for i in ${targets//,/ }; do
    { head -c $((copied * 512)) "$dir/before/D$source.IMG"
      tail -c +$((copied * 512 + 1)) "$dir/before/D$i.IMG"; } > "$dir/expected/D$i.IMG"
  done

  # The host edition on images that hold the range.
  local options=(--ebios=01/0001/1E --clock=1000:0)
  for i in 0 1 2 3; do
    head -c $((range * 512)) "$dir/before/D$i.IMG" > "$dir/host/D$i.IMG"
    options+=("--geometry=$i:$host_geometry" "--edd-geometry=$i:$heads/$spt")
  done
  printf "$answers" > "$dir/host/ANSWERS.TXT"
  (cd "$dir/host" && "$host" "${options[@]}" D0.IMG D1.IMG D2.IMG D3.IMG < ANSWERS.TXT > OUT.TXT 2> drives.txt
   echo $? > RC.TXT)

  # VANTREL.COM in DOSBox-X, again from fresh images when the emulator aborts.
  local attempt status retries=0
  for attempt in $(seq 1 $tries); do
    rm -rf "$dir/dos"
    mkdir -p "$dir/dos"
    cp "$dir"/before/D?.IMG "$dir/dos/"
    cp "$com" "$dir/dos/VANTREL.COM"
    cp "$counter" "$dir/dos/I13COUNT.COM"
    printf "$answers" > "$dir/dos/ANSWERS.TXT"
    {
      for i in 0 1 2 3; do echo "imgmount $((i + 2)) c:\\D$i.IMG -size 512,$spt,$heads,$cyls -t hdd -fs none > NUL"; done
      echo "I13COUNT VANTREL.COM < ANSWERS.TXT > OUT.TXT"
      errorlevel_lines
    } | sed 's/$/\r/' > "$dir/dos/RUN.BAT"
    node "$runner" "$dist" "$dir/dos" 120
    status=$?
    [ $status -eq 3 ] || break
    retries=$((retries + 1))
  done
  echo "$retries" > "$work/$name.retries"
  if [ $status -eq 3 ]; then
    echo "ABORTED: the emulator aborted on each of $tries tries (its known fault; see $dir/dos/dosbox-x.log)" \
      > "$work/$name.result"
    return
  fi
  if [ $status -ne 0 ]; then
    echo "FAIL: the emulator run failed (see $dir/dos/dosbox-x.log)" > "$work/$name.result"
    return
  fi

  local problems=()
  prompts_in_order "$dir/host/OUT.TXT" "${answer_prompts[@]}" \
    || problems+=("the answers' prompts do not stand in this order in the host's transcript")
  if [ ! -f "$dir/dos/OUT.TXT" ]; then
    problems+=("DOSBox-X wrote no transcript")
  elif ! cmp -s <(mask_times "$dir/dos/OUT.TXT") <(mask_times "$dir/host/OUT.TXT"); then
    problems+=("transcripts differ")
    show_difference <(mask_times "$dir/dos/OUT.TXT") <(mask_times "$dir/host/OUT.TXT") > "$dir/difference.txt"
  fi
  local dos_rc host_rc
  dos_rc=$(tr -d ' \r\n' < "$dir/dos/RC.TXT" 2>/dev/null || echo none)
  host_rc=$(tr -d '\n' < "$dir/host/RC.TXT")
  [ "$dos_rc" = "$host_rc" ] || problems+=("exit code $dos_rc in DOS, $host_rc on the host")
  local log
  for log in RUN.LOG BIG.LOG CHS.LOG SRC3.LOG; do
    [ -f "$dir/host/$log" ] || [ -f "$dir/dos/$log" ] || continue
    cmp -s <(mask_times "$dir/dos/$log" 2>/dev/null) <(mask_times "$dir/host/$log" 2>/dev/null) \
      || problems+=("$log differs")
  done
  for i in 0 1 2 3; do
    cmp -s "$dir/dos/D$i.IMG" "$dir/expected/D$i.IMG" || problems+=("D$i.IMG in DOS does not hold what the case expects")
    cmp -s "$dir/host/D$i.IMG" <(head -c $((range * 512)) "$dir/dos/D$i.IMG") \
      || problems+=("D$i.IMG differs between DOS and host")
  done

  # The INT 13h functions the run used.
  local counts=$dir/dos/I13COUNT.TXT
  if [ ! -f "$counts" ]; then
    problems+=("I13COUNT.COM wrote no counts")
  else
    local extended
    extended=$(tr -d '\r' < "$counts" | awk '$1 == "13" && ($2 == "42" || $2 == "43")' | wc -l)
    if [ $ebios = yes ] && [ -n "$targets" ] && [ "$extended" -ne 2 ]; then
      problems+=("an EBIOS copy without both 42h and 43h calls")
    fi
    [ $ebios = no ] && [ "$extended" -ne 0 ] && problems+=("a CHS run called 42h or 43h")
    tr -d '\r' < "$counts" | grep -q '^DA 64 ' && problems+=("a transfer crossed a 64 KB DMA page")
    # DOS's buffers are flushed before the copy and again after a log is closed.
    local flushes expected_flushes=1
    case $answers in *.LOG*) expected_flushes=2 ;; esac
    flushes=$(tr -d '\r' < "$counts" | awk '$1 == "21" && $2 == "0D" { print $3 + 0 }')
    [ "${flushes:-0}" = "$expected_flushes" ] \
      || problems+=("${flushes:-no} DOS buffer flushes (INT 21h 0Dh), $expected_flushes expected")
    cp "$counts" "$work/$name.counts"
  fi

  if [ ${#problems[@]} -eq 0 ]; then
    echo ok > "$work/$name.result"
    rm -rf "$dir"
  else
    local joined
    joined=$(printf '%s; ' "${problems[@]}")
    echo "FAIL: ${joined%; }" > "$work/$name.result"
  fi
}

running=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name geometry host_geometry copy answers <<< "$entry"
  run_case "$name" "$geometry" "$host_geometry" "$copy" "$answers" &
  running=$((running + 1))
  if [ $running -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
aborted=0
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  result=$(cat "$work/$name.result" 2>/dev/null || echo "FAIL: the case left no result")
  retries=$(cat "$work/$name.retries" 2>/dev/null || echo 0)
  note=
  [ "$retries" -gt 0 ] && note=" (the emulator aborted $retries time(s) on its own: its known fault, retried)"
  case $result in
    ok)
      passed=$((passed + 1))
      echo "ok $name$note"
      [ -f "$work/$name.counts" ] && tr -d '\r' < "$work/$name.counts" | sed 's/^/  INT /' | tr '\n' ' ' && echo ;;
    ABORTED*)
      aborted=$((aborted + 1))
      echo "ABORTED $name: ${result#ABORTED: }" ;;
    *)
      failed=$((failed + 1))
      echo "FAIL $name: ${result#FAIL: }"
      [ -f "$work/$name/difference.txt" ] && cat "$work/$name/difference.txt" ;;
  esac
done

echo "$passed passed, $failed failed, $aborted aborted by the emulator's known fault"
[ "$failed" -eq 0 ] && [ "$aborted" -eq 0 ]
