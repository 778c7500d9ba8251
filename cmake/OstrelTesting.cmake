find_package(GTest REQUIRED)

set(OSTREL_NETNS_RUN ${PROJECT_SOURCE_DIR}/scripts/netns-run)

# ostrel_add_test(NAME name SOURCES ... [LIBS ...] [NETNS] [TIMEOUT s] [LABELS ...])
# One CTest test per executable, so a test binary can share one connected robot across its
# cases. NETNS runs it in a private network namespace with loopback only (any test that
# creates a DDS participant must use it) and links the guard that refuses other interfaces.
function(ostrel_add_test)
  cmake_parse_arguments(T "NETNS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ostrel_orva_static ostrel_test_support
                        GTest::gmock GTest::gtest_main ${T_LIBS})
  ostrel_warnings(${T_NAME})
  if(T_NETNS)
    target_link_libraries(${T_NAME} PRIVATE ostrel_netns_guard)
    add_test(NAME ${T_NAME} COMMAND ${OSTREL_NETNS_RUN} $<TARGET_FILE:${T_NAME}>
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels dds ${T_LABELS})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels unit ${T_LABELS})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
endfunction()
