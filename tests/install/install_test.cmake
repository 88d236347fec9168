# The steps of the install tests (tests/install/CMakeLists.txt), each in a folder of its own:
#   cmake -DSTEP=prefixes|static|shared|subproject -DBUILD_DIR=... -DTREE_DIR=...
#         -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DCXX_FLAGS=... -DLIBRARY_ARCHITECTURE=...
#         -DJOBS=... -P this
# `prefixes` installs this build into one prefix and a shared build of the tree for /usr
# under a scratch root; `static` and `shared` build the consumer program against them.
cmake_minimum_required(VERSION 3.25)
set(prefixes ${WORK_DIR}/prefixes)
set(static_prefix ${prefixes}/static)
set(root ${prefixes}/root)
set(shared_prefix ${root}/usr)
# Where GNUInstallDirs puts libraries under /usr: the multiarch directory on Debian.
set(shared_libdir ${shared_prefix}/lib)
if(LIBRARY_ARCHITECTURE)
  set(shared_libdir ${shared_prefix}/lib/${LIBRARY_ARCHITECTURE})
endif()
set(libraries pc runtime host scrnutil_bits biosutil_interrupt biosutil scrnutil scrnutil_viewer
              biosutil_listing)
set(dir ${WORK_DIR}/${STEP})
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})

# run(COMMAND...) fails the test with the command's output unless it succeeds; the output is
# left in `out` in the caller's scope.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${status}):\n${output}")
  endif()
  set(out "${output}" PARENT_SCOPE)
endfunction()

function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}:\n${text}")
  endif()
endfunction()

function(expect_not text pattern what)
  if(text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}:\n${text}")
  endif()
endfunction()

# The CMake files name nothing of this machine (a library, the build or the prefix by its
# absolute path): every path in them is found where the package is used, or lies under the
# prefix they compute from where they lie. Under /usr, CMake's own files also look for their
# original place, in case they were reached through a link such as /lib -> /usr/lib; that
# test is the only place a path may stand.
function(check_no_machine_paths prefix)
  file(GLOB_RECURSE cmake_files ${prefix}/*.cmake)
  if(NOT cmake_files)
    message(FATAL_ERROR "no CMake package under ${prefix}")
  endif()
  foreach(cmake_file IN LISTS cmake_files)
    file(READ ${cmake_file} text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    string(REGEX REPLACE "get_filename_component\\(_realCurr[^\n]*\n[^\n]*_realOrig \"/usr/[^\n]*\nif\\(_realCurr STREQUAL _realOrig\\)\n[^\n]*\"/usr[^\n]*\nendif\\(\\)" "" text "${text}")
    string(REGEX MATCHALL "(^|[\"';:> (])/[A-Za-z0-9_.+-]+(/[^\"';) \n]*)?" absolute "${text}")
    foreach(machine_path IN ITEMS ${BUILD_DIR} ${TREE_DIR} ${WORK_DIR})
      string(FIND "${text}" "${machine_path}" at)
      if(NOT at EQUAL -1)
        list(APPEND absolute ${machine_path})
      endif()
    endforeach()
    if(absolute)
      message(FATAL_ERROR "${cmake_file} names absolute paths: ${absolute}")
    endif()
  endforeach()
endfunction()

# The consumer through the CMake package of `prefix`, built in `build` and run (both programs:
# the check linked in, and the check from the consumer's shared library), with the loader's
# LD_LIBRARY_PATH set to `library_path`.
function(cmake_consumer prefix build library_path)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${build} -DCMAKE_PREFIX_PATH=${prefix}
      -DCMAKE_CXX_COMPILER=${CXX} ${ARGN})
  run(${CMAKE_COMMAND} --build ${build} -j ${JOBS})
  foreach(program IN ITEMS consumer consumer_of_library)
    run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${library_path} ${build}/${program})
  endforeach()
endfunction()

# The compiler and linker flags pkg-config gives for the package under `prefix`, wherever the
# prefix lies; never a -std flag, which would replace the user's own.
function(pkg_config_flags prefix out_var)
  file(GLOB_RECURSE pc_file ${prefix}/*/tarnvex-utils.pc)
  get_filename_component(pc_dir "${pc_file}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} ${pc_dir})
  run(pkg-config --cflags --libs tarnvex-utils)
  string(STRIP "${out}" flags)
  expect_not("${flags}" "-std=" "pkg-config tarnvex-utils chooses the user's C++ standard")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out_var} ${flags} PARENT_SCOPE)
