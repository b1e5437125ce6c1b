# Run when installing (TesselInstall.cmake): writes the pkg-config files for the prefix being
# installed to. /usr, the system's own, gets plain absolute paths; any other prefix paths
# relative to the files' own folder, so that it can be moved.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(TESSEL_PC_PREFIX /usr)
else()
  string(REGEX REPLACE "/$" "" to_prefix "${TESSEL_PC_TO_PREFIX}")
  set(TESSEL_PC_PREFIX "\${pcfiledir}/${to_prefix}")
endif()
foreach(pc ${TESSEL_PC_FILES})
  configure_file(${TESSEL_PC_DIR}/${pc}.pc.in ${TESSEL_PC_DIR}/${pc}.pc @ONLY)
endforeach()
