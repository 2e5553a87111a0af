#!/usr/bin/env bash
# The DOS edition under DOSBox, headless: first the machine's own test
# (DOSUNIT.COM), then a table of dialogue scripts that VANTREL.COM runs in DOSBox
# and the host edition runs on the same geometry and images. Their transcripts
# (elapsed times masked), exit codes, logs and disks must be equal, and every
# copy must have put the source's range on the target.
# Usage: run_dosbox_tests.sh HOST_VANTREL VANTREL.COM DOSUNIT.COM
set -uo pipefail
PATH=$PATH:/usr/sbin:/sbin
host=$1
com=$2
unit=$3
. "$(dirname "$0")/dialogue_helpers.sh"

if ! command -v dosbox >/dev/null; then
  echo "SKIPPED: dosbox is not installed (scripts/test installs Debian's package when it can)"
  exit 77
fi
if ! command -v mkfs.fat >/dev/null; then
  echo "mkfs.fat is missing: install Debian's dosfstools (scripts/test does)"
  exit 1
fi

work=$(mktemp -d)
[ -n "${VANTREL_KEEP_DOSBOX:-}" ] || trap 'rm -rf "$work"' EXIT
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "ok $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }

# run_dosbox DIR SPT HEADS CYLS COMMAND [MOUNT_LINE]: runs COMMAND < ANSWERS.TXT
# > OUT.TXT in DIR as drive C:, with DIR/SRC.IMG and DIR/DST.IMG as hard disks
# 80h and 81h of the given geometry, through the batch file RUN.BAT.
run_dosbox() {
  local dir=$1 spt=$2 heads=$3 cyls=$4 command=$5 mount=${6:-}
  {
    echo "imgmount 2 c:\\SRC.IMG -size 512,$spt,$heads,$cyls -t hdd -fs none > NUL"
    echo "imgmount 3 c:\\DST.IMG -size 512,$spt,$heads,$cyls -t hdd -fs none > NUL"
    echo "$mount"
    echo "$command < ANSWERS.TXT > OUT.TXT"
    errorlevel_lines
    echo "exit"
  } | sed 's/$/\r/' > "$dir/RUN.BAT"
  cat > "$dir/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[autoexec]
mount c "$dir"
c:
RUN.BAT
EOF
  (cd "$dir" && HOME="$dir" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 120 dosbox -noconsole -conf "$dir/dosbox.conf" > "$dir/dosbox.log" 2>&1)
}

dos_exit_code() { tr -d ' \r\n' < "$1/RC.TXT" 2>/dev/null || echo none; }

# ---- The machine's own test --------------------------------------------------
unit_test() {
  local dir=$work/unit
  mkdir -p "$dir"
  cp "$unit" "$dir/DOSUNIT.COM"
  local sectors=$((87 * 4 * 17))
  { head -c 512 /dev/zero | tr '\0' '\021'
    head -c 512 /dev/zero | tr '\0' '\042'
    head -c $(((sectors - 2) * 512)) /dev/zero; } > "$dir/SRC.IMG"
  head -c $((sectors * 512)) /dev/zero > "$dir/DST.IMG"
  mkfs.fat -C "$dir/FLOPPY.IMG" 160 > /dev/null
  : > "$dir/ANSWERS.TXT"
  run_dosbox "$dir" 17 4 86 DOSUNIT.COM 'imgmount a c:\FLOPPY.IMG -t floppy > NUL'
  tr -d '\r' < "$dir/OUT.TXT" | grep -v '^ok ' | grep -v -e '^raising INT 23h$' -e '^exit procedure ran$' \
    | sed 's/^/  /'
  local rc
  rc=$(dos_exit_code "$dir")
  if grep -q '^FAIL' "$dir/OUT.TXT"; then
    fail "DOS machine checks" "see the FAIL lines above"
  elif [ "$(tail -n 2 "$dir/OUT.TXT")" != "$(printf 'raising INT 23h\r\nexit procedure ran\r')" ]; then
    fail "DOS machine checks" "the run did not reach its end through INT 23h"
  else
    pass "DOS machine checks"
  fi
  if [ "$rc" = 255 ]; then pass "INT 23h ends with code 255"; else fail "INT 23h ends with code 255" "exit code $rc"; fi
  if cmp -s "$dir/UNIT.LOG" <(printf 'written through handle functions\r\n'); then
    pass "log file through create, write, close"
  else
    fail "log file through create, write, close" "UNIT.LOG holds other bytes"
  fi
  # Sector 104 = (cylinder 1 * 4 heads + head 2) * 17 + sector 3 - 1.
  local expected=$work/unit_sector
  { head -c 256 /dev/zero | tr '\0' '\132'; head -c 256 /dev/zero; } > "$expected"
  if cmp -s <(tail -c +$((104 * 512 + 1)) "$dir/DST.IMG" | head -c 512) "$expected" \
    && cmp -s <(head -c $((104 * 512)) "$dir/DST.IMG") <(head -c $((104 * 512)) /dev/zero); then
    pass "03h wrote ES:BX+100h to C/H/S 1/2/3 alone"
  else
    fail "03h wrote ES:BX+100h to C/H/S 1/2/3 alone" "DST.IMG holds other bytes"
  fi
}

