# Run as a test (cmake -DROOT=<source tree> -P TesselErrorIdiom.cmake). A failure is stored and
# returned in one statement, `return fail(ErrX);` (or `fail(ErrX, failureValue)` where the failure
# value is not the type's empty one), so every failure path reads the same and none can store a
# code and forget to return. This refuses the two-statement form, `setError(ErrX);` directly
# followed by a `return` of anything but true (a code stored on success, as ErrNoTurn, is a notice).
cmake_minimum_required(VERSION 3.20)
if(NOT IS_DIRECTORY "${ROOT}/src")
  message(FATAL_ERROR "ROOT names no source tree: '${ROOT}'")
endif()
file(GLOB_RECURSE sources ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
list(REMOVE_ITEM sources ${ROOT}/src/core/error.h) # where fail() is made of the two
set(broken)
# Semicolons would split the matches into list elements: they are read as another character.
string(ASCII 1 semi)
foreach(file ${sources})
  file(READ ${file} text)
  string(REPLACE ";" "${semi}" text "${text}")
  string(REGEX MATCHALL "setError\\([^${semi}]*\\)${semi}[ \t\r\n]*(//[^\n]*\n[ \t\r\n]*)*return[ \t]*[^${semi}]*${semi}"
         found "${text}")
  foreach(statement ${found})
    if(NOT statement MATCHES "return[ \t]+true${semi}$")
      file(RELATIVE_PATH shown ${ROOT} ${file})
      string(REGEX REPLACE "[ \t\r\n]+" " " statement "${statement}")
      string(REPLACE "${semi}" "," statement "${statement}")
      list(APPEND broken "${shown}: ${statement}")
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Failures stored and returned in two statements (write `return fail(code);`):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files of src/ checked")
