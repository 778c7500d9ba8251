# `cmake --install` puts the shared library (with its SONAME link), the public headers, a CMake
# package (find_package(ostrel_orva) -> ostrel_orva::ostrel_orva) and a pkg-config file under
# the prefix. Nothing else is installed: not the static archive, the simulated controller, the
# tests, benchmarks, examples or Python stand-ins (scripts/test checks the installed file list).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OSTREL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ostrel_orva)

set_target_properties(ostrel_orva PROPERTIES EXPORT_NAME ostrel_orva)
install(TARGETS ostrel_orva EXPORT ostrel_orva-targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ostrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.hpp")

install(EXPORT ostrel_orva-targets NAMESPACE ostrel_orva:: DESTINATION ${OSTREL_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ostrel_orva-config.cmake.in
                              ${PROJECT_BINARY_DIR}/ostrel_orva-config.cmake
                              INSTALL_DESTINATION ${OSTREL_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ostrel_orva-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ostrel_orva-config.cmake
              ${PROJECT_BINARY_DIR}/ostrel_orva-config-version.cmake
        DESTINATION ${OSTREL_CMAKE_PACKAGE_DIR})

# Relative to the .pc file, so the package works wherever the prefix is (cmake --install --prefix).
file(RELATIVE_PATH OSTREL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" OSTREL_PC_TO_PREFIX "${OSTREL_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/ostrel_orva.pc.in ${PROJECT_BINARY_DIR}/ostrel_orva.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ostrel_orva.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
