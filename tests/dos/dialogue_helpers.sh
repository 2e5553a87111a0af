# The pieces both DOS emulator tests use, sourced by run_dosbox_tests.sh and
# run_dosbox_x_tests.sh: disk images, the batch lines for the exit code, the
# comparison of transcripts and the labelled scripts of answers.

# The batch lines that leave DOS's exit code in RC.TXT: every IF ERRORLEVEL N
# that holds sets N, the last one set is the code. (DOSBox opens a redirection
# before it looks at the IF, so only the last line writes.)
errorlevel_lines() {
  local n
  for n in $(seq 0 255); do echo "IF ERRORLEVEL $n SET RC=$n"; done
  echo "ECHO %RC%> RC.TXT"
}

# An image of SECTORS sectors, each holding its own number as 128 dwords.
numbered_image() { perl -e 'print pack("V", $_) x 128 for 0 .. $ARGV[0] - 1' "$2" > "$1"; }
# An image of SECTORS sectors of F6h bytes.
blank_image() { head -c $(($2 * 512)) /dev/zero | tr '\0' '\366' > "$1"; }

mask_times() { LC_ALL=C sed -E 's/([>:] )[0-9]{2}:[0-9]{2}:[0-9]{2}/\1hh:mm:ss/g' "$1"; }

# Lists the first lines where two files differ, with control characters shown.
show_difference() {
  diff <(cat -A "$1") <(cat -A "$2") | head -n 12
}

# Scripts of answers: PROMPT=TYPED fields joined by |, where PROMPT names the
# prompt the answer is for (a key of prompt_text) and TYPED is what is typed,
# its line end included, in printf format.
declare -A prompt_text=(
  [start]="Press <CR> to start copy or type any string to exit."
  [source]="Select SRC physical drive (0..3) [0]: "
  [ebios]="Use EBIOS instead standard BIOS(Y,N) [N]: "
  [target0]="Physical drive 0 is TARGET? (Y/N) [Y]: "
  [target1]="Physical drive 1 is TARGET? (Y/N) [Y]: "
  [target2]="Physical drive 2 is TARGET? (Y/N) [Y]: "
  [target3]="Physical drive 3 is TARGET? (Y/N) [Y]: "
  [blocks]="Enter # of sectors per transfer block (1..127) [126]: "
  [check]="Enable EBIOS translation check (Y,N) [N]: "
  [verify]="Enable verifying of disk after copying completion (Y,N) [N]: "
  [log]="Enter logfile name (default=none): "
)

# read_answers SCRIPT: sets answer_format, the printf format of the bytes
# typed, and answer_prompts, the prompts in order; false, with the field in
# answer_problem, when a field names no prompt.
read_answers() {
  local fields field label
  answer_format=""
  answer_prompts=()
  IFS='|' read -r -a fields <<< "$1"
  for field in "${fields[@]}"; do
    label=${field%%=*}
    if [ "$label" = "$field" ] || [ -z "${prompt_text[$label]:-}" ]; then
      answer_problem="answer $field names no prompt"
      return 1
    fi
    answer_prompts+=("${prompt_text[$label]}")
    answer_format+=${field#*=}
  done
}

# prompts_in_order FILE PROMPT...: true when the prompts stand in FILE in this
# order, each after the one before.
prompts_in_order() {
  perl -e 'local $/; open(my $f, "<", shift) or exit 1; my $t = <$f>; my $p = 0;
    for (@ARGV) { my $i = index($t, $_, $p); exit 1 if $i < 0; $p = $i + length }' "$@"
}
