# Writes a program's integrity record (cmake/integrity.cmake) when the build runs:
#
#   cmake -DROWS=<rows file> -DOUTPUT=<record> -DSEAL=<ON|OFF> -DCHECK_PAYLOADS=<ON|OFF> -P ...
#
# <rows file>: one payload a line, "TYPE|id|file|cabinet|what it is". The record
# (install/distribution/integrity.cpp reads it):
#
#   NVQ73xx integrity record 2
#   seal required | seal not required
#   payloads checked | payloads not checked
#   payload <TYPE> <id> <SHA-256 of the file> <SHA-256 of its cabinet> <what it is>   one a line
#
# (each SHA-256 as 64 hex digits).
file(STRINGS ${ROWS} rows)
set(text "NVQ73xx integrity record 2\n")
if(SEAL)
  string(APPEND text "seal required\n")
else()
  string(APPEND text "seal not required\n")
endif()
if(CHECK_PAYLOADS)
  string(APPEND text "payloads checked\n")
  foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 type)
    list(GET fields 1 id)
    list(GET fields 2 file)
    list(GET fields 3 cabinet)
    list(GET fields 4 what)
    file(SHA256 ${file} digest)
    file(SHA256 ${cabinet} stored)
    string(APPEND text "payload ${type} ${id} ${digest} ${stored} ${what}\n")
  endforeach()
else()
  string(APPEND text "payloads not checked\n")
endif()
file(WRITE ${OUTPUT} "${text}")
