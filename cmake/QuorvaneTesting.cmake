# Where ircd-hybrid is unpacked for the tests' servers (tools/packages.sh,
# unpack_ircd_hybrid, as ./test.sh calls it), for the builds beside build/ too.
set(QUORVANE_IRCD_HYBRID_DIR "${PROJECT_SOURCE_DIR}/build/ircd-hybrid" CACHE PATH
  "The ircd-hybrid package unpacked for the tests")

# quorvane_add_test(<name> SOURCES <files...> LIBS <targets...> [NEEDS <needs...>]
#                   [TIMEOUT <seconds>])
# One test executable per test file, run on the offscreen platform, given
# TIMEOUT seconds in all (300 unless told). NEEDS
# says what the test needs beyond itself, and becomes its labels, so that
# ctest can leave out what a machine or a build lacks:
#   ircd       it starts a real IRC server (ngircd, InspIRCd or ircd-hybrid);
#              `ctest -LE ircd` runs everything that needs none
#   x11        it starts a private X server (Xvfb)
#   webengine  it starts the web engine, which the sanitized build skips, as
#              Chromium is not built for the sanitizers
#   package    it installs the Debian package into the system, as root
function(quorvane_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;NEEDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  foreach(need IN LISTS ARG_NEEDS)
    if(NOT need MATCHES "^(ircd|x11|webengine|package)$")
      message(FATAL_ERROR "quorvane_add_test(${name}): unknown need '${need}'")
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test quorvane_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES QUORVANE_TEST ON)
  add_test(NAME ${name} COMMAND ${name})
  # QtTest's own watchdog gets the same time: in Qt 6.4 it can miss the start
  # of a test function on a busy machine and count on from the one before, so
  # its five minutes would end a long test program that CTest still gives
  # time.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${ARG_TIMEOUT}000;QUORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};QUORVANE_IRCD_HYBRID_DIR=${QUORVANE_IRCD_HYBRID_DIR};${QUORVANE_SANITIZER_ENVIRONMENT}"
    TIMEOUT ${ARG_TIMEOUT})
  if(ARG_NEEDS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_NEEDS}")
  endif()
endfunction()