endfunction()

function(check_no_debug_data)
  foreach(library IN LISTS ARGN)
    file(STRINGS ${library} debug_sections REGEX "\\.debug_(info|line)" LIMIT_COUNT 1)
    if(debug_sections)
      message(FATAL_ERROR "${library} keeps its debugging data")
    endif()
  endforeach()
endfunction()

if(STEP STREQUAL "prefixes")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${static_prefix})
  # The shared build as a packager makes it: configured for /usr, staged under DESTDIR.
  run(${CMAKE_COMMAND} -S ${TREE_DIR} -B ${prefixes}/shared-build -DBUILD_SHARED_LIBS=ON
      -DTARNVEX_BUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=
      -DCMAKE_CXX_COMPILER=${CXX})
  run(${CMAKE_COMMAND} --build ${prefixes}/shared-build -j ${JOBS})
  run(${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${prefixes}/shared-build)

elseif(STEP STREQUAL "static")
  check_no_machine_paths(${static_prefix})
  file(GLOB archives ${static_prefix}/*/libtarnvex_*.a)
  list(LENGTH archives count)
  if(NOT count EQUAL 9)
    message(FATAL_ERROR "not the nine static libraries under ${static_prefix}: ${archives}")
  endif()
  check_no_debug_data(${archives})
  # CMake, with a consumer in C++23 (the libraries ask for C++20 or later), and its shared
  # library that takes the static libraries in.
  cmake_consumer(${static_prefix} ${dir}/cmake "" -DCONSUMER_CXX_STANDARD=23
                 "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
  run(readelf -d ${dir}/cmake/libconsumer_screen.so)
  expect_not("${out}" "libtarnvex" "the consumer's library needs shared libraries of ours")
  # pkg-config, in C++20 and in C++23.
  pkg_config_flags(${static_prefix} flags)
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  set(sources ${SOURCE_DIR}/consumer/main.cc ${SOURCE_DIR}/consumer/check.cc)
  run(${CXX} ${cxx_flags} -std=c++20 ${sources} -o ${dir}/pkg-consumer ${flags})
  run(${dir}/pkg-consumer)
  run(${CXX} ${cxx_flags} -std=c++23 -DTV_CONSUMER_AFTER_CXX20 ${sources}
      -o ${dir}/pkg-consumer-23 ${flags})
  run(${dir}/pkg-consumer-23)

elseif(STEP STREQUAL "shared")
  check_no_machine_paths(${shared_prefix})
  foreach(library IN LISTS libraries)
    set(file ${shared_libdir}/libtarnvex_${library}.so.1)
    if(NOT EXISTS ${file} OR NOT IS_SYMLINK ${shared_libdir}/libtarnvex_${library}.so)
      message(FATAL_ERROR "libtarnvex_${library} is not installed under ${shared_libdir}")
    endif()
    run(readelf -d ${file})
    expect("${out}" "SONAME[^\n]*\\[libtarnvex_${library}\\.so\\.1\\]"
           "libtarnvex_${library}.so.1 has not its soname")
    check_no_debug_data(${file})
  endforeach()

  # Every symbol a library exports is declared in the installed headers, or marked
  # TARNVEX_INTERNAL in a private header: the first name after tarnvex::<layer>:: is one of
  # theirs. The standard library's templates instantiated for them are the compiler's.
  file(GLOB_RECURSE headers ${shared_prefix}/include/tarnvex/*.h)
  set(declared "")
  foreach(header IN LISTS headers)
    file(READ ${header} text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${text}")
    list(APPEND declared ${words})
  endforeach()
  file(GLOB_RECURSE private_headers ${TREE_DIR}/src/*.h)
  foreach(header IN LISTS private_headers)
    file(STRINGS ${header} lines REGEX "^[^#]*TARNVEX_INTERNAL")
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${line}")
      list(APPEND declared ${words})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES declared)
  foreach(library IN LISTS libraries)
    run(nm -D --defined-only -C ${shared_libdir}/libtarnvex_${library}.so.1)
    string(REPLACE ";" "," symbols "${out}")
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(symbol IN LISTS symbols)
      string(REGEX REPLACE "^[0-9a-f]* [A-Za-z] " "" name "${symbol}")
      string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*::" outer "${name}")
      if(name STREQUAL "" OR outer STREQUAL "std::" OR outer STREQUAL "__gnu_cxx::")
        continue()
      endif()
      string(REGEX MATCH "tarnvex::(pc|runtime|host|scrnutil|biosutil)::([A-Za-z_][A-Za-z0-9_]*)"
             ours "${name}")
      if(NOT outer STREQUAL "tarnvex::" OR NOT CMAKE_MATCH_2 IN_LIST declared)
        message(FATAL_ERROR "libtarnvex_${library}.so exports ${name}, declared in no "
                "installed header and not marked TARNVEX_INTERNAL")
      endif()
    endforeach()
  endforeach()

  # The programs link the shared libraries and the shared C++ run-time (one run-time for the
  # program and its libraries), and find the libraries where the loader looks, as under /usr.
  run(readelf -d ${shared_prefix}/bin/lexforge)
  expect("${out}" "NEEDED[^\n]*libtarnvex_host\\.so\\.1" "lexforge links no shared library")
  expect("${out}" "NEEDED[^\n]*libstdc\\+\\+\\.so" "lexforge links libstdc++ statically")
  expect_not("${out}" "RUNPATH|RPATH" "lexforge under /usr carries a search path")
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${shared_libdir} ${shared_prefix}/bin/lexforge
      --version)
  expect("${out}" "^lexforge 1\\.0\\.0" "lexforge --version")

  # CMake, in the libraries' own C++20, then pkg-config; both programs link the shared
  # libraries, found as the loader would find them under /usr.
  cmake_consumer(${shared_prefix} ${dir}/cmake ${shared_libdir})
  run(readelf -d ${dir}/cmake/consumer)
  expect("${out}" "NEEDED[^\n]*libtarnvex_scrnutil\\.so\\.1" "the consumer is not linked shared")
  pkg_config_flags(${shared_prefix} flags)
  run(${CXX} -std=c++20 ${SOURCE_DIR}/consumer/main.cc ${SOURCE_DIR}/consumer/check.cc
      -o ${dir}/pkg-consumer ${flags})
  run(readelf -d ${dir}/pkg-consumer)
  expect("${out}" "NEEDED[^\n]*libtarnvex_scrnutil\\.so\\.1" "the consumer is not linked shared")
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${shared_libdir} ${dir}/pkg-consumer)

elseif(STEP STREQUAL "subproject")
  set(parent_args -S ${SOURCE_DIR}/parent -DTARNVEX_TREE=${TREE_DIR}
                  -DCONSUMER_DIR=${SOURCE_DIR}/consumer -DCMAKE_CXX_COMPILER=${CXX})
  # add_subdirectory: everything the parent builds, then its install, which holds nothing of
  # the libraries'.
  run(${CMAKE_COMMAND} ${parent_args} -B ${dir}/add)
  run(${CMAKE_COMMAND} --build ${dir}/add -j ${JOBS})
  run(${dir}/add/host)
  run(${dir}/add/bits)
  run(${CMAKE_COMMAND} --install ${dir}/add --prefix ${dir}/add-prefix)
  file(GLOB_RECURSE installed ${dir}/add-prefix/*)
  if(installed)
    message(FATAL_ERROR "the parent's install put in files of the libraries: ${installed}")
  endif()
  # FetchContent from the tree (no download).
  run(${CMAKE_COMMAND} ${parent_args} -B ${dir}/fetch -DPARENT_FETCH=ON)
  run(${CMAKE_COMMAND} --build ${dir}/fetch --target bits -j ${JOBS})
  run(${dir}/fetch/bits)

else()
  message(FATAL_ERROR "no step ${STEP}")
endif()
