# Run with cmake -P: configures the project with the benchmarks and without
# the tests in BINARY and fails unless every benchmark program is among its
# targets, so that no benchmark is left to a build that also makes the tests.
# It does not build them (that would compile the app's libraries once more).
#   -DSOURCE=<project> -DBINARY=<scratch folder> -DGENERATOR=<generator>
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
          -DMIRVALE_TESTS=OFF -DMIRVALE_BENCH=ON -DMIRVALE_WEBENGINE=OFF
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring without the tests failed:\n${out}\n${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --target help
                RESULT_VARIABLE listed OUTPUT_VARIABLE targets)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "cannot list the targets of ${BINARY}")
endif()
file(GLOB programs RELATIVE "${SOURCE}/bench" "${SOURCE}/bench/*.cpp")
set(missing)
foreach(program IN LISTS programs)
  string(REGEX REPLACE "\\.cpp$" "" name "${program}")
  if(NOT targets MATCHES "(^|[\n ])${name}[:\n ]")
    list(APPEND missing ${name})
  endif()
endforeach()
file(REMOVE_RECURSE "${BINARY}")
if(missing)
  message(FATAL_ERROR "targets only with the tests: ${missing}")
endif()
message(STATUS "every benchmark is a target without the tests")
