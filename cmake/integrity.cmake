# What the build records in a program of its integrity (install/distribution/integrity.h): the
# INTEGRITY resource, written when the program is built, with the SHA-256 of every payload it
# embeds and whether its distribution must be sealed; and the payloads themselves, packed.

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
# Writes <rc file>, a resource script that embeds the payloads and the record: each payload as a
# cabinet of its one file (MSZIP, written by gcab when the build runs), which the setup unpacks
# through the system's cabinet.dll as it writes the file (install/steps/payload.cpp), and the
# record of each file's SHA-256 and of its cabinet's, from the files as they are when the build
# runs. Add <rc file> to the program's sources in the same directory.
find_program(SETUP_GCAB gcab REQUIRED)
function(setup_integrity_record rc_file)
  cmake_parse_arguments(ARG "" "SEAL" "PAYLOADS;DEPENDS" ${ARGN})
  set(rows_file ${rc_file}.rows)
  set(record_file ${rc_file}.txt)
  set(cabinet_dir ${rc_file}.payloads)
  set(rows)
  set(cabinets)
  set(resources "")
  foreach(row IN LISTS ARG_PAYLOADS)
    string(REPLACE "|" ";" fields "${row}")
    list(LENGTH fields count)
    if(NOT count EQUAL 4)
      message(FATAL_ERROR "A payload row is \"TYPE|id|file|what it is\", not \"${row}\"")
    endif()
    list(GET fields 0 type)
    list(GET fields 1 id)
    list(GET fields 2 file)
    list(GET fields 3 what)
    set(cabinet ${cabinet_dir}/${type}-${id}.cab)
    # -n keeps the file's own name inside, without its folders; an old cabinet goes first, as
    # gcab writes over nothing.
    add_custom_command(
        OUTPUT ${cabinet}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${cabinet_dir}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${cabinet}
        COMMAND ${SETUP_GCAB} -c -z -n ${cabinet} ${file}
        DEPENDS ${file} ${ARG_DEPENDS}
        COMMENT "Packing the payload ${type} ${id} (${what})"
        VERBATIM)
    list(APPEND cabinets ${cabinet})
    list(APPEND rows "${type}|${id}|${file}|${cabinet}|${what}")
    string(APPEND resources "${id} ${type} \"${cabinet}\"\n")
  endforeach()
  string(JOIN "\n" rows_text ${rows})
  # Written only when the rows change, so that a new configure builds nothing again.
  file(CONFIGURE OUTPUT ${rows_file} CONTENT "${rows_text}\n" @ONLY)
  set(check_payloads ON)
  if(DEFINED SETUP_CHECK_PAYLOADS)
    set(check_payloads ${SETUP_CHECK_PAYLOADS})
  endif()
  add_custom_command(
      OUTPUT ${record_file}
      COMMAND ${CMAKE_COMMAND} -DROWS=${rows_file} -DOUTPUT=${record_file} -DSEAL=${ARG_SEAL}
              -DCHECK_PAYLOADS=${check_payloads}
              -P ${PROJECT_SOURCE_DIR}/cmake/integrity_record.cmake
      DEPENDS ${rows_file} ${PROJECT_SOURCE_DIR}/cmake/integrity_record.cmake ${cabinets}
              ${ARG_DEPENDS}
      COMMENT "Recording the payloads' SHA-256 in ${rc_file}"
      VERBATIM)
  file(CONFIGURE OUTPUT ${rc_file} CONTENT
       "#include \"resources/resource_ids.h\"\nSETUP_RES_INTEGRITY INTEGRITY \"${record_file}\"\n${resources}"
       @ONLY)
  # windres reads the files it embeds but reports no dependencies on them.
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${record_file};${cabinets}")
endfunction()
