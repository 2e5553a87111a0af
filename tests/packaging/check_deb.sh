#!/usr/bin/env bash
# The Debian package as scripts/package builds it: its fields (the version the
# program's own, the dependencies those dpkg-shlibdeps computes from the
# binary), its files and their modes, the program it installs working in a
# scratch root, dpkg installing and removing it, and lintian's findings: errors
# fail, warnings must be named in the README's packaging note.
# Usage: check_deb.sh SOURCE_DIR PROGRAM_VERSION DEBIAN_VERSION
set -uo pipefail
source_dir=$1
version=$2
debian_version=$3
. "$(dirname "$0")/helpers.sh"
need_tools "cmake, dpkg-dev, dosfstools, mtools" cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags mkfs.fat mcopy

VANTREL_PACKAGE_JOBS=4 "$source_dir/scripts/package" "$work/build" > "$work/package.txt" ||
  { cat "$work/package.txt"; echo "FAIL: scripts/package failed"; exit 1; }
deb=$(tail -n 1 "$work/package.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "vantrel_${debian_version}_$arch.deb" ] || problem "the package is named $(basename "$deb")"

# ---- The fields --------------------------------------------------------------
dpkg-deb --info "$deb" > "$work/info.txt" || problem "dpkg-deb --info fails"
sed 's/^/info: /' "$work/info.txt"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vantrel ] || problem "Package: $(field Package)"
[ "$(field Version)" = "$debian_version" ] || problem "Version: $(field Version), expected $debian_version"
[ "$(field Architecture)" = "$arch" ] || problem "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\ ]+@[^@\ ]+\>$ ]] || problem "Maintainer: $(field Maintainer)"
[ -n "$(field Section)" ] && [ -n "$(field Priority)" ] || problem "no Section or Priority"
# A pre-release version sorts before the release of its number.
if [[ "$debian_version" == *~* ]]; then
  dpkg --compare-versions "$debian_version" lt "${debian_version%%~*}" ||
    problem "$debian_version does not sort before ${debian_version%%~*}"
fi
description=$(field Description)
synopsis=$(head -n 1 <<< "$description")
[ -n "$synopsis" ] && [ "${#synopsis}" -le 80 ] || problem "Description's synopsis: '$synopsis'"
[ "$(wc -l <<< "$description")" -ge 3 ] || problem "Description has no long part"
awk 'NR > 1 && length > 80 { exit 1 }' <<< "$description" || problem "Description has a line over 80 characters"

# ---- The files ---------------------------------------------------------------
dpkg-deb --contents "$deb" > "$work/contents.txt" || problem "dpkg-deb --contents fails"
sed 's/^/contents: /' "$work/contents.txt"
files=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' "$work/contents.txt" | sort -k3)
expected="-rwxr-xr-x root/root ./usr/bin/vantrel
-rw-r--r-- root/root ./usr/share/doc/vantrel/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/vantrel/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/vantrel/copyright
-rw-r--r-- root/root ./usr/share/lintian/overrides/vantrel
-rw-r--r-- root/root ./usr/share/man/man1/vantrel.1.gz
-rw-r--r-- root/root ./usr/share/vantrel/README.TXT
-rw-r--r-- root/root ./usr/share/vantrel/VANTREL.COM
-rw-r--r-- root/root ./usr/share/vantrel/vantrel-dos.img"
[ "$files" = "$expected" ] || { problem "the package's files:"; diff <(echo "$expected") <(echo "$files"); }
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { exit 1 }' "$work/contents.txt" || problem "a folder is not drwxr-xr-x"

# ---- Installed into a scratch root -------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root" || problem "dpkg-deb -x fails"
installed=$root/usr/bin/vantrel
[ "$("$installed" --version | head -n 1)" = "vantrel $version" ] ||
  problem "the installed vantrel --version says: $("$installed" --version | head -n 1)"
