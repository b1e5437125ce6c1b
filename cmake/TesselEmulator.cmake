# Programs that other programs start (a test script starting the updater, say) cannot be started
# directly in a cross build: the machine does not run the target's code. tessel_program_path(var
# target) gives the path to start the target by: the program itself, or in a cross build a small
# script beside it that runs it under the emulator (CMAKE_CROSSCOMPILING_EMULATOR).
function(tessel_program_path var target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set(script ${CMAKE_BINARY_DIR}/emulated/${target})
  # One script per program, however many places ask for it.
  get_property(made GLOBAL PROPERTY TESSEL_EMULATED_${target})
  if(NOT made)
    file(GENERATE OUTPUT ${script}
      CONTENT "#!/bin/sh\nexec ${emulator} \"$<TARGET_FILE:${target}>\" \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL PROPERTY TESSEL_EMULATED_${target} TRUE)
  endif()
  set(${var} ${script} PARENT_SCOPE)
endfunction()
