# Writes the default keymap's chart and has xmllint read it.
file(REMOVE "${CHART}")
execute_process(COMMAND "${PLECTREL}" --output trace -f "${KEYMAP}" --chart "${CHART}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "plectrel --chart failed: ${status}")
endif()
execute_process(COMMAND "${XMLLINT}" --noout "${CHART}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xmllint rejects ${CHART}")
endif()
