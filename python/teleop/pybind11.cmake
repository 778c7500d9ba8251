# pybind11 for the teleoperation module and the Python stand-ins it is tested with. All of them
# must come from one pybind11 build and one interpreter so that they share the type registry.
if(NOT DEFINED PYTHON_EXECUTABLE)
  set(PYTHON_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter to build the modules for")
endif()
find_package(pybind11 2.10 CONFIG REQUIRED)
