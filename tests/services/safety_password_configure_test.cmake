# cmake -DSOURCE=<source tree> -DSCRATCH=<scratch dir> -DGENERATOR=<generator>
#       -P safety_password_configure_test.cmake
# A configuration that stops early (here: no compiler) leaves no password given in the clear in
# the cache, keeps a proper setting, and warns about an empty one.
set(salt 00112233445566778899aabbccddeeff)
set(digest 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f)

# configure(OUT SETTING...): configures a fresh tree that cannot find its compiler; OUT_cache is
# what its cache says of the setting, OUT_log its output.
function(configure out)
  file(REMOVE_RECURSE ${SCRATCH})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SCRATCH} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${SCRATCH}/no-such-compiler ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(SEND_ERROR "configuring with '${ARGN}' succeeded without a compiler")
  endif()
  if(NOT EXISTS ${SCRATCH}/CMakeCache.txt)
    message(SEND_ERROR "configuring with '${ARGN}' wrote no cache")
  endif()
  file(STRINGS ${SCRATCH}/CMakeCache.txt lines REGEX "^OSTREL_ORVA_SAFETY_PASSWORD:")
  set(${out}_cache "${lines}" PARENT_SCOPE)
  set(${out}_log "${output}" PARENT_SCOPE)
endfunction()

configure(clear -DOSTREL_ORVA_SAFETY_PASSWORD=hunter2)
if(NOT clear_cache STREQUAL "")
  message(SEND_ERROR "a password in the clear stays in the cache: ${clear_cache}")
endif()
file(READ ${SCRATCH}/CMakeCache.txt cache)
if(cache MATCHES "hunter2")
  message(SEND_ERROR "the cache still holds the password")
endif()
if(NOT clear_log MATCHES "has been removed from the CMake cache")
  message(SEND_ERROR "no error about the malformed setting:\n${clear_log}")
endif()

set(setting "pbkdf2-sha256$1000$${salt}$${digest}")
configure(proper "-DOSTREL_ORVA_SAFETY_PASSWORD=${setting}")
if(NOT proper_cache STREQUAL "OSTREL_ORVA_SAFETY_PASSWORD:STRING=${setting}")
  message(SEND_ERROR "a proper setting reads '${proper_cache}' in the cache")
endif()
if(proper_log MATCHES "OSTREL_ORVA_SAFETY_PASSWORD")
  message(SEND_ERROR "a proper setting is complained about:\n${proper_log}")
endif()

configure(empty -DOSTREL_ORVA_SAFETY_PASSWORD=)
if(NOT empty_log MATCHES "CMake Warning at [^\n]*:\n  OSTREL_ORVA_SAFETY_PASSWORD is empty")
  message(SEND_ERROR "no warning about the empty setting:\n${empty_log}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
