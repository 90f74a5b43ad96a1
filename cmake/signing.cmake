# Authenticode signing of the programs the build makes for users: the payload programs before
# they are embedded, and the distribution's Setup.exe after it is sealed. With no PKCS#12 file
# given, nothing is signed.
set(SETUP_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file (certificate and private key) that signs Setup.exe and its payload programs; empty: no signing")
set(SETUP_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the PKCS#12 file's password; osslsigncode reads it, so no command line shows it")
set(SETUP_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures; empty: none (the signatures then end with the certificate)")

set(SETUP_SIGNING OFF)
if(SETUP_SIGN_PKCS12)
  if(NOT EXISTS "${SETUP_SIGN_PKCS12}")
    message(FATAL_ERROR "SETUP_SIGN_PKCS12: no file ${SETUP_SIGN_PKCS12}")
  endif()
  if(NOT SETUP_SIGN_PASSWORD_FILE OR NOT EXISTS "${SETUP_SIGN_PASSWORD_FILE}")
    message(FATAL_ERROR "SETUP_SIGN_PKCS12 needs SETUP_SIGN_PASSWORD_FILE, a file holding its password")
  endif()
  find_program(SETUP_OSSLSIGNCODE osslsigncode REQUIRED)
  set(SETUP_SIGNING ON)
endif()

# setup_sign_commands(<out> <file>): into <out>, the COMMAND lines of a custom command that sign
# <file> in place: SHA-256, with the time stamp when a server is set.
function(setup_sign_commands out file)
  set(timestamp)
  if(SETUP_SIGN_TIMESTAMP_URL)
    set(timestamp -ts ${SETUP_SIGN_TIMESTAMP_URL})
  endif()
  set(${out}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${file}.signed
      COMMAND ${SETUP_OSSLSIGNCODE} sign -pkcs12 ${SETUP_SIGN_PKCS12}
              -readpass ${SETUP_SIGN_PASSWORD_FILE} -h sha256 ${timestamp}
              -in ${file} -out ${file}.signed
      COMMAND ${CMAKE_COMMAND} -E rename ${file}.signed ${file}
      PARENT_SCOPE)
endfunction()
