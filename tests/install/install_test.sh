#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and uses it from a scratch folder outside the
# checkout, as a user and a host author would: the layout, nothing pointing back at the build,
# the installed tour against the build tree's, --version, the example host built through the
# pkg-config file and through the CMake package; then the prefix is moved and all of it again.
# Given a Debian package, the prefix is its /usr unpacked (dpkg-deb -x) instead, and its fields
# and the libraries it depends on are checked too. For another processor (TESSEL_EMULATOR names
# the program that runs its binaries, qemu-aarch64 say), the programs run under it and the
# example hosts, which would need a cross compiler of the user's, are not built.
#   install_test.sh BUILD_DIR SOURCE_DIR LIBDIR VERSION [HOST_CFLAGS [PACKAGE.deb]]
set -euo pipefail
build=$1 source=$2 libdir=$3 version=$4 cflags=${5:-} package=${6:-}
emulator=${TESSEL_EMULATOR:-} arch=${TESSEL_PACKAGE_ARCH:-$(dpkg --print-architecture)} nm=${TESSEL_NM:-nm}
run() { $emulator "$@"; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessel-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { echo "install test: $*" >&2; exit 1; }
major=${version%%.*} minor=${version#*.}

check_layout() { # prefix
    local f
    for f in bin/tessel-run bin/tessel-updater "$libdir/tessel/libtessel.so" \
             "$libdir/tessel/libtessel-platform.so.$major" "$libdir/tessel/libtessel-platform.so" \
             include/tessel/host.h include/tessel/errors.h include/tessel/host_screen.h \
             include/tessel/platform.h include/tessel/platform/types.h \
             share/doc/tessel/reference.md share/doc/tessel/scripting.md \
             share/doc/tessel/examples/tour.tss share/doc/tessel/examples/images/photo.jpg \
             share/doc/tessel/examples/host/tessel_call.c share/doc/tessel/examples/host/CMakeLists.txt \
             "$libdir/pkgconfig/tessel.pc" "$libdir/pkgconfig/tessel-platform.pc" \
             "$libdir/cmake/Tessel/TesselConfig.cmake" "$libdir/cmake/Tessel/TesselConfigVersion.cmake" \
             share/man/man1/tessel-run.1.gz share/man/man1/tessel-updater.1.gz \
             share/applications/tessel-updater.desktop share/doc/tessel/copyright share/doc/tessel/changelog.gz \
             share/icons/hicolor/16x16/apps/tessel-updater.png share/icons/hicolor/32x32/apps/tessel-updater.png \
             share/icons/hicolor/48x48/apps/tessel-updater.png; do
        [ -e "$1/$f" ] || fail "$f is not installed"
    done
    for f in include/tessel/platform/testing.h bin/updater share/man/man1/updater.1.gz \
             "$libdir/libtessel-platform.so.$major"; do
        [ ! -e "$1/$f" ] || fail "$f is installed"
    done
    readelf -d "$1/$libdir/tessel/libtessel-platform.so.$major" | grep -q "SONAME.*\[libtessel-platform.so.$major\]" ||
        fail "the platform library has no versioned SONAME"
}

# The desktop entry is valid and names the installed program and icon; the theme's icons are the
# icon file's entries, pixel for pixel, at each of its sizes.
check_desktop() { # prefix
    local entry=$1/share/applications/tessel-updater.desktop
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "the desktop entry is not valid"
    fi
    grep -qx 'Exec=tessel-updater' "$entry" && grep -qx 'Icon=tessel-updater' "$entry" ||
        fail "the desktop entry does not name tessel-updater"
    grep -q '^Name\[ja\]=' "$entry" && grep -q '^Name=' "$entry" || fail "the desktop entry lacks its names"
    /usr/bin/python3 - "$source/updater/res/updater.ico" "$1/share/icons/hicolor" <<'PY' || fail "the theme's icons differ from the icon file"
import os, sys
from PIL import Image
icon = Image.open(sys.argv[1])
for size in icon.ico.sizes():
    theme = Image.open(os.path.join(sys.argv[2], "%dx%d" % size, "apps", "tessel-updater.png"))
    assert theme.size == size and theme.convert("RGBA").tobytes() == icon.ico.getimage(size).convert("RGBA").tobytes(), size
PY
}

# Programs and libraries find each other through $ORIGIN only; no other file names the
# checkout or the build tree.
check_no_build_paths() { # prefix
    local f runpath
    while IFS= read -r -d '' f; do
        if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ]; then
            runpath=$(readelf -d "$f" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
            case ":$runpath" in *:/*) fail "$f has an absolute search path: $runpath" ;; esac
        elif zgrep -q -F -e "$source" -e "$build" "$f"; then
            fail "$f names the checkout or the build tree"
        fi
    done < <(find "$1" -type f -print0)
}

check_man_pages() { # prefix
    local man1=$1/share/man/man1
    zgrep -q -F '\-\-version' "$man1/tessel-run.1.gz" || fail "tessel-run(1) lacks --version"
    zgrep -q 'tour.tss' "$man1/tessel-run.1.gz" || fail "tessel-run(1) lacks its examples"
    zgrep -q "^\.TH.*$version" "$man1/tessel-updater.1.gz" || fail "tessel-updater(1) lacks the version"
    zgrep -q '^\.TH "tessel-updater"' "$man1/tessel-updater.1.gz" || fail "tessel-updater(1) is named otherwise"
}

# A tour's printout with its examples folder and the addresses it shows (which differ from run
# to run) put in words.
normalise() { # printout, examples folder
    sed -i -e "s|$2|EXAMPLES|g" -e 's/ at 0x[0-9a-f]\+/ at ADDRESS/g' "$1"
}

# The tour, run from its installed place in a folder of its own, prints and writes what it does
# from the build tree; file names differ only in the examples folder.
check_tour() { # prefix, folder for the run
    mkdir "$2"
    (cd "$2" && run "$1/bin/tessel-run" "$1/share/doc/tessel/examples/tour.tss" >stdout 2>stderr) ||
        fail "the installed tour failed: $(cat "$2/stderr")"
    normalise "$2/stdout" "$1/share/doc/tessel/examples"
    diff -u built/stdout "$2/stdout" || fail "the installed tour prints otherwise than the build tree's"
    diff -r built/out "$2/out" || fail "the installed tour writes otherwise than the build tree's"
}

check_version() { # prefix
    local expected="tessel-run $version
plug-in $((major * 100 + 10#$minor)) ($1/$libdir/tessel/libtessel.so)"
    [ "$(run "$1/bin/tessel-run" --version)" = "$expected" ] ||
        fail "--version says '$(run "$1/bin/tessel-run" --version)', not '$expected'"
    local status=0 got
    got=$(run "$1/bin/tessel-run" --plugin "$scratch/none.so" --version 2>/dev/null) || status=$?
    [ "$status" = 1 ] && [ "$got" = "tessel-run $version" ] ||
        fail "--version without a plug-in says '$got' and ends with $status"
}

run_host() { # program, name of the build
    local expected='ts_GetImageType: returned -2, result value 0, result text "0"'
    local got
    got=$("$1" ts_GetImageType "$prefix/share/doc/tessel/examples/images/photo.jpg") ||
        fail "the example host built by $2 failed"
    [ "$got" = "$expected" ] || fail "the example host built by $2 says '$got'"
    got=$("$1" ts_TesselVersion)
    [ "$got" = "ts_TesselVersion: returned -$((major * 100 + 10#$minor)), result value 0, result text \"\"" ] ||
        fail "the example host built by $2 says '$got'"
}

# The pkg-config files: in the package, plain absolute paths under /usr (tried here with the
# unpacked folder put in place of /usr); in a prefix install, paths from their own folder.
pc() { # pkg-config arguments...
    if [ -n "$package" ]; then pkg-config --define-variable=prefix="$prefix" "$@"; else pkg-config "$@"; fi
}

check_pkgconfig_files() { # prefix
    local file
    export PKG_CONFIG_PATH="$1/$libdir/pkgconfig"
    for file in tessel tessel-platform; do
        if [ -n "$package" ]; then
            grep -qx 'prefix=/usr' "$1/$libdir/pkgconfig/$file.pc" && ! grep -q 'pcfiledir\|\.\.' "$1/$libdir/pkgconfig/$file.pc" ||
                fail "the package's $file.pc does not name plain paths under /usr"
        else
            grep -q '^prefix=${pcfiledir}/' "$1/$libdir/pkgconfig/$file.pc" || fail "$file.pc is not relative to its folder"
        fi
        [ "$(pkg-config --modversion "$file")" = "$version" ] || fail "$file.pc has another version"
    done
    if [ -n "$package" ]; then
        [ "$(pkg-config --variable=plugin tessel)" = "/usr/$libdir/tessel/libtessel.so" ] ||
            fail "the package's tessel.pc names the plug-in $(pkg-config --variable=plugin tessel)"
    fi
    [ "$(realpath "$(pc --variable=plugin tessel)")" = "$1/$libdir/tessel/libtessel.so" ] ||
        fail "tessel.pc names the plug-in $(pc --variable=plugin tessel)"
}

check_host_pkgconfig() { # prefix
    local plugin
    plugin=$(pc --variable=plugin tessel)
    # shellcheck disable=SC2046,SC2086
    cc $cflags "$1/share/doc/tessel/examples/host/tessel_call.c" $(pc --cflags --libs tessel) \
        -DTESSEL_PLUGIN="\"$plugin\"" -o host-pc || fail "the example host does not build through pkg-config"
    run_host ./host-pc pkg-config
    # A host linking the private platform library finds it through the run path the file gives.
    printf '#include <tessel/platform.h>\nint main(void) { SetLastError(42); return GetLastError() != 42; }\n' >platform.c
    # shellcheck disable=SC2046,SC2086
    cc $cflags platform.c $(pc --cflags --libs tessel-platform) -o platform-host ||
        fail "a host does not link the platform library through pkg-config"
    ./platform-host || fail "the host linked with the platform library does not run"
}

check_host_cmake() { # prefix
    rm -rf host-cmake
    cmake -G Ninja -S "$1/share/doc/tessel/examples/host" -B host-cmake -DCMAKE_PREFIX_PATH="$1" \
        -DCMAKE_C_FLAGS="$cflags" >cmake.log 2>&1 || fail "the example host does not configure: $(cat cmake.log)"
    cmake --build host-cmake >>cmake.log 2>&1 || fail "the example host does not build: $(cat cmake.log)"
    run_host host-cmake/tessel_call "the CMake package"
}

check_programs_resolve() { # prefix
    local f
    # (The emulator's run of the tour shows the other processor's programs find their libraries.)
    [ -n "$emulator" ] || for f in "$1/bin/tessel-run" "$1/bin/tessel-updater" "$1/$libdir/tessel/libtessel.so"; do
        ! ldd "$f" | grep -q 'not found' || fail "$f misses libraries: $(ldd "$f" | grep 'not found')"
    done
    # The updater's icon is compiled in; it finds it through its own exported resource table.
    $nm -D --defined-only "$1/bin/tessel-updater" | grep -q ' TesselResources$' || fail "the updater lost its resources"
}

check_all() { # prefix, run folder
    prefix=$1
    check_layout "$1"
    check_no_build_paths "$1"
    check_man_pages "$1"
    check_desktop "$1"
    check_programs_resolve "$1"
    check_version "$1"
    check_tour "$1" "$2"
    check_pkgconfig_files "$1"
    [ -n "$emulator" ] && return
    check_host_pkgconfig "$1"
    check_host_cmake "$1"
}

# The package's own fields, and a Depends that names what the binaries link and the font.
check_package_fields() { # package
    local field depends
    [ "$(basename "$1")" = "tessel_${version}_${arch}.deb" ] || fail "the package is named $(basename "$1")"
    for field in Package:tessel Version:"$version" Architecture:"$arch" Section:graphics; do
        [ "$(dpkg-deb -f "$1" "${field%%:*}")" = "${field#*:}" ] || fail "the package's ${field%%:*} is not ${field#*:}"
    done
    [ -n "$(dpkg-deb -f "$1" Maintainer)" ] && [ -n "$(dpkg-deb -f "$1" Description)" ] ||
        fail "the package has no maintainer or no description"
    depends=$(dpkg-deb -f "$1" Depends)
    for field in libjpeg libpng libsdl2 libcurl libfreetype libfontconfig fonts-ipafont-gothic; do
        [[ ", $depends" == *", $field"* ]] || fail "the package's Depends lacks $field: $depends"
    done
    # No binary links zlib itself: the PNG codec reaches it only through libpng, whose package
    # brings it.
    png=$(sed -n 's/.*\(libpng[^ ,]*\).*/\1/p' <<<"$depends")
    [[ ", $depends" == *", zlib1g"* || "$(dpkg-query -W -f='${Depends}' "$png:$arch")" == *zlib1g* ]] ||
        fail "neither the package nor $png depends on zlib1g"
    echo "install test: $(basename "$1") depends on $depends; zlib1g through $png"
}

if [ -n "$package" ]; then
    check_package_fields "$package"
    dpkg-deb -x "$package" root || fail "the package does not unpack"
    mv root/usr "$scratch/prefix"
else
    cmake --install "$build" --prefix "$scratch/prefix" >install.log || fail "cmake --install failed"
fi
mkdir built
(cd built && run "$build/bin/tessel-run" "$source/examples/tour.tss" >stdout 2>stderr) || fail "the build tree's tour failed"
normalise built/stdout "$source/examples"

check_all "$scratch/prefix" run
mv "$scratch/prefix" "$scratch/moved"
check_all "$scratch/moved" run-moved
echo "install test: installed, moved and used from $scratch"