features=$("$installed" --version | sed -n 2p)
[[ "$features" =~ ^Features:( [+-][a-z0-9]+)+$ ]] || problem "no features line: '$features'"
# NBD support compiled in, and only that, makes the package depend on libnbd.
[[ "$features" == *+nbd* ]] && compiled_in=yes || compiled_in=no
[[ "$(field Depends)" == *libnbd* ]] && depends=yes || depends=no
[ "$compiled_in" = "$depends" ] || problem "'$features', and Depends: $(field Depends)"
# The dependencies are those of the installed binary, as dpkg-shlibdeps sees it.
mkdir -p "$work/shlibs/debian"
printf 'Source: vantrel\n\nPackage: vantrel\nArchitecture: any\n' > "$work/shlibs/debian/control"
shlibs=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$installed" 2> /dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] && [ "$(field Depends)" = "$shlibs" ] ||
  problem "Depends: '$(field Depends)', dpkg-shlibdeps of the binary: '$shlibs'"
# It copies and verifies a small disk.
head -c $((2016 * 512)) /dev/urandom > "$work/source.img"
head -c $((2016 * 512)) /dev/zero > "$work/copy.img"
(cd "$work" && printf '\n0\nN\nY\n\nY\n\n\n' | "$installed" source.img copy.img > run.txt 2>&1)
rc=$?
[ "$rc" = 0 ] && grep -q "Verifying successfully complete." "$work/run.txt" && cmp -s "$work/source.img" "$work/copy.img" ||
  problem "the installed vantrel did not copy and verify a disk (exit code $rc)"
# The page, the DOS edition and the floppy image are what the source and the
# build make, and the image holds the same VANTREL.COM and README.TXT.
cmp -s <(gzip -dc "$root/usr/share/man/man1/vantrel.1.gz") "$source_dir/doc/vantrel.1" ||
  problem "the installed manual page is not doc/vantrel.1"
cmp -s "$root/usr/share/vantrel/VANTREL.COM" "$work/build/VANTREL.COM" || problem "VANTREL.COM is not the build's"
cmp -s "$root/usr/share/vantrel/vantrel-dos.img" "$work/build/vantrel-dos.img" || problem "the floppy image is not the build's"
for file in VANTREL.COM README.TXT; do
  cmp -s <(MTOOLS_SKIP_CHECK=1 mcopy -n -i "$root/usr/share/vantrel/vantrel-dos.img" "::/$file" -) \
    "$root/usr/share/vantrel/$file" || problem "the floppy image's $file is not the installed one"
done
gzip -dc "$root/usr/share/doc/vantrel/changelog.gz" | head -n 1 | grep -qF "vantrel ($debian_version) " ||
  problem "the changelog's entry is not for $debian_version"
# dpkg installs it into a root of its own and removes it again, leaving nothing
# (the libraries it depends on are not in that root, hence --force-depends).
if [ "$(id -u)" = 0 ]; then
  dpkg_root=$work/dpkg-root
  mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
  touch "$dpkg_root/var/lib/dpkg/status"
  dpkg_in_root() { dpkg --root="$dpkg_root" --log=/dev/null "$@" > "$work/dpkg.txt" 2>&1; }
  dpkg_in_root --force-depends -i "$deb" || { problem "dpkg --root cannot install it:"; cat "$work/dpkg.txt"; }
  [ -x "$dpkg_root/usr/bin/vantrel" ] || problem "dpkg --root did not install usr/bin/vantrel"
  dpkg_in_root -r vantrel || { problem "dpkg --root cannot remove it:"; cat "$work/dpkg.txt"; }
  left=$(cd "$dpkg_root" && find . -path ./var -prune -o -print | grep -v '^\.$')
  [ -z "$left" ] || problem "removed, it leaves: $left"
else
  echo "not root: dpkg --root is not tried, only dpkg-deb -x"
fi

# ---- lintian -----------------------------------------------------------------
if command -v lintian >/dev/null; then
  lintian --display-info --show-overrides "$deb" > "$work/lintian.txt" 2>&1
  grep -v '^running with root privileges' "$work/lintian.txt" | sed 's/^/lintian: /'
  grep -q '^E: ' "$work/lintian.txt" && problem "lintian reports errors"
  note=$(sed -n '/^### Packaging note/,/^#/p' "$source_dir/README.md")
  for tag in $(sed -n 's/^W: [^ ]* \([^ ]*\).*/\1/p' "$work/lintian.txt" | sort -u); do
    grep -qF -- "$tag" <<< "$note" || problem "lintian warns $tag: mend it or name it in the README's packaging note"
  done
  grep -qE '^(E|W): ' "$work/lintian.txt" || echo "lintian: no errors, no warnings"
else
  echo "lintian is not installed: the package is not checked by it (scripts/test installs it)"
fi

finish "$(basename "$deb")"
