# How the trees are built quickly without building or testing less. Included from the top
# CMakeLists.txt before any target exists (the linker, the sanitizer tree's optimisation); it
# calls tessel_speed_up_tests on the test programs once they all exist.
#
# Where a clean build's time goes (ninja's log): the test programs' sources, each a few seconds
# of compiling gtest's headers and its macros' code, and in the sanitizer tree the tests' run.
# The library itself is built exactly as before in the Release tree; what changes is
#   - the test programs' own sources are compiled with gtest's header precompiled, and at -O0 in
#     both trees (the code under test keeps its level: it is in the library's objects; -O1 and up
#     also wake GCC 12's false array-bounds warnings inside the standard library);
#   - the sanitizer tree builds the library at -O1 (the level the sanitizers' authors advise:
#     every check stays, the tests run about twice as fast), with line tables only (-g1: reports
#     still name file and line);
#   - everything links with lld where the toolchain has it (scripts/packages.txt installs it).

option(TESSEL_FAST_LINKER "Link with lld where the toolchain has it" ON)

if(TESSEL_FAST_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld TESSEL_HAVE_LLD)
  if(TESSEL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(TESSEL_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(CMAKE_C_FLAGS_DEBUG "-O1 -g1")
  set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1")
endif()

# tessel_speed_up_tests(targets...): gtest's header precompiled once per program, and the level
# of optimisation the tree's test sources need (see above). Targets that do not exist in this
# configuration are skipped.
function(tessel_speed_up_tests)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    if(CMAKE_BUILD_TYPE MATCHES "^(Release|Debug)$")
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endforeach()
endfunction()
