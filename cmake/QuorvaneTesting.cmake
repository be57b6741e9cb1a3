# Where ircd-hybrid is unpacked for the tests' servers (tools/packages.sh,
# unpack_ircd_hybrid, as ./test.sh calls it), for the builds beside build/ too.
set(QUORVANE_IRCD_HYBRID_DIR "${PROJECT_SOURCE_DIR}/build/ircd-hybrid" CACHE PATH
  "The ircd-hybrid package unpacked for the tests")

# quorvane_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One test executable per test file, run on the offscreen platform. A test
# that starts the web engine is labelled webengine: the sanitized build skips
# it, as Chromium is not built for the sanitizers.
function(quorvane_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test quorvane_options ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};QUORVANE_IRCD_HYBRID_DIR=${QUORVANE_IRCD_HYBRID_DIR};${QUORVANE_SANITIZER_ENVIRONMENT}"
    TIMEOUT 300)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
