# The installed layout: cmake --install BUILD --prefix P, and the Debian package built from it.
#   bin/                                   tessel-run, tessel-updater (the build tree's updater)
#   lib/<multiarch>/tessel/libtessel.so    the plug-in (loaded with dlopen, not linked)
#   lib/<multiarch>/tessel/libtessel-platform*.so.*  the platform layer (GDI and text, USER, its
#                                          SDL desktop, WinINet), versioned
#   lib/<multiarch>/pkgconfig/tessel.pc, tessel-platform.pc, lib/<multiarch>/cmake/Tessel/
#                                          for host authors
#   include/tessel/                        the host call interface and the platform headers
#   share/doc/tessel/                      the reference, the scripting guide, the examples,
#                                          the copyright and the changelog
#   share/man/man1/                        tessel-run(1), tessel-updater(1)
#   share/applications/, share/icons/hicolor/<size>/apps/  the updater's desktop entry and icon
# Every installed file finds the others by paths relative to itself, so a prefix can be moved.
#
# The platform layer's libraries are private to Tessel: they sit in the plug-in's folder, found
# through $ORIGIN run paths, not in the linker's search path. Its interface (Windows names over SDL, curl
# and FreeType) is Tessel's own, made for the plug-in, tessel-run and the updater, with no
# promise of a stable ABI to other programs; as a public library Debian would want it in a
# package of its own named after its SONAME, with a symbols file and ldconfig triggers, and every
# change of its interface a new package name; kept private, the layer can be split and changed
# with the programs that use it. Hosts that draw through it (host_screen.h) link it by
# tessel-platform.pc, which names the folder and a run path.

set(TESSEL_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/tessel)
set(TESSEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessel)
set(TESSEL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The relative way from one installed folder to another ("" for the same folder).
function(tessel_relative_path out from to)
  file(RELATIVE_PATH path /prefix/${from} /prefix/${to})
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

tessel_relative_path(bin_to_plugindir ${CMAKE_INSTALL_BINDIR} ${TESSEL_INSTALL_PLUGINDIR})
tessel_relative_path(plugin_from_bin ${CMAKE_INSTALL_BINDIR} ${TESSEL_INSTALL_PLUGINDIR}/libtessel.so)
tessel_relative_path(pkgconfig_to_prefix ${TESSEL_INSTALL_PKGCONFIGDIR} .)
tessel_relative_path(cmakedir_to_prefix ${TESSEL_INSTALL_CMAKEDIR} .)

# The platform layer's libraries are versioned in their names, and find one another beside
# themselves.
set(TESSEL_PLATFORM_LIBRARIES tessel-platform tessel-platform-user tessel-platform-desktop tessel-platform-inet)
set_target_properties(${TESSEL_PLATFORM_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "$ORIGIN")
# The platform's tests ask for the loaded library by the name it is loaded under.
if(TARGET platform-tests)
  target_compile_definitions(platform-tests PRIVATE
    TESSEL_PLATFORM_SONAME="$<TARGET_SONAME_FILE_NAME:tessel-platform>")
endif()

# tessel-run knows the plug-in's installed place relative to itself, and its own version.
target_compile_definitions(tessel-script PRIVATE
  TESSEL_PLUGIN_FROM_BIN="${plugin_from_bin}"
  TESSEL_PROGRAM_VERSION="${PROJECT_VERSION}")

set_target_properties(tessel-run updater PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_plugindir}")
set_target_properties(tessel PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS tessel-run updater RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The desktop program gets a name of the project's own once installed ("updater" alone is a name
# many programs could claim); the build tree keeps the short one.
install(CODE "file(RENAME \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/updater\"
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessel-updater\")")
install(TARGETS ${TESSEL_PLATFORM_LIBRARIES} LIBRARY DESTINATION ${TESSEL_INSTALL_PLUGINDIR})
install(TARGETS tessel LIBRARY DESTINATION ${TESSEL_INSTALL_PLUGINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tessel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# testing.h is the platform layer's switch for its own tests, not part of its interface.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/tessel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  PATTERN testing.h EXCLUDE)

install(FILES ${PROJECT_SOURCE_DIR}/docs/reference.md ${PROJECT_SOURCE_DIR}/docs/scripting.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The updater on the desktop: its entry and its icon at each size the icon file has.
install(FILES ${PROJECT_SOURCE_DIR}/updater/res/tessel-updater.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/updater/res/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# For host authors: pkg-config and a CMake package. The CMake package finds everything from its
# own place. The pkg-config files are written when installing: under /usr, where the system's
# pkg-config finds them, with plain absolute paths; under any other prefix, relative to their
# own folder, so the prefix can be moved.
set(TESSEL_PC_FILES tessel tessel-platform)
set(TESSEL_PC_PREFIX @TESSEL_PC_PREFIX@) # filled in when installing
foreach(pc ${TESSEL_PC_FILES})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_BINARY_DIR}/pc/${pc}.pc.in @ONLY)
endforeach()
install(CODE "set(TESSEL_PC_DIR \"${CMAKE_BINARY_DIR}/pc\")
  set(TESSEL_PC_TO_PREFIX \"${pkgconfig_to_prefix}\")
  set(TESSEL_PC_FILES \"${TESSEL_PC_FILES}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/TesselPkgConfig.cmake\")")
foreach(pc ${TESSEL_PC_FILES})
  install(FILES ${CMAKE_BINARY_DIR}/pc/${pc}.pc DESTINATION ${TESSEL_INSTALL_PKGCONFIGDIR})
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/TesselConfig.cmake.in ${CMAKE_BINARY_DIR}/TesselConfig.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TesselConfig.cmake ${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
  DESTINATION ${TESSEL_INSTALL_CMAKEDIR})

include(${CMAKE_CURRENT_LIST_DIR}/TesselManPages.cmake)
