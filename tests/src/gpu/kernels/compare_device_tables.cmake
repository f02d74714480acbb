# Runs the device tables' generator into OUTPUT and compares what it writes with the committed
# files in COMMITTED. Variables: PYTHON, GENERATOR, COMMITTED, OUTPUT.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
foreach(table device_tables.cu channel_tables.h)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED}/${table} ${OUTPUT}/${table}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${COMMITTED}/${table} is not what ${GENERATOR} writes (${OUTPUT}/${table}): "
                        "run the command at its top")
  endif()
endforeach()
