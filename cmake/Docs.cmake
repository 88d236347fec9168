# The libraries' reference: `make docs` runs Doxygen over the public headers (HTML and XML
# in <build>/docs/, any warning, such as an undocumented routine, failing it) and checks that
# the section-3 manual pages in man/ are the ones tools/man3.py writes from that XML;
# `make man3` writes them there again after a header changed. The pages are installed with
# the libraries, and the HTML reference too once `make docs` has made it.
set(TV_DOCS_DIR ${CMAKE_CURRENT_BINARY_DIR}/docs)
set(TV_MAN3_PAGES scrnutil biosutil tarnvex-runtime tarnvex-pc tarnvex-host)
set(TV_MANUAL_DATE 2026)  # the date on the manual pages, as on lexforge(1) and skeldrin(1)

find_program(TV_DOXYGEN doxygen)
find_program(TV_PYTHON python3)
if(TV_DOXYGEN AND TV_PYTHON)
  configure_file(cmake/Doxyfile.in ${TV_DOCS_DIR}/Doxyfile @ONLY)
  set(tv_man3 ${TV_PYTHON} ${PROJECT_SOURCE_DIR}/tools/man3.py --xml ${TV_DOCS_DIR}/xml
      --version ${PROJECT_VERSION} --date ${TV_MANUAL_DATE} --pages ${TV_MAN3_PAGES})
  set(tv_doxygen
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${TV_DOCS_DIR}/html ${TV_DOCS_DIR}/xml
      COMMAND ${TV_DOXYGEN} ${TV_DOCS_DIR}/Doxyfile)
  add_custom_target(docs ${tv_doxygen}
    COMMAND ${tv_man3} --check ${PROJECT_SOURCE_DIR}/man
    WORKING_DIRECTORY ${TV_DOCS_DIR} VERBATIM)
  add_custom_target(man3 ${tv_doxygen}
    COMMAND ${tv_man3} --write ${PROJECT_SOURCE_DIR}/man
    WORKING_DIRECTORY ${TV_DOCS_DIR} VERBATIM)
else()
  foreach(target IN ITEMS docs man3)
    add_custom_target(${target}
      COMMAND ${CMAKE_COMMAND} -E echo "make ${target} needs doxygen and python3 (tools/deps.sh docs)"
      COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
  endforeach()
endif()

list(TRANSFORM TV_MAN3_PAGES PREPEND man/ OUTPUT_VARIABLE tv_man3_files)
list(TRANSFORM tv_man3_files APPEND .3)
install(FILES ${tv_man3_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT dev)
install(DIRECTORY ${TV_DOCS_DIR}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT dev
  OPTIONAL)
