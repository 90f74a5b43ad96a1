# What the build records in a program of its integrity (install/distribution/integrity.h): the INTEGRITY
# resource, written when the program is built, with the SHA-256 of every payload it embeds and
# whether its distribution must be sealed.

# The number that resources/resource_ids.h gives the resource id <macro>, into <out>.
function(setup_resource_id out macro)
  file(STRINGS ${PROJECT_SOURCE_DIR}/resources/resource_ids.h line
       REGEX "^#define ${macro} [0-9]+$")
  if(NOT line)
    message(FATAL_ERROR "resources/resource_ids.h defines no resource id ${macro}")
  endif()
  string(REGEX REPLACE "^#define ${macro} " "" id "${line}")
  set(${out} ${id} PARENT_SCOPE)
endfunction()

# setup_integrity_record(<rc file> SEAL <ON|OFF> [PAYLOADS <"TYPE|id|file|what it is">...]
#                        [DEPENDS <targets>...])
# Writes <rc file>, a resource script that embeds the record; the record itself is written when
# the build runs, from the payload files as they are then. Add <rc file> to the program's
# sources in the same directory.
function(setup_integrity_record rc_file)
  cmake_parse_arguments(ARG "" "SEAL" "PAYLOADS;DEPENDS" ${ARGN})
  set(rows_file ${rc_file}.rows)
  set(record_file ${rc_file}.txt)
  set(files)
  foreach(row IN LISTS ARG_PAYLOADS)
    string(REPLACE "|" ";" fields "${row}")
    list(LENGTH fields count)
    if(NOT count EQUAL 4)
      message(FATAL_ERROR "A payload row is \"TYPE|id|file|what it is\", not \"${row}\"")
    endif()
    list(GET fields 2 file)
    list(APPEND files ${file})
  endforeach()
  string(JOIN "\n" rows ${ARG_PAYLOADS})
  # Written only when the rows change, so that a new configure builds nothing again.
  file(CONFIGURE OUTPUT ${rows_file} CONTENT "${rows}\n" @ONLY)
  set(check_payloads ON)
  if(DEFINED SETUP_CHECK_PAYLOADS)
    set(check_payloads ${SETUP_CHECK_PAYLOADS})
  endif()
  add_custom_command(
      OUTPUT ${record_file}
      COMMAND ${CMAKE_COMMAND} -DROWS=${rows_file} -DOUTPUT=${record_file} -DSEAL=${ARG_SEAL}
              -DCHECK_PAYLOADS=${check_payloads}
              -P ${PROJECT_SOURCE_DIR}/cmake/integrity_record.cmake
      DEPENDS ${rows_file} ${PROJECT_SOURCE_DIR}/cmake/integrity_record.cmake ${files}
              ${ARG_DEPENDS}
      COMMENT "Recording the payloads' SHA-256 in ${rc_file}"
      VERBATIM)
  file(CONFIGURE OUTPUT ${rc_file} CONTENT
       "#include \"resources/resource_ids.h\"\nSETUP_RES_INTEGRITY INTEGRITY \"${record_file}\"\n"
       @ONLY)
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS ${record_file})
endfunction()
