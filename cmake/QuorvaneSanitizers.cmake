# Builds that look for faults.
#
# QUORVANE_SANITIZE: the program and its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer; any fault stops the process with a report.
# QUORVANE_FUZZ: with clang, only the libraries that read what strangers send
# (messaging, settings, ui) and the libFuzzer targets over them, under the
# same sanitizers.
option(QUORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUORVANE_FUZZ "Build the libFuzzer targets (clang) and nothing else" OFF)

if(QUORVANE_SANITIZE OR QUORVANE_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Leaks that the system's libraries keep till the end are theirs, not ours.
  set(QUORVANE_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_init_order=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")
endif()

if(QUORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORVANE_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
