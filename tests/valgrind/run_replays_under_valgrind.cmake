# cmake -DVALGRIND=... -DUNIT_TESTS=... -DPLECTREL=... -DKEYMAP=... -DSTREAMS=... -P this file
set(memcheck ${VALGRIND} --error-exitcode=99 --leak-check=full
    --errors-for-leak-kinds=definite,indirect --quiet)

# The golden cases run the executable as a child (through the shell), so children are traced;
# a memcheck error there fails the case, whose test then fails.
execute_process(
  COMMAND ${memcheck} --trace-children=yes ${UNIT_TESTS} --gtest_filter=Cases/Golden.*
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "golden replays under valgrind: status ${status}\n${out}\n${err}")
endif()
if(NOT out MATCHES "\\[  PASSED  \\] [1-9][0-9]* test")
  message(FATAL_ERROR "no golden replay case ran under valgrind\n${out}")
endif()
string(REGEX MATCH "\\[  PASSED  \\] [0-9]+ test" passed "${out}")
message(STATUS "golden replays under valgrind: ${passed}s")

file(GLOB streams ${STREAMS}/*)
list(LENGTH streams count)
if(count EQUAL 0)
  message(FATAL_ERROR "no packet stream in ${STREAMS}")
endif()
foreach(stream ${streams})
  execute_process(
    COMMAND ${memcheck} ${PLECTREL} -f ${KEYMAP} --output trace --replay ${stream}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "replay of ${stream} under valgrind: status ${status}\n${err}")
  endif()
endforeach()
message(STATUS "${count} corpus streams replayed under valgrind")
