# Builds one layer probe target and checks the outcome.
#   cmake -DBUILD_DIR=... -DTARGET=... -DHEADER=... -DEXPECT=<compiles|missing> -P BuildProbe.cmake
# "missing" passes only when the build fails because HEADER was not found, so
# an unrelated build failure is not taken for proof.
# The compiler's messages in English, whatever the test environment's locale.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANG=C ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header_pattern "${HEADER}")
if(EXPECT STREQUAL "compiles")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should compile with ${HEADER} but failed:\n${output}")
  endif()
elseif(EXPECT STREQUAL "missing")
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} compiled although ${HEADER} belongs to a layer above it")
  endif()
  if(NOT output MATCHES "${header_pattern}'? ?(: No such file or directory|file not found)")
    message(FATAL_ERROR "${TARGET} failed for another reason than a missing ${HEADER}:\n${output}")
  endif()
  message(STATUS "${HEADER} is out of reach of ${TARGET}, as it should be")
else()
  message(FATAL_ERROR "EXPECT must be compiles or missing")
endif()
