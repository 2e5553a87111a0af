#!/usr/bin/env bash
# The floppy image: a clean 1.44 MB FAT12 file system holding exactly
# VANTREL.COM and README.TXT, byte for byte the build's, and README.TXT a DOS
# text (CR LF line ends, printable ASCII, lines that fit 80 columns).
# Usage: check_floppy.sh IMAGE VANTREL.COM README.TXT
set -uo pipefail
image=$1
program=$2
readme=$3
. "$(dirname "$0")/helpers.sh"
need_tools "mtools, dosfstools" mcopy mdir fsck.fat
export MTOOLS_SKIP_CHECK=1

[ "$(stat -c %s "$image")" = 1474560 ] || problem "the image holds $(stat -c %s "$image") bytes, not 1474560"
# The boot sector: 512 bytes a sector, 2880 sectors, media F0h, 18 sectors a
# track, 2 heads, and the FAT12 type in the extended boot record.
geometry=$(od -An -tu2 -j11 -N2 "$image"; od -An -tu2 -j19 -N2 "$image"; od -An -tx1 -j21 -N1 "$image"
           od -An -tu2 -j24 -N4 "$image")
[ "$(echo $geometry)" = "512 2880 f0 18 2" ] || problem "boot sector geometry '$(echo $geometry)'"
[ "$(dd if="$image" bs=1 skip=54 count=8 status=none)" = "FAT12   " ] || problem "not a FAT12 file system"
fsck.fat -n "$image" > "$work/fsck.txt" 2>&1 || { problem "fsck.fat finds faults:"; cat "$work/fsck.txt"; }

listing=$(mdir -b -i "$image" ::/ | sort)
[ "$listing" = $'::/README.TXT\n::/VANTREL.COM' ] || problem "the image holds: $listing"
for file in VANTREL.COM README.TXT; do
  mcopy -n -i "$image" "::/$file" "$work/$file" || problem "cannot copy $file out"
done
cmp -s "$work/VANTREL.COM" "$program" || problem "VANTREL.COM differs from the build's"
cmp -s "$work/README.TXT" "$readme" || problem "README.TXT differs from the build's"

# Every line ends in CR LF: no LF without its CR, no CR without its LF.
[ "$(tr -cd '\n' < "$readme" | wc -c)" = "$(grep -c $'\r$' "$readme")" ] ||
  problem "README.TXT has a line without CR LF"
LC_ALL=C grep -q $'\r.' "$readme" && problem "README.TXT has a CR that ends no line"
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ] || problem "README.TXT does not end with CR LF"
LC_ALL=C grep -qn $'[^\r -~]' "$readme" && problem "README.TXT holds bytes other than printable ASCII"
awk '{ sub(/\r$/, "") } length > 79 { print FNR; bad = 1 } END { exit bad }' "$readme" > "$work/long.txt" ||
  problem "README.TXT lines longer than 79 characters: $(tr '\n' ' ' < "$work/long.txt")"
grep -q '@' "$readme" && problem "README.TXT has a word left unfilled: $(grep -o '@[A-Z_]*@' "$readme" | head -1)"

finish "vantrel-dos.img holds VANTREL.COM and README.TXT"
