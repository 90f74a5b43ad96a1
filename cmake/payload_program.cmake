# Where the payload programs built with the project are written (the stand-ins and the
# uninstaller), and how each is built.
set(SETUP_PAYLOAD_BIN ${CMAKE_BINARY_DIR}/payloads/bin)

# payload_program(<target> <output name> <sources...> LIBS <libraries...>)
function(payload_program target output_name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} WIN32 ${ARG_UNPARSED_ARGUMENTS})
  target_compile_options(${target} PRIVATE -municode)
  target_link_options(${target} PRIVATE -municode -s)
  target_link_libraries(${target} PRIVATE setup_warnings ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${output_name}
      RUNTIME_OUTPUT_DIRECTORY ${SETUP_PAYLOAD_BIN})
endfunction()
