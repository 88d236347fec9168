# Installs the build into a fresh prefix, then builds and runs the consumer program against it,
# once through the CMake package and once through pkg-config.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DCXX_FLAGS=... -P this
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${status}):\n${out}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The CMake files name nothing of this machine (a library, the build or the prefix by its
# absolute path): every path in them is found where the package is used, or lies under the
# prefix they compute from where they lie.
file(GLOB_RECURSE cmake_files ${prefix}/*.cmake)
if(NOT cmake_files)
  message(FATAL_ERROR "no CMake package under ${prefix}")
endif()
foreach(cmake_file IN LISTS cmake_files)
  file(READ ${cmake_file} text)
  string(REGEX MATCHALL "(^|[\"';:> (])/[A-Za-z0-9_.+-]+(/[^\"';) \n]*)?" absolute "${text}")
  foreach(machine_path IN ITEMS ${BUILD_DIR} ${SOURCE_DIR} ${prefix})
    string(FIND "${text}" "${machine_path}" at)
    if(NOT at EQUAL -1)
      list(APPEND absolute ${machine_path})
    endif()
  endforeach()
  if(absolute)
    message(FATAL_ERROR "${cmake_file} names absolute paths: ${absolute}")
  endif()
endforeach()

# The CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/consumer)

# The pkg-config file, from wherever the prefix lies.
file(GLOB_RECURSE pc_file ${prefix}/*/tarnvex-utils.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND pkg-config --cflags --libs tarnvex-utils RESULT_VARIABLE status
                OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config tarnvex-utils failed: ${err}")
endif()
if(flags MATCHES "-std=")
  message(FATAL_ERROR "pkg-config tarnvex-utils chooses the user's C++ standard: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
run(${CXX} ${cxx_flags} -std=c++20 ${SOURCE_DIR}/consumer/main.cc -o ${WORK_DIR}/pkg-consumer
    ${flags})
run(${WORK_DIR}/pkg-consumer)
# A program written in a later standard keeps it: main.cc asserts so when asked to.
run(${CXX} ${cxx_flags} -std=c++23 -DTV_CONSUMER_AFTER_CXX20 ${SOURCE_DIR}/consumer/main.cc
    -o ${WORK_DIR}/pkg-consumer-23 ${flags})
run(${WORK_DIR}/pkg-consumer-23)

# The installed archives carry no debugging data.
file(GLOB archives ${prefix}/*/libtarnvex_*.a)
if(NOT archives)
  message(FATAL_ERROR "no libraries under ${prefix}")
endif()
foreach(archive IN LISTS archives)
  file(STRINGS ${archive} debug_sections REGEX "\\.debug_(info|line)" LIMIT_COUNT 1)
  if(debug_sections)
    message(FATAL_ERROR "${archive} keeps its debugging data")
  endif()
endforeach()
