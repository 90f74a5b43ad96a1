# How every program of the build is hardened, in one place: what Windows' own binary checks
# expect of a program that runs elevated. ASLR (DYNAMIC_BASE, with the relocations it needs kept
# in .reloc), DEP (NX_COMPAT), 64-bit address-space randomisation (HIGH_ENTROPY_VA), no
# per-user compatibility shims for Remote Desktop sessions (TERMINAL_SERVER_AWARE), and on i686
# NO_SEH: GCC's i686 code unwinds with DWARF-2 tables and registers no SEH handler, so the
# loader may refuse any handler that claims to be in these images. Stack protection and
# fortified string calls from GCC's libssp, linked statically like the rest of the runtime, with
# the guard of base/stack_guard.cpp.
# tests/pe_hardening.sh checks every shipped image for these flags.

# Fortified calls need the optimiser (GCC warns without it, and the build treats warnings as
# errors): not in Debug.
set(SETUP_HARDENING_COMPILE_FLAGS
    $<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>
    $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:-D_FORTIFY_SOURCE=2>)
# The same for a compiler called directly (the x64 service of the i686 build), always optimised.
set(SETUP_HARDENING_COMPILE_FLAGS_OPTIMISED -fstack-protector-strong -D_FORTIFY_SOURCE=2)
set(SETUP_HARDENING_LINK_FLAGS_x86_64 -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
set(SETUP_HARDENING_LINK_FLAGS_i686 -Wl,--dynamicbase,--nxcompat,--no-seh)
# Programs only: a DLL takes the flag from the program that loads it.
set(SETUP_HARDENING_PROGRAM_FLAGS -Wl,--tsaware)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(SETUP_HARDENING_LINK_FLAGS ${SETUP_HARDENING_LINK_FLAGS_i686})
else()
  set(SETUP_HARDENING_LINK_FLAGS ${SETUP_HARDENING_LINK_FLAGS_x86_64})
endif()
# The guard and its failure (base/stack_guard.cpp), linked whole into every program and DLL:
# libssp's own would set the guard through CryptoAPI before the program's first line.
set(SETUP_STACK_GUARD_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../base/stack_guard.cpp)
add_library(setup_stack_guard OBJECT ${SETUP_STACK_GUARD_SOURCE})
link_libraries(setup_stack_guard)
add_compile_options(${SETUP_HARDENING_COMPILE_FLAGS})
# At the link too: there the driver adds libssp, which holds the fortified calls.
add_link_options(-fstack-protector-strong ${SETUP_HARDENING_LINK_FLAGS})
list(JOIN SETUP_HARDENING_PROGRAM_FLAGS " " program_flags)
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${program_flags}")
