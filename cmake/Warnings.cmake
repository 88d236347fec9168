# One INTERFACE target that carries the project's warning flags.
add_library(tv_warnings INTERFACE)
target_compile_options(tv_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough)
if(TV_WERROR)
  target_compile_options(tv_warnings INTERFACE -Werror)
endif()

# Adds a layer's static library: tv_layer(NAME SOURCES... DEPS ...)
function(tv_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  # Public headers are <tarnvex/...> from include/, in the tree and where they are installed
  # (cmake/Install.cmake); private ones are "dos/dos_search.h" from src/, seen in the tree
  # only; the programs' and tests' own are named from the top. The warning flags are this
  # build's own, not the installed library's.
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                            $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
                                            $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The headers need C++20, so a program that links a layer compiles as C++20 too.
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${L_DEPS}
                        PRIVATE $<BUILD_INTERFACE:tv_warnings> ${L_PRIVATE_DEPS})
endfunction()
