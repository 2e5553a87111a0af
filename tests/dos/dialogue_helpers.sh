# The pieces both DOS emulator tests use, sourced by run_dosbox_tests.sh and
# run_dosbox_x_tests.sh: disk images, the batch lines for the exit code, and the
# comparison of transcripts.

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
