# The access password of ostrel::orva::Safety is a build setting, OSTREL_ORVA_SAFETY_PASSWORD,
# that never holds the password itself, only a salted, slow digest of it:
#
#   pbkdf2-sha256$<iterations>$<salt-hex>$<digest-hex>
#
# the PBKDF2-HMAC-SHA256 digest (32 bytes) of the password with the salt (at least 16 bytes) and
# iteration count (1000 to 2147483647), hex in either case. scripts/safety-password-digest prints
# it. While the setting is empty, Safety refuses every password. Only safety_password.cpp sees the
# setting; it gets the iteration count and the salt and digest as byte values, each followed by a
# comma, which every generator carries unchanged.
include_guard(GLOBAL)

set(OSTREL_SAFETY_PASSWORD_FORMAT "pbkdf2-sha256$<iterations>$<salt-hex>$<digest-hex>")

# ostrel_parse_safety_password(SETTING PREFIX): sets PREFIX_DEFINITIONS to the compile definitions
# of the setting (none for an empty one), or PREFIX_ERROR to what is wrong with it. The error never
# quotes the setting: a malformed one may be a password given in the clear.
function(ostrel_parse_safety_password setting prefix)
  unset(${prefix}_DEFINITIONS PARENT_SCOPE)
  unset(${prefix}_ERROR PARENT_SCOPE)
  if(setting STREQUAL "")
    return()
  endif()
  set(error "")
  if(NOT setting MATCHES "^pbkdf2-sha256\\$([^$]*)\\$([^$]*)\\$([^$]*)$")
    set(error "is not of the form ${OSTREL_SAFETY_PASSWORD_FORMAT}")
  else()
    set(iterations "${CMAKE_MATCH_1}")
    set(salt "${CMAKE_MATCH_2}")
    set(digest "${CMAKE_MATCH_3}")
    string(LENGTH "${iterations}" iterations_length)
    string(LENGTH "${salt}" salt_length)
    string(LENGTH "${digest}" digest_length)
    # Ten digits at most before comparing numbers: the passing count is a C int.
    if(NOT iterations MATCHES "^[1-9][0-9]*$" OR iterations_length GREATER 10
       OR iterations LESS 1000 OR iterations GREATER 2147483647)
      set(error "has an iteration count that is not a whole number from 1000 to 2147483647")
    elseif(NOT salt MATCHES "^([0-9a-fA-F][0-9a-fA-F])+$" OR salt_length LESS 32)
      set(error "has a salt that is not at least 16 bytes in hex")
    elseif(NOT digest MATCHES "^[0-9a-fA-F]+$" OR NOT digest_length EQUAL 64)
      set(error "has a digest that is not 32 bytes in hex")
    endif()
  endif()
  if(NOT error STREQUAL "")
    set(${prefix}_ERROR "${error}" PARENT_SCOPE)
    return()
  endif()
  foreach(part salt digest)
    string(REGEX REPLACE "(..)" "0x\\1," ${part} "${${part}}")
  endforeach()
  set(${prefix}_DEFINITIONS
    "OSTREL_ORVA_SAFETY_PASSWORD_ITERATIONS=${iterations}"
    "OSTREL_ORVA_SAFETY_PASSWORD_SALT=${salt}"
    "OSTREL_ORVA_SAFETY_PASSWORD_DIGEST=${digest}"
    PARENT_SCOPE)
endfunction()

# ostrel_compile_safety_password(SOURCE TARGET SETTING): compiles SOURCE, a source of TARGET, with
# SETTING; a malformed setting stops the configuration.
function(ostrel_compile_safety_password source target setting)
  ostrel_parse_safety_password("${setting}" parsed)
  if(DEFINED parsed_ERROR)
    message(FATAL_ERROR "The Safety password setting for ${target} ${parsed_ERROR}")
  endif()
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_DEFINITIONS "${parsed_DEFINITIONS}")
endfunction()

# ostrel_check_safety_password_setting(): declares the setting and checks it. A malformed one is
# removed from the cache and stops the configuration; the top-level CMakeLists.txt calls this
# before anything else can stop it, so that a password given in the clear never stays behind.
function(ostrel_check_safety_password_setting)
  set(OSTREL_ORVA_SAFETY_PASSWORD "" CACHE STRING
    "Access password of ostrel::orva::Safety as ${OSTREL_SAFETY_PASSWORD_FORMAT} (scripts/safety-password-digest prints it)")
  ostrel_parse_safety_password("${OSTREL_ORVA_SAFETY_PASSWORD}" parsed)
  if(DEFINED parsed_ERROR)
    # Most likely the password itself: it must not stay in the cache.
    unset(OSTREL_ORVA_SAFETY_PASSWORD CACHE)
    message(FATAL_ERROR
      "OSTREL_ORVA_SAFETY_PASSWORD ${parsed_ERROR}. It takes the text that "
      "scripts/safety-password-digest prints for the password, never the password itself; the "
      "value given has been removed from the CMake cache.")
  endif()
  if(OSTREL_ORVA_SAFETY_PASSWORD STREQUAL "")
    # Loud: an empty setting may be what a failed digest command left behind.
    message(WARNING "OSTREL_ORVA_SAFETY_PASSWORD is empty: Safety refuses every password. Set it "
      "to the text that scripts/safety-password-digest prints (see the README).")
  endif()
endfunction()
