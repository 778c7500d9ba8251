# Target ostrelnilo_wheel (not built by default): a wheel of the package ostrelnilo in
# <build>/python/teleop/dist/, made from the installed files with python3-wheel's `wheel pack`.
# It holds ostrelnilo/_ostrelnilo and, in ostrelnilo.libs/, libostrel_orva, both without debug
# information; the packed module searches only its own folder and ostrelnilo.libs/ (then the
# system's). The teleoperation library is not bundled (it is found in ostrelnilo.libs/ or the
# system's library folders).
execute_process(
  COMMAND ${PYTHON_EXECUTABLE} -c
          "import sys, sysconfig, wheel; print('cp%d%d' % sys.version_info[:2], sysconfig.get_platform().replace('-', '_').replace('.', '_'))"
  OUTPUT_VARIABLE wheel_tags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE wheel_rc
  ERROR_QUIET)
if(NOT wheel_rc EQUAL 0)
  message(STATUS "No wheel target: python3-wheel is not installed")
  return()
endif()
separate_arguments(wheel_tags)
list(GET wheel_tags 0 python_tag)
list(GET wheel_tags 1 platform_tag)
set(OSTRELNILO_WHEEL
    ${CMAKE_CURRENT_BINARY_DIR}/dist/ostrelnilo-${PROJECT_VERSION}-${python_tag}-${python_tag}-${platform_tag}.whl)
add_custom_target(ostrelnilo_wheel
  COMMAND ${CMAKE_COMMAND}
          -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wheel
          -DDIST_DIR=${CMAKE_CURRENT_BINARY_DIR}/dist -DPYTHON=${PYTHON_EXECUTABLE}
          -DVERSION=${PROJECT_VERSION} -DTAG=${python_tag}-${python_tag}-${platform_tag}
          -DSTRIP=${CMAKE_STRIP}
          -DPACKAGE_DIR=${OSTREL_PYTHON_INSTALL_DIR}/ostrelnilo -DLIB_DIR=${CMAKE_INSTALL_LIBDIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/make_wheel.cmake
  DEPENDS _ostrelnilo ostrel_orva
  BYPRODUCTS ${OSTRELNILO_WHEEL}
  COMMENT "Packing ${OSTRELNILO_WHEEL}"
  VERBATIM)
