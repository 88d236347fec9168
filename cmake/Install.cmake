# The libraries as a package for other programs: headers, static or shared libraries, a CMake
# package (find_package(TarnvexUtils CONFIG) gives the targets tarnvex::<library>) and a
# pkg-config file (tarnvex-utils), installed beside the programs and their man pages.
include(CMakePackageConfigHelpers)

# Every installed library, lowest first (the pkg-config file links them in the reverse order).
# A library added later is one more name here; its public headers go in include/tarnvex/.
set(TV_INSTALLED_LIBRARIES
  pc
  runtime
  host
  scrnutil_bits
  biosutil_interrupt
  biosutil
  scrnutil
  scrnutil_viewer
  biosutil_listing
)

# The targets are tarnvex_<library> (libtarnvex_pc.a, libtarnvex_pc.so.1 ...), exported as
# tarnvex::<library>.
list(TRANSFORM TV_INSTALLED_LIBRARIES PREPEND tarnvex_ OUTPUT_VARIABLE tv_installed_targets)

set(TV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TarnvexUtils)

install(TARGETS ${tv_installed_targets} EXPORT TarnvexUtilsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# What an install needs built (`make install` builds this target and no tests).
add_custom_target(tarnvex_installed)
add_dependencies(tarnvex_installed ${tv_installed_targets})
if(TARNVEX_BUILD_PROGRAMS)
  add_dependencies(tarnvex_installed lexforge skeldrin)
endif()
# The installed libraries lose their debugging data (tens of megabytes, naming this machine's
# build paths); their symbols stay, so programs link against them as before. A plain
# `cmake --install` does this too, not only `--strip`, which leaves static libraries alone.
if(CMAKE_STRIP)
  set(tv_archive_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(tv_archive_dir "${CMAKE_INSTALL_LIBDIR}")
  endif()
  foreach(target IN LISTS tv_installed_targets)
    install(CODE "
      set(archive \"\$ENV{DESTDIR}${tv_archive_dir}/$<TARGET_FILE_NAME:${target}>\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${archive}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"could not strip the debugging data of \${archive}\")
      endif()" COMPONENT dev)
  endforeach()
endif()
# The public headers, as they stand in include/tarnvex/ (the private ones in src/ stay).
install(DIRECTORY include/tarnvex DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h")

install(EXPORT TarnvexUtilsTargets NAMESPACE tarnvex:: DESTINATION ${TV_INSTALL_CMAKEDIR}
  COMPONENT dev)
configure_package_config_file(cmake/TarnvexUtilsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/TarnvexUtilsConfig.cmake INSTALL_DESTINATION ${TV_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TarnvexUtilsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TarnvexUtilsConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/TarnvexUtilsConfigVersion.cmake
        DESTINATION ${TV_INSTALL_CMAKEDIR} COMPONENT dev)

# The pkg-config file finds its prefix from where it lies, so any install prefix works.
set(TV_PC_LIBS "")
set(TV_LINK_ORDER ${TV_INSTALLED_LIBRARIES})
list(REVERSE TV_LINK_ORDER)
foreach(library IN LISTS TV_LINK_ORDER)
  string(APPEND TV_PC_LIBS " -ltarnvex_${library}")
endforeach()
file(RELATIVE_PATH TV_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TV_PC_TO_PREFIX "${TV_PC_TO_PREFIX}")
configure_file(cmake/tarnvex-utils.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tarnvex-utils.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarnvex-utils.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
