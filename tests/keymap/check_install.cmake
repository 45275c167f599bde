# Installs the keymap component into a fresh staging folder and compares the installed file.
file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${STAGE}"
          ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component keymap
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(installed "${STAGE}${DESTINATION}/plec_defaults.ini")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${installed}" "${SOURCE}"
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "${installed} is missing or differs from ${SOURCE}")
endif()
