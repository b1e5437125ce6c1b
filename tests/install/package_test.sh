#!/usr/bin/env bash
# Makes the Debian package from a configured and built tree into OUTDIR and checks it the way
# install_test.sh checks an install, on the package unpacked; then lintian, where it is
# installed: no error, and no warning but those named in lintian-allowed.txt with their reasons.
# A tree built for another processor (a cross build) makes that processor's package, whose
# programs the check runs under the emulator TESSEL_EMULATOR names.
#   package_test.sh BUILD_DIR SOURCE_DIR OUTDIR
set -euo pipefail
build=$1 source=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION) libdir=$(cache CMAKE_INSTALL_LIBDIR)
# The processor the tree is built for, from its programs; another processor's run under
# TESSEL_EMULATOR (set by the cross build's ctest and by scripts/package arm64).
case "$(readelf -h "$build/bin/tessel-run" | sed -n 's/^ *Machine: *//p')" in
  AArch64) arch=arm64 ;;
  *) arch=$(dpkg --print-architecture) ;;
esac
emulator=${TESSEL_EMULATOR:-}
deb=tessel_${version}_${arch}.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
mkdir -p "$out"
[ "$build/$deb" -ef "$out/$deb" ] || mv -f "$build/$deb" "$out/$deb"

if command -v lintian >/dev/null; then
    findings=$(lintian --info --display-level '>=warning' "$out/$deb" 2>&1 | grep -E '^[EW]: ' || true)
    unexpected=""
    while read -r line; do
        tag=$(awk '{print $3}' <<<"$line")
        [ -z "$line" ] || grep -q "^$tag " "$here/lintian-allowed.txt" || unexpected+="$line"$'\n'
    done <<<"$findings"
    [ -z "$unexpected" ] || { echo "package test: lintian finds:" >&2; echo "$unexpected" >&2; exit 1; }
    if [ -n "$findings" ]; then
        echo "package test: lintian's remaining warnings, each with its reason in lintian-allowed.txt:"
        echo "$findings"
    else
        echo "package test: lintian finds no error and no warning"
    fi
else
    echo "package test: lintian is not installed; not run"
fi

[ "$arch" = "$(dpkg --print-architecture)" ] || [ -n "$emulator" ] ||
    { echo "package test: a $arch package needs TESSEL_EMULATOR to run its programs" >&2; exit 1; }
TESSEL_NM=${TESSEL_NM:-$(cache CMAKE_NM)} TESSEL_PACKAGE_ARCH="$arch" \
    "$here/install_test.sh" "$build" "$source" "$libdir" "$version" "" "$out/$deb"
echo "package test: $out/$deb"
