# Flags every target of the project shares: strict warnings, hardening, optional sanitizers.
add_library(talvane_flags INTERFACE)
target_compile_options(talvane_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -fstack-protector-strong)
# The program carries no path of the machine it was built on (debug info, __FILE__ in asserts),
# in generated sources (moc, resources) too: source and build folders are written relative. GCC
# tries the last matching map first, so the build folder (often inside the source folder) comes
# second.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
# Line tables serve backtraces and sanitizer reports and compile a third faster than full debug
# information; configure with -DTALVANE_FULL_DEBUG_INFO=ON for a debugger session.
option(TALVANE_FULL_DEBUG_INFO "Full debug information instead of line tables" OFF)
if(NOT TALVANE_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_definitions(talvane_flags INTERFACE _FORTIFY_SOURCE=2)
endif()
if(TALVANE_WERROR)
  target_compile_options(talvane_flags INTERFACE -Werror)
endif()
if(TALVANE_SANITIZE)
  target_compile_options(talvane_flags INTERFACE -fsanitize=${TALVANE_SANITIZE} -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=all)
  target_link_options(talvane_flags INTERFACE -fsanitize=${TALVANE_SANITIZE})
  if(TALVANE_SANITIZE MATCHES "thread")
    # ThreadSanitizer does not model memory fences. Asio's fenced blocks only order memory around
    # handler calls, which the scheduler's own mutex orders as well.
    target_compile_definitions(talvane_flags INTERFACE BOOST_ASIO_DISABLE_FENCED_BLOCK)
  endif()
endif()
if(TALVANE_BUILD_FUZZ)
  # Every library is instrumented for coverage-guided fuzzing; only the fuzz targets link the
  # fuzzing engine.
  target_compile_options(talvane_flags INTERFACE -fsanitize=fuzzer-no-link)
  # clang 14 cannot emit the function-type check's data for coroutine frames ("Cannot represent a
  # difference across sections"); every other check of UndefinedBehaviorSanitizer stays on.
  target_compile_options(talvane_flags INTERFACE -fno-sanitize=function)
endif()
