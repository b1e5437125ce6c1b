# The installed layout: cmake --install BUILD --prefix P, and the Debian package built from it.
#   bin/                                   tessel-run, updater
#   lib/<multiarch>/libtessel-platform*.so.*  the platform layer (GDI and text, USER, its SDL
#                                          desktop, WinINet), versioned
#   lib/<multiarch>/tessel/libtessel.so    the plug-in (loaded with dlopen, not linked)
#   lib/<multiarch>/pkgconfig/tessel.pc, lib/<multiarch>/cmake/Tessel/  for host authors
#   include/tessel/                        the host call interface and the platform headers
#   share/doc/tessel/                      the reference, the scripting guide, the examples
#   share/man/man1/                        tessel-run(1), updater(1)
# Every installed file finds the others by paths relative to itself, so a prefix can be moved.

set(TESSEL_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/tessel)
set(TESSEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessel)
set(TESSEL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The relative way from one installed folder to another ("" for the same folder).
function(tessel_relative_path out from to)
  file(RELATIVE_PATH path /prefix/${from} /prefix/${to})
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

tessel_relative_path(bin_to_lib ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
tessel_relative_path(plugin_to_lib ${TESSEL_INSTALL_PLUGINDIR} ${CMAKE_INSTALL_LIBDIR})
tessel_relative_path(plugin_from_bin ${CMAKE_INSTALL_BINDIR} ${TESSEL_INSTALL_PLUGINDIR}/libtessel.so)
tessel_relative_path(pkgconfig_to_prefix ${TESSEL_INSTALL_PKGCONFIGDIR} .)
tessel_relative_path(cmakedir_to_prefix ${TESSEL_INSTALL_CMAKEDIR} .)

# The platform layer's libraries are libraries other programs link: they carry their version in
# their names.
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

set_target_properties(tessel-run updater PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
set_target_properties(tessel PROPERTIES INSTALL_RPATH "$ORIGIN/${plugin_to_lib}")

install(TARGETS tessel-run updater RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${TESSEL_PLATFORM_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS tessel LIBRARY DESTINATION ${TESSEL_INSTALL_PLUGINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tessel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# testing.h is the platform layer's switch for its own tests, not part of its interface.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/tessel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  PATTERN testing.h EXCLUDE)

install(FILES ${PROJECT_SOURCE_DIR}/docs/reference.md ${PROJECT_SOURCE_DIR}/docs/scripting.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

# For host authors: pkg-config and a CMake package, both found from their own place.
configure_file(${CMAKE_CURRENT_LIST_DIR}/tessel.pc.in ${CMAKE_BINARY_DIR}/tessel.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TesselConfig.cmake.in ${CMAKE_BINARY_DIR}/TesselConfig.cmake @ONLY)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tessel.pc DESTINATION ${TESSEL_INSTALL_PKGCONFIGDIR})
install(FILES ${CMAKE_BINARY_DIR}/TesselConfig.cmake ${CMAKE_BINARY_DIR}/TesselConfigVersion.cmake
  DESTINATION ${TESSEL_INSTALL_CMAKEDIR})

include(${CMAKE_CURRENT_LIST_DIR}/TesselManPages.cmake)
