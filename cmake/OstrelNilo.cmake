# The outside teleoperation library libostrel_nilo that the module _ostrelnilo binds.
#
# Unset, the module is built against the stand-in of sim/nilo (which only the tests use). To
# build it against an installed library, name either its prefix
#   -DOSTREL_NILO_ROOT=<prefix>            (headers under include/, library under lib/ or lib64/)
# or its header folder and library file
#   -DOSTREL_NILO_INCLUDE_DIR=<dir> -DOSTREL_NILO_LIBRARY=<file>
# With either, the stand-in and the module's tests are left out of the build, and the module is
# installed and packed. The library needs a SONAME: the module asks for it by that name.
include_guard(DIRECTORY)

set(OSTREL_NILO_ROOT "" CACHE PATH "Prefix of an installed libostrel_nilo")
set(OSTREL_NILO_INCLUDE_DIR "" CACHE PATH "Header folder of an installed libostrel_nilo")
set(OSTREL_NILO_LIBRARY "" CACHE FILEPATH "Library file of an installed libostrel_nilo")

# The library's headers that the module includes (python/teleop/library.hpp).
set(OSTREL_NILO_HEADERS
  ostrel/nilo/types.hpp ostrel/nilo/cartesian_teleop.hpp ostrel/nilo/joint_teleop.hpp
  ostrel/nilo/device_teleop.hpp ostrel/nilo/gripper_remote_control.hpp)

if(OSTREL_NILO_ROOT OR OSTREL_NILO_INCLUDE_DIR OR OSTREL_NILO_LIBRARY)
  set(OSTREL_NILO_INSTALLED ON)
else()
  set(OSTREL_NILO_INSTALLED OFF)
endif()

# ostrel_nilo_import(): the imported target `ostrel_nilo` for the named installed library, in
# the calling folder. Fails the configuration with the reason when the library is not there.
function(ostrel_nilo_import)
  if(OSTREL_NILO_ROOT)
    if(OSTREL_NILO_INCLUDE_DIR OR OSTREL_NILO_LIBRARY)
      message(FATAL_ERROR "Set either OSTREL_NILO_ROOT or OSTREL_NILO_INCLUDE_DIR with "
                          "OSTREL_NILO_LIBRARY, not both")
    endif()
    set(where "OSTREL_NILO_ROOT=${OSTREL_NILO_ROOT}")
    set(include_dir ${OSTREL_NILO_ROOT}/include)
    find_library(nilo_library NAMES ostrel_nilo
                 PATHS ${OSTREL_NILO_ROOT}/lib ${OSTREL_NILO_ROOT}/lib64 NO_DEFAULT_PATH
                 NO_CACHE)
    if(NOT nilo_library)
      message(FATAL_ERROR "${where}: no libostrel_nilo under ${OSTREL_NILO_ROOT}/lib or "
                          "${OSTREL_NILO_ROOT}/lib64")
    endif()
  else()
    if(NOT OSTREL_NILO_INCLUDE_DIR OR NOT OSTREL_NILO_LIBRARY)
      message(FATAL_ERROR "OSTREL_NILO_INCLUDE_DIR and OSTREL_NILO_LIBRARY go together: set "
                          "both, or OSTREL_NILO_ROOT instead")
    endif()
    set(where "OSTREL_NILO_INCLUDE_DIR=${OSTREL_NILO_INCLUDE_DIR}")
    set(include_dir ${OSTREL_NILO_INCLUDE_DIR})
    set(nilo_library ${OSTREL_NILO_LIBRARY})
    if(NOT EXISTS ${nilo_library} OR IS_DIRECTORY ${nilo_library})
      message(FATAL_ERROR "OSTREL_NILO_LIBRARY=${nilo_library}: no such library file")
    endif()
  endif()
  foreach(header IN LISTS OSTREL_NILO_HEADERS)
    if(NOT EXISTS ${include_dir}/${header})
      message(FATAL_ERROR "${where}: the teleoperation library's header ${header} is not in "
                          "${include_dir}")
    endif()
  endforeach()
  # The module is linked against this very file and records its SONAME, never its path; the
  # module's run-time search path finds the library by that name.
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${nilo_library} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE objdump_rc ERROR_QUIET)
  if(NOT objdump_rc EQUAL 0 OR NOT headers MATCHES "\n +SONAME +([^\n]+)\n")
    message(FATAL_ERROR "${where}: ${nilo_library} is no shared library with a SONAME; the "
                        "module asks for the teleoperation library by its SONAME")
  endif()
  set(soname ${CMAKE_MATCH_1})
  message(STATUS "Teleoperation module against ${nilo_library} (SONAME ${soname})")

  add_library(ostrel_nilo SHARED IMPORTED)
  set_target_properties(ostrel_nilo PROPERTIES
    IMPORTED_LOCATION ${nilo_library}
    IMPORTED_SONAME ${soname}
    INTERFACE_INCLUDE_DIRECTORIES ${include_dir}
    INTERFACE_LINK_LIBRARIES ostrel_orva)
endfunction()
