# Off by default, so that a compiler newer than CI's, with warnings of its own, cannot break a
# user's build; CI's plain tree turns it on.
option(OSTREL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(ostrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(OSTREL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
