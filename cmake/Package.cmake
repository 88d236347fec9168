# Debian packages of the utilities, made with CPack from a build of their own (make deb):
# tarnvex-utils, the two programs and their manual pages, and libtarnvex-utils-dev, the
# libraries, their headers, the CMake package, the pkg-config file, the reference manual and
# the section-3 pages. Each package is one install component (programs, dev).
set(TARNVEX_PACKAGE_MAINTAINER "TARN-VEX utilities maintainers <tarnvex-utils@example.org>"
    CACHE STRING "Maintainer field of the Debian packages: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnvex-utils)
set(CPACK_PACKAGE_VENDOR "TARN-VEX utilities")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARNVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Package files made the same way on every run: owned by root, without the build's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tarnvex-utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# What the programs need of the system's shared libraries (the C and C++ run-times, terminfo:
# a Debian package links them rather than carry copies) is read from them by dpkg-shlibdeps.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
    "category maker and bulletin maker for the TARN-VEX word game
LEXFORGE is the board operator's full-screen category maker: it leads the
operator through a category number, a title and the words, and writes the
category file CATnn.DAT that the game reads. It also makes, lists and checks
categories from the command line, for scripts.
.
SKELDRIN is the batch bulletin maker: it reads the game's tarnvex.cnf and
player.dat, ranks the players by score and writes a top-ten bulletin as plain
text and with ANSI colours, for the board to show its callers.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtarnvex-utils-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The host layer reads terminal capabilities through terminfo, which the CMake package and
# the pkg-config file both find with pkg-config where the libraries are used.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libncurses-dev, pkg-config")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "SCRNUTIL and BIOSUTIL libraries of the TARN-VEX utilities
SCRNUTIL holds screen, window, menu, input and pager routines; BIOSUTIL the
DOS and BIOS services (drives, files, directory listings, system information,
printer). Both run on an emulated PC whose text screen is shown in any
terminal, with the run-time, PC and host layers under them and a headless host
for testing a program's own screens.
.
This package holds the static libraries, the C++20 headers, a CMake package
(find_package(TarnvexUtils)), a pkg-config file (tarnvex-utils), the HTML
reference and a manual page per library.")

# Before the packages are made: each one's copyright file and compressed changelog in
# /usr/share/doc/<package>/, its manual pages compressed, and the sections a package does not
# need (the compiler's notes) stripped from its programs and archives.
set(CPACK_TARNVEX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TARNVEX_STRIP ${CMAKE_STRIP})
set(CPACK_TARNVEX_DOC_DIR share/doc)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebFiles.cmake)

include(CPack)
