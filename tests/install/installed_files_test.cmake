# Installs the whole build into a scratch prefix and checks that the three programs and the tools are
# executables under BINDIR, and that every default configuration file is under CONFIG_DIR as it is in
# the tree.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed: ${rc}")
endif()

set(faults "")
foreach(program dsp_server frontend_server rangeswitch kelvaro_make_recording kelvaro_listen)
  execute_process(COMMAND test -f ${PREFIX}/${BINDIR}/${program} -a -x ${PREFIX}/${BINDIR}/${program}
                  RESULT_VARIABLE rc)
  if(rc)
    list(APPEND faults "${BINDIR}/${program} is missing or not executable")
  endif()
endforeach()

file(GLOB configuration_files RELATIVE ${SOURCE_CONFIG} ${SOURCE_CONFIG}/*)
if(NOT configuration_files)
  list(APPEND faults "no configuration files in ${SOURCE_CONFIG}")
endif()
foreach(name IN LISTS configuration_files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_CONFIG}/${name} ${PREFIX}/${CONFIG_DIR}/${name}
                  RESULT_VARIABLE rc)
  if(rc)
    list(APPEND faults "${CONFIG_DIR}/${name} is missing or differs from config/${name}")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "the install into ${PREFIX} is incomplete:\n  ${text}")
endif()