# ---- The dialogue table ------------------------------------------------------
# name | S/H/C given to imgmount | copy (source>target, or - for none) | then the
# answers, one a field, each PROMPT=TYPED (see dialogue_helpers.sh). DOSBox
# reports the highest cylinder as C-1, so the run's range is C+1 cylinders: the
# images hold C+1 cylinders, and the host edition, which reports C-2 for a
# geometry of C, gets C+1 as well.
cases=(
  "copy_verify|17/4/86|0>1|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=\n|verify=Y\n|log=\n|start=\n"
  "copy_log_lowercase|63/16/5|0>1|start=\n|source=0\n|ebios=n\n|target1=y\n|blocks=126\n|verify=n\n|log=RUN.LOG\n|start=\n"
  "copy_verify_log|32/8/22|0>1|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=127\n|verify=Y\n|log=VERIFY.LOG\n|start=\n"
  "copy_crlf_answers|17/4/86|0>1|start=\r\n|source=0\r\n|ebios=N\r\n|target1=Y\r\n|blocks=\r\n|verify=N\r\n|log=\r\n|start=\r\n"
  "copy_drive_1_to_0|63/16/5|1>0|start=\n|source=1\n|ebios=N\n|target0=Y\n|blocks=\n|verify=N\n|log=\n|start=\n"
  "block_size_1|63/16/5|0>1|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=1\n|verify=N\n|log=\n|start=\n"
  "block_size_hex_7|17/4/86|0>1|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=\$7\n|verify=Y\n|log=\n|start=\n"
  "block_size_128|17/4/86|-|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=128\n"
  "block_size_0|17/4/86|-|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=0\n"
  "block_size_letters|17/4/86|-|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=12a\n"
  "wrong_source_drive|17/4/86|-|start=\n|source=4\n"
  "wrong_ebios_answer|17/4/86|-|start=\n|source=0\n|ebios=X\n"
  "no_targets|17/4/86|-|start=\n|source=0\n|ebios=N\n|target1=N\n"
  "first_confirmation_refused|17/4/86|-|start=no\n"
  "second_confirmation_refused|17/4/86|-|start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=\n|verify=Y\n|log=\n|start=no\n"
  "input_ends_at_target|17/4/86|-|start=\n|source=0\n|ebios=N\n"
)

