#!/usr/bin/env bash
# Builds the Debian package from a build directory and checks it the way a
# user meets it: its control data, its files, its library dependencies
# against what the binaries really link, and the program run from a scratch
# root it was unpacked into. Also checks the plain `cmake --install` layout.
set -euo pipefail

build="$(cd "${1:?usage: check_package.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "check_package: $*" >&2; exit 1; }

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# Build the package into a folder of our own, so parallel runs never meet.
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$work"/cpack/burolink_*.deb 2>/dev/null | head -n1)"
[ -f "$deb" ] || fail "cpack made no burolink_*.deb"
echo "package: $(basename "$deb")"

info="$(dpkg-deb --info "$deb")"
echo "$info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = burolink ] || fail "Package is not burolink"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version) is not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Depends must name exactly the packages that own the libraries the two
# binaries are linked against.
depends="$(field Depends)"
[ -n "$depends" ] || fail "no Depends"
declared="$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -v '^$' | sort -u)"
linked="$(
  for program in "$build/burolink" "$build/burosim"; do
    for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      # The dynamic loader is listed by its path alone, without "=>".
      path="$(ldd "$program" | awk -v lib="$soname" '$1 == lib { print $3 }
                                                     $2 ~ /^\(/ && $1 ~ ("/" lib "$") { print $1 }')"
      [ -n "$path" ] || fail "$soname of $program is not found by ldd"
      owner="$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null)" ||
        fail "no package owns $path"
      echo "${owner%%:*}"
    done
  done | sort -u
)"
echo "linked packages: $(echo $linked)"
echo "declared packages: $(echo $declared)"
[ "$declared" = "$linked" ] || fail "Depends ($depends) does not match the linked libraries ($(echo $linked))"

contents="$(dpkg-deb --contents "$deb")"
echo "$contents"
for file in ./usr/bin/burolink ./usr/bin/burosim \
            ./usr/share/man/man1/burolink.1.gz ./usr/share/man/man1/burosim.1.gz \
            ./usr/share/doc/burolink/README.md ./usr/share/doc/burolink/copyright \
            ./usr/share/doc/burolink/changelog.gz \
            ./usr/share/bash-completion/completions/burolink \
            ./usr/share/doc/burolink/examples/burolink.logrotate; do
  echo "$contents" | awk '{ print $NF }' | grep -qx -- "$file" || fail "$file is not in the package"
done
echo "$contents" | grep -q '^-rwxr-xr-x root/root .* ./usr/bin/burolink$' || fail "burolink is not root-owned 0755"

# Unpack into a scratch root and run from there.
dpkg -x "$deb" "$work/root"
changelog="$(zcat "$work/root/usr/share/doc/burolink/changelog.gz" | head -n1)"
[ "$changelog" = "burolink ($version) unstable; urgency=medium" ] ||
  fail "the changelog's first entry is '$changelog', not version $version"
grep -qx 'License: Expat' "$work/root/usr/share/doc/burolink/copyright" || fail "copyright names no Expat licence"

# lintian, with its informational tags too (the hardening notes are among
# them): the package must give it nothing to say.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh --test)"
tags="$(lintian --info --display-info --tag-display-limit 0 "$deb" 2>&1 |
        grep -v '^running with root privileges is not recommended!$' || true)"
[ -z "$tags" ] || fail "lintian: $tags"
echo "lintian: no errors, warnings or notes"
got="$("$work/root/usr/bin/burolink" --version)"
[ "$got" = "BUROLINK $version" ] || fail "burolink --version from the scratch root says '$got'"
"$work/root/usr/bin/burosim" --help >/dev/null || fail "burosim --help from the scratch root failed"
for page in burolink burosim; do
  warnings="$(MANWIDTH=80 LC_ALL=C man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$page.1.gz renders with warnings: $warnings"
done
# The completion from the scratch root knows the options.
offered="$(bash -c 'source "$1"; COMP_WORDS=(burolink --); COMP_CWORD=1; _burolink; echo "${COMPREPLY[*]}"' \
           _ "$work/root/usr/share/bash-completion/completions/burolink")"
for option in --settings --list-ports --journal --wide --help --version; do
  [[ " $offered " == *" $option "* ]] || fail "the bash completion does not offer $option"
done
echo "from the scratch root: $got"

# The plain install puts the programs in bin/ and the pages in share/man/man1.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/burolink bin/burosim share/man/man1/burolink.1 share/man/man1/burosim.1; do
  [ -f "$work/prefix/$file" ] || fail "cmake --install did not make $file"
done
[ "$("$work/prefix/bin/burolink" --version)" = "BUROLINK $version" ] || fail "installed burolink --version"
echo "cmake --install: bin/ and share/man/man1 as expected"
