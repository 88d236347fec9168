# How the two programs link: the C++ run-time, the compiler's support library and terminfo
# are linked into them and the C library stays shared, which spares the dynamic loader most
# of its work at every start (locale and terminal lookups still go through the C library and
# the terminfo database as before). Sanitizer builds keep everything shared, as their
# run-times expect.
option(TV_STATIC_RUNTIME "Link libstdc++, libgcc and libtinfo into the programs" ON)
add_library(tv_program INTERFACE)
if(TV_STATIC_RUNTIME AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  target_link_options(tv_program INTERFACE -static-libstdc++ -static-libgcc)
  # The host layer takes it in place of the shared library (src/host/CMakeLists.txt).
  find_library(TV_TINFO_ARCHIVE NAMES libtinfo.a)
endif()
