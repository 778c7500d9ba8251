# pybind11 for the teleoperation module and the Python stand-ins it is tested with. All of them
# must come from one pybind11 build and one interpreter so that they share the type registry.
if(NOT DEFINED PYTHON_EXECUTABLE)
  set(PYTHON_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter to build the modules for")
endif()
# Only 2.10.x: the module takes over the calls of pybind11's dispatcher and reads its function
# records (one_shot_reads.cpp), internals that other versions lay out differently.
find_package(pybind11 2.10...<2.11 CONFIG QUIET)
if(NOT pybind11_FOUND OR pybind11_VERSION VERSION_LESS 2.10
   OR pybind11_VERSION VERSION_GREATER_EQUAL 2.11)
  set(considered "")
  foreach(config version IN ZIP_LISTS pybind11_CONSIDERED_CONFIGS pybind11_CONSIDERED_VERSIONS)
    string(APPEND considered "\n  ${config} (version ${version})")
  endforeach()
  if(considered STREQUAL "")
    set(considered " none")
  endif()
  message(FATAL_ERROR "The teleoperation module needs pybind11 2.10.x: it relies on that "
                      "version's internals to read one-shot iterables once per call. Name the "
                      "folder of a 2.10 pybind11Config.cmake in pybind11_DIR. Found:${considered}")
endif()
