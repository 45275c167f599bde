# One replay under Valgrind's memcheck:
#   cmake -DVALGRIND=... -DUNIT_TESTS=... -DGOLDEN_CASE=NAME -P this file   (a golden case)
#   cmake -DVALGRIND=... -DPLECTREL=... -DKEYMAP=... -DSTREAM=... -P this file   (a stream)
set(memcheck ${VALGRIND} --error-exitcode=99 --leak-check=full
    --errors-for-leak-kinds=definite,indirect --quiet)

if(DEFINED GOLDEN_CASE)
  # The case runs the executable as a child (through the shell), so children are traced; a
  # memcheck error there fails the case.
  execute_process(
    COMMAND ${memcheck} --trace-children=yes ${UNIT_TESTS} --gtest_filter=Cases/Golden.*/${GOLDEN_CASE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "golden replay ${GOLDEN_CASE} under valgrind: status ${status}\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "\\[  PASSED  \\] 1 test")
    message(FATAL_ERROR "the golden replay case ${GOLDEN_CASE} did not run under valgrind\n${out}")
  endif()
  message(STATUS "golden replay ${GOLDEN_CASE} passed under valgrind")
else()
  execute_process(
    COMMAND ${memcheck} ${PLECTREL} -f ${KEYMAP} --output trace --replay ${STREAM}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "replay of ${STREAM} under valgrind: status ${status}\n${err}")
  endif()
  message(STATUS "${STREAM} replayed under valgrind")
endif()
