#!/usr/bin/env bash
# Makes the Debian package from a configured and built tree into OUTDIR and checks it the way
# install_test.sh checks an install, on the package unpacked.
#   package_test.sh BUILD_DIR SOURCE_DIR OUTDIR
set -euo pipefail
build=$1 source=$2 out=$3
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION) libdir=$(cache CMAKE_INSTALL_LIBDIR)
deb=tessel_${version}_amd64.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
mkdir -p "$out"
[ "$build/$deb" -ef "$out/$deb" ] || mv -f "$build/$deb" "$out/$deb"
"$(dirname "$0")/install_test.sh" "$build" "$source" "$libdir" "$version" "" "$out/$deb"
echo "package test: $out/$deb"
