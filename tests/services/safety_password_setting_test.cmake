# cmake -DMODULE=<OstrelSafetyPassword.cmake> -P safety_password_setting_test.cmake
# Which password settings the build takes, and what it makes of them.
include(${MODULE})

set(salt 00112233445566778899aabbccddeeff)
set(digest 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f)
set(digest_bytes "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,0x0c,0x0d,0x0e,0x0f,\
0x10,0x11,0x12,0x13,0x14,0x15,0x16,0x17,0x18,0x19,0x1a,0x1b,0x1c,0x1d,0x1e,0x1f,")
set(form_error "is not of the form pbkdf2-sha256$<iterations>$<salt-hex>$<digest-hex>")
set(iterations_error "has an iteration count that is not a whole number from 1000 to 2147483647")
set(salt_error "has a salt that is not at least 16 bytes in hex")
set(digest_error "has a digest that is not 32 bytes in hex")

# expect_error(SETTING ERROR): ERROR empty for a setting the build takes.
function(expect_error setting expected)
  ostrel_parse_safety_password("${setting}" parsed)
  if(NOT "${parsed_ERROR}" STREQUAL "${expected}")
    message(SEND_ERROR "'${setting}': error '${parsed_ERROR}', expected '${expected}'")
  endif()
endfunction()

# Taken.
expect_error("" "")
expect_error("pbkdf2-sha256$600000$${salt}$${digest}" "")
expect_error("pbkdf2-sha256$1000$${salt}$${digest}" "")
expect_error("pbkdf2-sha256$2147483647$${salt}$${digest}" "")
expect_error("pbkdf2-sha256$1000$${salt}00112233$${digest}" "")  # a longer salt
string(TOUPPER "${salt}" upper_salt)
string(TOUPPER "${digest}" upper_digest)
expect_error("pbkdf2-sha256$1000$${upper_salt}$${upper_digest}" "")

# Refused: a password in the clear, or a damaged setting.
expect_error("Test-Only-Pa55" "${form_error}")
expect_error("pbkdf2-sha256" "${form_error}")
expect_error("pbkdf2-sha512$1000$${salt}$${digest}" "${form_error}")
expect_error("PBKDF2-SHA256$1000$${salt}$${digest}" "${form_error}")
expect_error("pbkdf2-sha256$1000$${salt}$${digest}$" "${form_error}")
expect_error(" pbkdf2-sha256$1000$${salt}$${digest}" "${form_error}")
expect_error("pbkdf2-sha256$1000$${salt}" "${form_error}")
expect_error("pbkdf2-sha256$$${salt}$${digest}" "${iterations_error}")
expect_error("pbkdf2-sha256$999$${salt}$${digest}" "${iterations_error}")
expect_error("pbkdf2-sha256$01000$${salt}$${digest}" "${iterations_error}")
expect_error("pbkdf2-sha256$2147483648$${salt}$${digest}" "${iterations_error}")
expect_error("pbkdf2-sha256$99999999999$${salt}$${digest}" "${iterations_error}")
expect_error("pbkdf2-sha256$-1000$${salt}$${digest}" "${iterations_error}")
expect_error("pbkdf2-sha256$1e6$${salt}$${digest}" "${iterations_error}")
expect_error("pbkdf2-sha256$1000$$${digest}" "${salt_error}")
expect_error("pbkdf2-sha256$1000$00112233445566778899aabbccddee$${digest}" "${salt_error}")
expect_error("pbkdf2-sha256$1000$${salt}0$${digest}" "${salt_error}")
expect_error("pbkdf2-sha256$1000$${salt}zz$${digest}" "${salt_error}")
expect_error("pbkdf2-sha256$1000$${salt}$${digest}00" "${digest_error}")
expect_error("pbkdf2-sha256$1000$${salt}$001122" "${digest_error}")
expect_error("pbkdf2-sha256$1000$${salt}$" "${digest_error}")
string(REPLACE "1f" "1g" bad_digest "${digest}")
expect_error("pbkdf2-sha256$1000$${salt}$${bad_digest}" "${digest_error}")

# What the source is compiled with.
ostrel_parse_safety_password("" parsed)
if(DEFINED parsed_DEFINITIONS)
  message(SEND_ERROR "an empty setting gives definitions: ${parsed_DEFINITIONS}")
endif()
ostrel_parse_safety_password("pbkdf2-sha256$600000$${salt}$${digest}" parsed)
set(expected
  "OSTREL_ORVA_SAFETY_PASSWORD_ITERATIONS=600000"
  "OSTREL_ORVA_SAFETY_PASSWORD_SALT=0x00,0x11,0x22,0x33,0x44,0x55,0x66,0x77,0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff,"
  "OSTREL_ORVA_SAFETY_PASSWORD_DIGEST=${digest_bytes}")
if(NOT "${parsed_DEFINITIONS}" STREQUAL "${expected}")
  message(SEND_ERROR "definitions '${parsed_DEFINITIONS}', expected '${expected}'")
endif()
