# The Debian package (scripts/package): the installed layout under /usr, its Depends found from
# the binaries by dpkg-shlibdeps plus the font the updater draws its texts with. A native package
# (no Debian revision): its changelog is changelog.gz beside the copyright.
set(TESSEL_MAINTAINER "Tessel developers <tessel@lumivane.example>" CACHE STRING
    "The package's maintainer, as Name <address>: the control file, the copyright and the changelog")
set(TESSEL_RELEASE_DATE "Sun, 13 Dec 2026 12:00:00 +0000") # of this version, for the changelog
# No licence has been chosen for Tessel yet; the copyright file says so until one is.
set(TESSEL_LICENSE_NAME "none")
set(TESSEL_LICENSE_TEXT " No licence has been granted for Tessel yet. Until its authors publish one, all rights
 are reserved by them.")

set(doc_dir ${CMAKE_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${doc_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${doc_dir}/changelog RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the changelog")
endif()
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "image-processing plug-in for scripting hosts, with a script runner")
# The long description, under the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessel loads BMP, JPEG, PNG and GIF files into device-independent bitmaps,
converts, resizes, turns, pastes, filters and run-length encodes them, draws
them on a host's screens and saves them again, through ts_ exports that a
scripting host calls.

The package holds the plug-in, tessel-run (a script host that runs Tessel
scripts from the command line), tessel-updater (a desktop update checker), the
headers, pkg-config files and CMake package for host authors, the reference,
the scripting guide and the examples.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSEL_MAINTAINER}")
# The processor the build is for, which a cross build does not share with the machine it runs on.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
# The platform layer is in the package itself, private in the plug-in's folder: dpkg-shlibdeps
# looks for it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/usr/${TESSEL_INSTALL_PLUGINDIR})
include(CPack)
