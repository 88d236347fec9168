# How the two programs link: the C++ run-time, the compiler's support library and terminfo
# are linked into them and the C library stays shared, which spares the dynamic loader most
# of its work at every start (locale and terminal lookups still go through the C library and
# the terminfo database as before). Sanitizer builds keep everything shared, as their
# run-times expect, and so does a build of shared libraries: a program must not carry a
# C++ run-time of its own beside the one its libraries use. Under another project, whose
# own programs link the libraries, the libraries keep to the shared terminfo.
include(CMakeDependentOption)
cmake_dependent_option(TARNVEX_STATIC_RUNTIME
  "Link libstdc++, libgcc and libtinfo into the programs" ON
  "PROJECT_IS_TOP_LEVEL;NOT BUILD_SHARED_LIBS;NOT CMAKE_CXX_FLAGS MATCHES -fsanitize" OFF)
add_library(tarnvex_program INTERFACE)
if(TARNVEX_STATIC_RUNTIME)
  target_link_options(tarnvex_program INTERFACE -static-libstdc++ -static-libgcc)
  # The host layer takes it in place of the shared library (src/host/CMakeLists.txt).
  find_library(TARNVEX_TINFO_ARCHIVE NAMES libtinfo.a)
endif()

# A shared build's libraries and programs find the libraries beside them, however the
# installed prefix is moved, unless they lie where the loader looks anyway.
set(TARNVEX_LIBRARY_RPATH "")
set(TARNVEX_PROGRAM_RPATH "")
if(BUILD_SHARED_LIBS AND NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  file(RELATIVE_PATH tarnvex_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(TARNVEX_LIBRARY_RPATH "$ORIGIN")
  set(TARNVEX_PROGRAM_RPATH "$ORIGIN/${tarnvex_bin_to_lib}")
endif()

# Adds a program: tarnvex_add_program(NAME SOURCES... DEPS...), built in TARNVEX_BIN_DIR.
function(tarnvex_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARNVEX_BIN_DIR}
                                           INSTALL_RPATH "${TARNVEX_PROGRAM_RPATH}")
  target_link_libraries(${name} PRIVATE ${P_DEPS} tarnvex_warnings tarnvex_program)
endfunction()
