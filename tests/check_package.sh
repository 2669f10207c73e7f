#!/usr/bin/env bash
# Checks the Debian package that `make package` left in BUILD_DIR as a packager would:
# lintian reports no error or warning (its info and pedantic tags are shown, not
# failed on), the manual page in it has no mandoc lint warning, the binary carries
# the hardening, Installed-Size fits the files it holds, `cmake --install` of the
# same build puts down exactly the files the package holds, and every document the
# help, the version and the manual page name is where they say. With LOCAL_BUILD
# (a build for /usr/local), the same for what its `cmake --install` puts down.
#   bash tests/check_package.sh build-package [build-release]
set -euo pipefail
build=${1:?usage: check_package.sh BUILD_DIR [LOCAL_BUILD]}
local_build=${2:-}
here=$(dirname "$0")
shopt -s nullglob
debs=("$build"/dialshift_*.deb)
if [ ${#debs[@]} -ne 1 ]; then echo "$build: expected one dialshift package, found ${#debs[@]}"; exit 1; fi
deb=${debs[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lintian warns that it runs as root here (CI runs as root); that line is no finding.
echo "lintian $deb"
lintian --fail-on error,warning --display-info --pedantic "$deb"

dpkg-deb -x "$deb" "$work/package"

echo "mandoc -T lint usr/share/man/man1/dialshift.1.gz"
rc=0; mandoc -T lint "$work/package/usr/share/man/man1/dialshift.1.gz" || rc=$?
if [ $rc -ge 2 ]; then echo "mandoc: the manual page has lint warnings or errors"; exit 1; fi

bash "$here/check_hardening.sh" "$work/package/usr/bin/dialshift"

# Installed-Size must be the size of what the package unpacks, in KiB: at least
# dpkg-gencontrol's count (each file rounded up to 1 KiB, 1 KiB for each directory),
# at most the bytes of the files with 4 KiB for each directory, as CPack counts them.
sizes=$(find "$work/package" -mindepth 1 -printf '%y %s\n' |
        awk '$1 == "d" { low += 1; high += 4096; next }
             { low += int(($2 + 1023) / 1024); high += $2 }
             END { print low, int((high + 1023) / 1024) }')
read -r low high <<<"$sizes"
declared=$(dpkg-deb -f "$deb" Installed-Size)
if [ "$declared" -lt "$low" ] || [ "$declared" -gt "$high" ]; then
  echo "Installed-Size: $declared KiB declared, the files need $low to $high"; exit 1
fi
echo "Installed-Size: $declared KiB (dpkg-gencontrol would count $low)"

# The C++ run time is linked in: the C library is all the package depends on, as the
# README says.
depends=$(dpkg-deb -f "$deb" Depends)
if ! [[ "$depends" =~ ^libc6(\ \([^\)]*\))?$ ]]; then echo "Depends: $depends (the README says libc6 alone)"; exit 1; fi
echo "Depends: $depends"

cmake --install "$build" --prefix "$work/installed/usr" >/dev/null
if ! diff -r "$work/package/usr" "$work/installed/usr"; then
  echo "cmake --install and the package differ"; exit 1
fi
echo "cmake --install puts down the package's files"

# ROOT holds an install under PREFIX: the paths of its documentation that the help,
# the version and the manual page name are all there, and they name no other
# documentation directory.
check_doc_paths() {
  local root=$1 prefix=$2 docs named path
  docs="$prefix/share/doc/dialshift"
  named=$({ "$root$prefix/bin/dialshift" --help; "$root$prefix/bin/dialshift" --version;
            gzip -dc "$root$prefix/share/man/man1/dialshift.1.gz"; } | grep -o '/[A-Za-z0-9/._-]*share/doc/[A-Za-z0-9/._-]*' | sort -u)
  if [ -z "$named" ]; then echo "$prefix: no documentation path named"; exit 1; fi
  for path in $named; do
    path=${path%.}
    case "$path" in
      "$docs"/*) [ -e "$root$path" ] || { echo "$prefix: $path is named but not installed"; exit 1; } ;;
      *) echo "$prefix: $path is named, but the documentation is in $docs"; exit 1 ;;
    esac
  done
  echo "the documents of an install under $prefix name $(echo "$named" | tr '\n' ' ')"
}
check_doc_paths "$work/package" /usr
if [ -n "$local_build" ]; then
  DESTDIR="$work/local" cmake --install "$local_build" >/dev/null
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$local_build/CMakeCache.txt")
  check_doc_paths "$work/local" "$prefix"
fi
