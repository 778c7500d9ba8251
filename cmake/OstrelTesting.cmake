# GoogleTest: the installed libraries, or, for a tree built with another standard library than
# theirs (clang's libc++), built from source, for instance Debian's /usr/src/googletest.
set(OSTREL_GTEST_SOURCE_DIR "" CACHE PATH
    "Build GoogleTest from this source folder instead of using the installed one")
if(OSTREL_GTEST_SOURCE_DIR)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # It names its targets GTest::gtest, GTest::gmock... as the installed package does.
  add_subdirectory(${OSTREL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

set(OSTREL_NETNS_RUN ${PROJECT_SOURCE_DIR}/scripts/netns-run)

# ostrel_add_test(NAME name SOURCES ... [LIBS ...] [LAYERS folder...] [NETNS] [TSAN] [TIMEOUT s]
#                 [LABELS ...])
# One CTest test per executable, so a test binary can share one connected robot across its
# cases. LAYERS links only those layers of the library (each one they build on listed too)
# instead of the whole static archive, so the test shows what the layers need. NETNS runs it
# in a private network namespace with loopback only (any test that creates a DDS participant
# must use it) and links the guard that refuses other interfaces.
# TSAN marks a concurrency-heavy test (threads, DDS callbacks, monitors): it gets the label
# `tsan` and is the only kind of test built and run in the ThreadSanitizer tree. Every test
# runs in the AddressSanitizer + UndefinedBehaviorSanitizer tree.
function(ostrel_add_test)
  cmake_parse_arguments(T "NETNS;TSAN" "NAME;TIMEOUT" "SOURCES;LIBS;LAYERS;LABELS" ${ARGN})
  # In the ThreadSanitizer tree other tests stay buildable by name, so commands that follow the
  # registration still find their target, but are neither built by default nor run.
  if(OSTREL_SANITIZE MATCHES "thread" AND NOT T_TSAN)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
  endif()
  if(T_LAYERS)
    list(TRANSFORM T_LAYERS PREPEND ostrel_orva_)
  else()
    set(T_LAYERS ostrel_orva_static)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LAYERS} ostrel_test_support
                        GTest::gmock GTest::gtest_main ${T_LIBS})
  ostrel_warnings(${T_NAME})
  if(OSTREL_SANITIZE MATCHES "thread" AND NOT T_TSAN)
    return()
  endif()
  if(T_NETNS)
    target_link_libraries(${T_NAME} PRIVATE ostrel_netns_guard)
    add_test(NAME ${T_NAME} COMMAND ${OSTREL_NETNS_RUN} $<TARGET_FILE:${T_NAME}>
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels dds ${T_LABELS})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(labels unit ${T_LABELS})
  endif()
  if(T_TSAN)
    list(APPEND labels tsan)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  ostrel_sanitized_timeout(T_TIMEOUT)
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
  ostrel_sanitizer_environment(${T_NAME})
endfunction()

# Instrumented code runs several times slower; a tree's timeouts grow accordingly.
function(ostrel_sanitized_timeout var)
  if(OSTREL_SANITIZE MATCHES "thread")
    math(EXPR t "${${var}} * 5")
    set(${var} ${t} PARENT_SCOPE)
  elseif(OSTREL_SANITIZE)
    math(EXPR t "${${var}} * 3")
    set(${var} ${t} PARENT_SCOPE)
  endif()
endfunction()

# Gives a test of a sanitizer tree the runtime options under which any report fails it.
# Tests registered with plain add_test() call this too.
function(ostrel_sanitizer_environment test)
  if(OSTREL_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${OSTREL_SANITIZER_ENV})
  endif()
endfunction()