# dialogue_case NAME GEOMETRY COPY ANSWERS [FLOPPY]: ANSWERS as in the table,
# PROMPT=TYPED fields joined by |. With FLOPPY, the program runs as
# A:\VANTREL.COM from that floppy image instead of from C:.
dialogue_case() {
  local name=$1 geometry=$2 copy=$3 answers=$4 floppy=${5:-}
  if ! read_answers "$answers"; then
    fail "$name" "$answer_problem"
    return
  fi
  local spt heads cyls
  IFS=/ read -r spt heads cyls <<< "$geometry"
  local sectors=$(((cyls + 1) * heads * spt))
  local dir=$work/$name
  mkdir -p "$dir/dos" "$dir/host"
  for side in dos host; do
    numbered_image "$dir/$side/SRC.IMG" "$sectors"
    blank_image "$dir/$side/DST.IMG" "$sectors"
    printf "$answer_format" > "$dir/$side/ANSWERS.TXT"
  done
  if [ -n "$floppy" ]; then
    cp "$floppy" "$dir/dos/FLOPPY.IMG"
    run_dosbox "$dir/dos" "$spt" "$heads" "$cyls" 'A:\VANTREL.COM' 'imgmount a c:\FLOPPY.IMG -t floppy > NUL'
  else
    cp "$com" "$dir/dos/VANTREL.COM"
    run_dosbox "$dir/dos" "$spt" "$heads" "$cyls" VANTREL.COM
  fi
  local host_geometry="$((cyls + 1))/$heads/$spt"
  (cd "$dir/host" && "$host" --no-ebios --clock=1000:0 --geometry=0:$host_geometry --geometry=1:$host_geometry \
    SRC.IMG DST.IMG < ANSWERS.TXT > OUT.TXT 2> drives.txt; echo $? > RC.TXT)

  local problems=()
  prompts_in_order "$dir/host/OUT.TXT" "${answer_prompts[@]}" \
    || problems+=("the answers' prompts do not stand in this order in the host's transcript")
  if [ ! -f "$dir/dos/OUT.TXT" ]; then
    problems+=("DOSBox wrote no transcript (see $dir/dos/dosbox.log)")
  elif ! cmp -s <(mask_times "$dir/dos/OUT.TXT") <(mask_times "$dir/host/OUT.TXT"); then
    problems+=("transcripts differ")
    show_difference <(mask_times "$dir/dos/OUT.TXT") <(mask_times "$dir/host/OUT.TXT")
  fi
  local dos_rc host_rc
  dos_rc=$(dos_exit_code "$dir/dos")
  host_rc=$(tr -d '\n' < "$dir/host/RC.TXT")
  [ "$dos_rc" = "$host_rc" ] || problems+=("exit code $dos_rc in DOS, $host_rc on the host")
  local log
  for log in RUN.LOG VERIFY.LOG; do
    [ -f "$dir/host/$log" ] || [ -f "$dir/dos/$log" ] || continue
    cmp -s <(mask_times "$dir/dos/$log" 2>/dev/null) <(mask_times "$dir/host/$log" 2>/dev/null) \
      || problems+=("$log differs")
  done
  local image
  for image in SRC.IMG DST.IMG; do
    cmp -s "$dir/dos/$image" "$dir/host/$image" || problems+=("$image differs between DOS and host")
  done
  local expected_src=$dir/expected_src expected_dst=$dir/expected_dst
  numbered_image "$expected_src" "$sectors"
  blank_image "$expected_dst" "$sectors"
  case $copy in
    "0>1") cp "$expected_src" "$expected_dst" ;;
    "1>0") cp "$expected_dst" "$expected_src" ;;
  esac
  cmp -s "$dir/dos/SRC.IMG" "$expected_src" || problems+=("SRC.IMG does not hold what the case expects")
  cmp -s "$dir/dos/DST.IMG" "$expected_dst" || problems+=("DST.IMG does not hold what the case expects")

  if [ ${#problems[@]} -eq 0 ]; then
    pass "$name"
    rm -rf "$dir"
  else
    local joined
    joined=$(printf '%s; ' "${problems[@]}")
    fail "$name" "${joined%; }"
  fi
}

unit_test
for entry in "${cases[@]}"; do
  IFS='|' read -r name geometry copy answers <<< "$entry"
  dialogue_case "$name" "$geometry" "$copy" "$answers"
done
# The floppy image the build makes beside VANTREL.COM, run from drive A:.
floppy=$(dirname "$com")/vantrel-dos.img
if [ -f "$floppy" ]; then
  dialogue_case copy_verify_from_floppy 17/4/86 "0>1" \
    'start=\n|source=0\n|ebios=N\n|target1=Y\n|blocks=\n|verify=Y\n|log=\n|start=\n' "$floppy"
else
  echo "skipped copy_verify_from_floppy: no $floppy (the build makes it with dosfstools and mtools)"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
