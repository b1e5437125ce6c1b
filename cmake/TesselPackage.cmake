# The Debian package (scripts/package): the installed layout under /usr, its Depends found from
# the binaries by dpkg-shlibdeps plus the font the updater draws its texts with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "image-processing plug-in for scripting hosts, with a script runner")
# The long description, under the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessel loads BMP, JPEG, PNG and GIF files into device-independent bitmaps,
converts, resizes, turns, pastes, filters and run-length encodes them, draws
them on a host's screens and saves them again, through 53 ts_ exports that a
scripting host calls.

The package holds the plug-in, tessel-run (a script host that runs Tessel
scripts from the command line), updater (a desktop update checker), the
headers, pkg-config file and CMake package for host authors, the reference,
the scripting guide and the examples.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tessel developers <tessel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
# The platform layer is in the package itself: dpkg-shlibdeps looks for it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/usr/${CMAKE_INSTALL_LIBDIR})
include(CPack)
