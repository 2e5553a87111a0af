#!/usr/bin/env bash
# The manual page against the program: groff renders it without a warning, it
# has the usual sections in order, names the version --version prints, shows
# every option of --help as --help writes it, and names no option --help lacks.
# Usage: check_man_page.sh VANTREL PAGE
set -uo pipefail
vantrel=$1
page=$2
. "$(dirname "$0")/../packaging/helpers.sh"
need_tools groff groff

# groff -ww warns of everything it can; -z renders to nothing.
warnings=$(groff -ww -z -man -Tutf8 "$page" 2>&1)
[ -z "$warnings" ] || problem "groff warns:"$'\n'"$warnings"

# The page as plain text, with lines long enough that no word is broken.
text=$(groff -man -Tascii -rLL=1000n -P-c -P-b -P-o -P-u "$page" 2>/dev/null)

expected_sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES SAFETY "SEE ALSO")
sections=()
while IFS= read -r line; do sections+=("$line"); done < <(sed -n 's/^\.SH  *"\{0,1\}\([^"]*\)"\{0,1\} *$/\1/p' "$page")
[ "${sections[*]}" = "${expected_sections[*]}" ] ||
  problem "sections are '${sections[*]}', expected '${expected_sections[*]}'"

version=$("$vantrel" --version | head -n 1)
grep -q "^\.TH VANTREL 1 [^ ]* \"$version\" " "$page" || problem ".TH does not name \"$version\""

help=$("$vantrel" --help)
# Every option line of --help starts with two blanks and the option as typed.
options=$(sed -n 's/^  \(--[^ ]*\).*/\1/p' <<< "$help")
[ -n "$options" ] || problem "--help lists no option"
# The page's words, each on a line of its own without a trailing stop or comma.
words=$(tr -s ' \t' '\n\n' <<< "$text" | sed 's/[.,;:)]*$//')
while IFS= read -r option; do
  [ -n "$option" ] || continue
  grep -qxF -- "$option" <<< "$words" || problem "the page does not show $option"
done <<< "$options"

help_names=$(sed 's/=.*//' <<< "$options" | sort -u)
page_names=$(grep -oE -- '--[a-z][a-z0-9-]*' <<< "$text" | sort -u)
for name in $(comm -13 <(echo "$help_names") <(echo "$page_names")); do
  problem "the page names $name, which --help does not know"
done

finish "$(wc -l <<< "$options") options of --help in the page, no warnings"
