# Sanitizer build trees. OSTREL_SANITIZE instruments every target of the tree; each tree is
# configured on its own (build-asan, build-tsan; see scripts/test).
set(OSTREL_SANITIZE "" CACHE STRING
    "Sanitizers to build with: '', 'address,undefined' or 'thread'")
set_property(CACHE OSTREL_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")

if(OSTREL_SANITIZE AND NOT OSTREL_SANITIZE MATCHES "^(address|undefined|address,undefined|thread)$")
  message(FATAL_ERROR "OSTREL_SANITIZE must be empty, 'address,undefined' or 'thread', "
                      "not '${OSTREL_SANITIZE}'")
endif()

if(OSTREL_SANITIZE MATCHES "thread")
  # Created before the sanitizer flags are set, so it carries no instrumentation.
  add_library(ostrel_tsan_clocklock SHARED ${PROJECT_SOURCE_DIR}/tools/sanitizers/tsan_clocklock.cpp)
  ostrel_warnings(ostrel_tsan_clocklock)
endif()

if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=${OSTREL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${OSTREL_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis misreads instrumented code (false alarms inside <regex>); the plain
    # tree keeps the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  if(OSTREL_SANITIZE MATCHES "undefined")
    # Undefined behaviour aborts at once instead of printing and going on.
    add_compile_options(-fno-sanitize-recover=all)
    add_link_options(-fno-sanitize-recover=all)
  endif()
endif()

# Fuzz tree: clang's libFuzzer coverage on every object, so the fuzz targets in fuzz/ steer by
# the library's branches; the targets themselves link -fsanitize=fuzzer.
if(OSTREL_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OSTREL_BUILD_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Runtime options for every process of a sanitizer tree: the first report ends the process
# with a failure, leaks are reported, and only the reports listed (with their reasons) in
# tools/sanitizers/ are suppressed.
# new_delete_type_mismatch=0: libfastrtps allocates its statistics reader mixin
# (StatisticsReaderImpl, 64 bytes) and frees it from RTPSReader::~RTPSReader with a sized
# delete of 56 bytes; allocation and delete both happen inside libfastrtps.so, whenever a reader
# is deleted. ASan cannot suppress this check per library, so it is off; our own polymorphic
# deletes are covered by -Wdelete-non-virtual-dtor (-Wall).
set(OSTREL_SANITIZER_DIR ${PROJECT_SOURCE_DIR}/tools/sanitizers)
set(OSTREL_SANITIZER_ENV
  "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0"
  "LSAN_OPTIONS=suppressions=${OSTREL_SANITIZER_DIR}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${OSTREL_SANITIZER_DIR}/ubsan.supp"
  "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=${OSTREL_SANITIZER_DIR}/tsan.supp")
if(OSTREL_SANITIZE MATCHES "thread")
  list(APPEND OSTREL_SANITIZER_ENV "LD_PRELOAD=$<TARGET_FILE:ostrel_tsan_clocklock>")
endif()
