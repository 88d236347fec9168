# One INTERFACE target that carries the project's warning flags, and the functions that add
# the libraries and the programs' own libraries.
add_library(tarnvex_warnings INTERFACE)
target_compile_options(tarnvex_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough)
if(TARNVEX_WERROR)
  target_compile_options(tarnvex_warnings INTERFACE -Werror)
endif()

# Adds one of the installed libraries: tarnvex_library(NAME SOURCES... DEPS... PRIVATE_DEPS...)
# makes the target tarnvex_NAME (libtarnvex_NAME.a, or libtarnvex_NAME.so.1 with
# BUILD_SHARED_LIBS), which the tree, a project that adds this one, and the installed package
# all name tarnvex::NAME. Both kinds are compiled position-independent with hidden symbols, so
# they show the same interface: what <tarnvex/export.h> marks in the public headers, and the
# few private declarations marked TARNVEX_INTERNAL that another layer uses.
function(tarnvex_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target tarnvex_${name})
  add_library(${target} ${L_SOURCES})
  add_library(tarnvex::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "${TARNVEX_LIBRARY_RPATH}")
  # Public headers are <tarnvex/...> from include/, in the tree and where they are installed
  # (cmake/Install.cmake). The warning flags are this build's own, not the installed library's.
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The headers need C++20, so a program that links a library compiles as C++20 or later.
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${L_DEPS}
                        PRIVATE $<BUILD_INTERFACE:tarnvex_warnings> ${L_PRIVATE_DEPS})
endfunction()

# Adds a static library of the programs' own, never installed:
# tarnvex_program_library(NAME SOURCES... DEPS... PRIVATE_DEPS...).
function(tarnvex_program_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE tarnvex_warnings ${L_PRIVATE_DEPS})
endfunction()
