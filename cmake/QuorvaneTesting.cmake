# Runs the functions of a sharded test that no shard names (quorvane_add_test).
set(QUORVANE_TEST_REST_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QuorvaneTestRest.cmake")

# Where ircd-hybrid is unpacked for the tests' servers (tools/packages.sh,
# unpack_ircd_hybrid, as ./test.sh calls it), for the builds beside build/ too.
set(QUORVANE_IRCD_HYBRID_DIR "${PROJECT_SOURCE_DIR}/build/ircd-hybrid" CACHE PATH
  "The ircd-hybrid package unpacked for the tests")

# quorvane_add_test(<name> SOURCES <files...> LIBS <targets...> [NEEDS <needs...>]
#                   [TIMEOUT <seconds>] [SHARD <functions...>]...)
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
# Each SHARD runs the test functions it names (`function`, or
# `function:data tag` for one row of a table) as a test of its own,
# <name>.1, <name>.2 and so on, beside the others under `ctest -j`;
# <name>.rest runs every function and row that no SHARD names, so that a
# function added later runs there rather than nowhere. TIMEOUT holds for each.
function(quorvane_add_test name)
  # Every SHARD keyword starts a list of its own, which cmake_parse_arguments
  # would merge into one.
  list(FIND ARGN SHARD firstShard)
  set(shardWords "")
  if(firstShard GREATER -1)
    list(SUBLIST ARGN ${firstShard} -1 shardWords)
    list(SUBLIST ARGN 0 ${firstShard} ARGN)
  endif()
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

  if(NOT shardWords)
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  else()
    set(tests "")
    set(named "")
    set(count 0)
    foreach(word IN LISTS shardWords)
      if(word STREQUAL "SHARD")
        math(EXPR count "${count} + 1")
        set(shard_${count} "")
        continue()
      endif()
      if(word IN_LIST named)
        message(FATAL_ERROR "quorvane_add_test(${name}): '${word}' is in two shards")
      endif()
      list(APPEND named "${word}")
      list(APPEND shard_${count} "${word}")
    endforeach()
    foreach(word IN LISTS named)
      string(REGEX MATCH "^[^:]+" function "${word}")
      if(NOT word STREQUAL function AND function IN_LIST named)
        message(FATAL_ERROR
          "quorvane_add_test(${name}): '${word}' is in a shard, and its whole function too")
      endif()
    endforeach()
    foreach(index RANGE 1 ${count})
      if(NOT shard_${index})
        message(FATAL_ERROR "quorvane_add_test(${name}): an empty SHARD")
      endif()
      add_test(NAME ${name}.${index} COMMAND ${name} ${shard_${index}})
      list(APPEND tests ${name}.${index})
    endforeach()
    # One name a line: data tags hold spaces and commas.
    string(REPLACE ";" "\n" namedLines "${named}")
    set(namedFile "${CMAKE_CURRENT_BINARY_DIR}/${name}.shards")
    file(WRITE "${namedFile}" "${namedLines}\n")
    add_test(NAME ${name}.rest COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}>
      -DNAMED=${namedFile} -P ${QUORVANE_TEST_REST_SCRIPT})
    list(APPEND tests ${name}.rest)
  endif()

  # QtTest's own watchdog gets the same time: in Qt 6.4 it can miss the start
  # of a test function on a busy machine and count on from the one before, so
  # its five minutes would end a long test program that CTest still gives
  # time.
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${ARG_TIMEOUT}000;QUORVANE_BUILD_DIR=${CMAKE_BINARY_DIR};QUORVANE_IRCD_HYBRID_DIR=${QUORVANE_IRCD_HYBRID_DIR};${QUORVANE_SANITIZER_ENVIRONMENT}"
    TIMEOUT ${ARG_TIMEOUT})
  if(ARG_NEEDS)
    set_tests_properties(${tests} PROPERTIES LABELS "${ARG_NEEDS}")
  endif()
endfunction()
