# Release builds are the ones packaged: built with the hardening Debian asks of its binaries
# (checked functions, read-only relocations resolved at start). Debug and sanitizer builds keep
# without them: _FORTIFY_SOURCE needs an optimised build.
option(TESSEL_HARDENING "Fortified functions and full RELRO in Release builds" ON)
if(TESSEL_HARDENING)
  add_compile_definitions($<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
  add_link_options($<$<CONFIG:Release>:LINKER:-z,relro,-z,now>)
endif()
