# Man pages, made at build time from what the project keeps once: tessel-run(1) from the
# program's own --help (help2man) with the sections in docs/man/tessel-run.h2m, tessel-updater(1)
# from docs/man/tessel-updater.1.md (lowdown). Both carry the project's version; both are compressed
# as Debian keeps man pages.
option(TESSEL_MAN_PAGES "Make and install the man pages (needs help2man and lowdown)" ON)
if(NOT TESSEL_MAN_PAGES)
  return()
endif()
find_program(TESSEL_HELP2MAN help2man)
find_program(TESSEL_LOWDOWN lowdown)
if(NOT TESSEL_HELP2MAN OR NOT TESSEL_LOWDOWN)
  message(FATAL_ERROR "The man pages need help2man and lowdown (scripts/setup installs them); "
                      "-DTESSEL_MAN_PAGES=OFF builds without them.")
endif()

set(man_dir ${CMAKE_BINARY_DIR}/man)
set(man_source ${PROJECT_SOURCE_DIR}/docs/man)
# help2man takes the synopsis from "Usage:" and "  or:" lines; tessel-run's help writes
# "usage:" and sets its further forms under the first. This stand-in, named as the program so
# that help2man names the page after it, passes the help on with those lines respelled.
tessel_program_path(tessel_run tessel-run)
file(GENERATE OUTPUT ${man_dir}/help/tessel-run
  CONTENT "#!/bin/sh\n\"${tessel_run}\" \"$@\" | sed -e '1s/^usage:/Usage:/' -e '2,/^$/s/^       tessel-run /  or:  tessel-run /'\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_custom_command(OUTPUT ${man_dir}/tessel-run.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
  COMMAND ${TESSEL_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
          "--name=run Tessel image-processing scripts" --include=${man_source}/tessel-run.h2m
          --output=${man_dir}/tessel-run.1 ${man_dir}/help/tessel-run
  COMMAND gzip -9nf ${man_dir}/tessel-run.1
  DEPENDS tessel-run ${man_source}/tessel-run.h2m
  COMMENT "Making the tessel-run man page from its --help"
  VERBATIM)
add_custom_command(OUTPUT ${man_dir}/tessel-updater.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
  COMMAND ${TESSEL_LOWDOWN} -s -Tman -M "source=Tessel ${PROJECT_VERSION}"
          -o ${man_dir}/tessel-updater.1 ${man_source}/tessel-updater.1.md
  COMMAND gzip -9nf ${man_dir}/tessel-updater.1
  DEPENDS ${man_source}/tessel-updater.1.md
  COMMENT "Making the tessel-updater man page"
  VERBATIM)
add_custom_target(man-pages ALL DEPENDS ${man_dir}/tessel-run.1.gz ${man_dir}/tessel-updater.1.gz)
install(FILES ${man_dir}/tessel-run.1.gz ${man_dir}/tessel-updater.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
