# Read by ctest, through the include file each test program gets from
# mirvale_test_suites() in tests/CMakeLists.txt: lists the program's tests and
# adds one ctest test per suite (PROGRAM:Suite, run as --gtest_filter=Suite.*),
# so a suite shares one process and its start-up (much dearer under the
# sanitizers than the tests' own work) instead of paying it once per test.
# The list is written next to the include file and made again only when the
# program, the include file or this file is newer than it.

function(mirvale_test_suites_list)
  cmake_parse_arguments(A "" "PROGRAM;NAME;FILE;DIR;PER_TEST_TIMEOUT;LIST_TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  execute_process(
    COMMAND "${A_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${A_DIR}"
    TIMEOUT ${A_LIST_TIMEOUT}
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${A_PROGRAM} failed (${result}):\n${output}")
  endif()

  # Suite lines end with '.' (typed suites add "  # TypeParam = ..."), their
  # tests follow indented by two spaces. Suites and tests named DISABLED_ do
  # not run, so a suite counts only its other tests.
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^DISABLED_|/DISABLED_")
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
      endif()
    elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$" AND DEFINED count_${suite})
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    set(count ${count_${suite}})
    if(count EQUAL 0)
      continue()
    endif()
    set(name "[==[${A_NAME}:${suite}]==]")
    # The program cuts one test that runs past PER_TEST_TIMEOUT and names it
    # (support/TestMain.cpp); ctest's own limit for the whole suite, the
    # same per test plus a minute, catches a hang outside any test.
    math(EXPR timeout "${A_PER_TEST_TIMEOUT} * ${count} + 60")
    set(environment ${A_ENVIRONMENT} "MIRVALE_TEST_TIMEOUT=${A_PER_TEST_TIMEOUT}")
    string(APPEND script
      "add_test(${name} [==[${A_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties(${name} PROPERTIES"
      " WORKING_DIRECTORY [==[${A_DIR}]==]"
      " LABELS [==[${A_LABELS}]==]"
      " ENVIRONMENT [==[${environment}]==]"
      " TIMEOUT ${timeout}"
      # On a first run ctest knows no times; the larger suites start first.
      " COST ${count}"
      # A filter that matched nothing (a suite renamed under a stale list)
      # runs no test and would pass.
      " FAIL_REGULAR_EXPRESSION [==[\\[==========\\] 0 tests from 0 test suites ran\\.]==])\n")
  endforeach()
  file(WRITE "${A_FILE}" "${script}")
endfunction()
