# Run as a test (cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P TesselFormatCheck.cmake):
# every C and C++ file of the tree is as clang-format leaves it under the root's .clang-format, so
# that a change shows only what it changes. Lists the files that differ; `clang-format -i` on them
# is the fix.
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format is not installed (scripts/setup installs it)")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(patterns "")
foreach(folder src include host platform updater tests bench fuzz examples)
  foreach(ext c h cpp)
    list(APPEND patterns ${ROOT}/${folder}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE sources ${patterns})

# One run over every file; each difference is reported as "<file>:<line>:<column>: ...".
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${sources}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE report)
set(differ "")
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: (warning|error)" found "${report}")
  foreach(line ${found})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: (warning|error)$" "" file "${line}")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    list(APPEND differ ${shown})
  endforeach()
  list(REMOVE_DUPLICATES differ)
  if(NOT differ)
    message(FATAL_ERROR "${CLANG_FORMAT} failed:\n${report}")
  endif()
endif()

if(differ)
  list(JOIN differ "\n  " text)
  message(FATAL_ERROR "Files clang-format would change:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files formatted")
