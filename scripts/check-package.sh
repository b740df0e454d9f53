#!/usr/bin/env bash
# Builds the Debian package in a configured and built build directory (cpack -G DEB), has
# lintian check it, unpacks it into a scratch root and runs the programs from there: zor
# --version, the installed zorfit on an installed sample (its result file must be the
# installed one byte for byte) and the installed manual pages through man.
set -euo pipefail
build=${1:?usage: check-package.sh BUILD_DIR}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/zor_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || { echo "check-package: cpack made no $deb" >&2; exit 1; }
echo "check-package: $deb"
dpkg-deb -f "$deb" Package Version Depends
# Depends comes from dpkg-shlibdeps: without it the libraries would be missing.
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "check-package: no Depends" >&2; exit 1; }

# Lintian refuses nothing but warns about running as root; its findings are what count.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
fail() { echo "check-package: $*" >&2; exit 1; }

[ "$("$root/usr/bin/zor" --version | sed -n 1p)" = "zor $version" ] || fail "zor --version"
[ "$("$root/usr/bin/zorfit" --version | sed -n 1p)" = "zorfit $version" ] || fail "zorfit --version"
# The licence the installed copyright file gives is the one the programs name.
grep -qx 'License: Expat' "$root/usr/share/doc/zor/copyright" || fail "copyright names no licence"
share="$root/usr/share/zor"
(cd "$root" && "$root/usr/bin/zorfit" -o DICHTE.ERG "$share/DICHTE" "$share/DICHTE.ZOR" 2>/dev/null) \
  || fail "zorfit on the installed DICHTE"
cmp "$root/DICHTE.ERG" "$share/DICHTE.ERG" || fail "zorfit's DICHTE.ERG differs from the installed one"
for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/de/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
MANPATH="$root/usr/share/man" man -w zorfit | grep -qx "$root/usr/share/man/man1/zorfit.1.gz" \
  || fail "man does not find zorfit(1)"
echo "check-package: the package installs and its programs run"
