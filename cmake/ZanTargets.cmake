# Helpers shared by every folder's CMakeLists.

# zan_add_test(name SOURCES a.cpp ... LIBS lib ... [LABELS threaded slow bigmem ...] [TIMEOUT s] [SHARDS n]
#              [OPTIMISED] [NEEDS what filter [what filter ...]])
# One GoogleTest executable registered as one CTest test, or as n (name/1 … name/n, GoogleTest's
# sharding: each runs every n-th case, so a long program shares the machine and each part keeps
# well within the time-out); the target zan_tests builds them all. NEEDS: the cases a GoogleTest
# filter selects need a right or a device the machine may lack (what, e.g. sched_fifo; they skip
# with ZAN_SKIP_LACKING, tests/LackingSkip.h). Each filter's cases run as a test of their own,
# name/needs_<what>, which ctest shows as skipped when one lacked it and none failed (exit 77, from
# tests/TestMain.cpp); the program's other test(s) leave them out.
function(zan_add_test name)
  cmake_parse_arguments(T "OPTIMISED" "TIMEOUT;SHARDS" "SOURCES;LIBS;LABELS;NEEDS" ${ARGN})
  if(ZAN_ONLY_THREADED_TESTS AND NOT "threaded" IN_LIST T_LABELS)
    return()
  endif()
  # A configuration builds no test it does not run.
  foreach(label IN LISTS T_LABELS)
    if(label IN_LIST ZAN_SKIP_TEST_LABELS)
      return()
    endif()
  endforeach()
  if(ZAN_TEST_LABELS)
    set(wanted OFF)
    foreach(label IN LISTS T_LABELS)
      if(label IN_LIST ZAN_TEST_LABELS)
        set(wanted ON)
      endif()
    endforeach()
    if(NOT wanted)
      return()
    endif()
  endif()
  add_executable(${name} ${T_SOURCES})
  _zan_test_main()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock zan_test_main Threads::Threads)
  # A program's sources are compiled as one: parsing the same headers once
  # per source was most of the build. GCC would flag every fixture in an
  # anonymous namespace, as the sources are now included files.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # A test's own code is compiled without optimisation: the optimiser spent
  # most of a build on the test sources' expanded assertions, and the
  # libraries keep their level. The slow tests keep it too: their own loops
  # over large arrays are what makes them slow; so do those marked
  # OPTIMISED, whose reference computations (a direct convolution, a
  # long-double transform) took most of their run.
  if(NOT "slow" IN_LIST T_LABELS AND NOT "bigmem" IN_LIST T_LABELS AND NOT T_OPTIMISED)
    target_compile_options(${name} PRIVATE -O0)
    _zan_use_test_pch(${name})
  endif()
  # Coverage feedback serves the fuzz targets; a test only pays for it.
  if(ZAN_BUILD_FUZZ)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(NOT TARGET zan_tests)
    add_custom_target(zan_tests)
  endif()
  add_dependencies(zan_tests ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  list(LENGTH T_NEEDS needs_words)
  math(EXPR odd_word "${needs_words} % 2")
  if(odd_word)
    message(FATAL_ERROR "zan_add_test(${name}): NEEDS takes pairs of a name and a GoogleTest filter")
  endif()
  set(needed "")
  set(needed_filters "")
  while(T_NEEDS)
    list(POP_FRONT T_NEEDS what filter)
    list(APPEND needed ${what})
    list(APPEND needed_filters ${filter})
  endwhile()
  set(usual_cases "")
  if(needed)
    list(JOIN needed_filters ":" left_out)
    set(usual_cases --gtest_filter=-${left_out})
  endif()
  set(tests ${name})
  if(T_SHARDS GREATER 1)
    set(tests "")
    foreach(shard RANGE 1 ${T_SHARDS})
      math(EXPR index "${shard} - 1")
      add_test(NAME ${name}/${shard} COMMAND ${name} ${usual_cases})
      set_tests_properties(${name}/${shard} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
      list(APPEND tests ${name}/${shard})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} ${usual_cases})
  endif()
  foreach(what filter IN ZIP_LISTS needed needed_filters)
    add_test(NAME ${name}/needs_${what} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}/needs_${what} PROPERTIES ENVIRONMENT "ZAN_TEST_NEEDS=${what}")
    list(APPEND tests ${name}/needs_${what})
  endforeach()
  set_property(GLOBAL PROPERTY ZAN_TESTS_OF_${name} ${tests})
  # Exit 77 only where a case lacked a right and none failed: a case that
  # should have been under NEEDS shows as skipped, not passed.
  set_tests_properties(${tests} PROPERTIES TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77)
  if(T_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${T_LABELS}")
    # A big-memory test runs alone; slow ones may share the machine.
    if("bigmem" IN_LIST T_LABELS)
      set_tests_properties(${tests} PROPERTIES RUN_SERIAL ON)
    endif()
  endif()
endfunction()

# The test programs' main (tests/TestMain.cpp), compiled once per
# configuration: exit 77 tells ctest a case lacked a right or a device. It
# carries no usage requirements, so a program's flags, and so its use of the
# precompiled header, stay as they were.
function(_zan_test_main)
  if(TARGET zan_test_main)
    return()
  endif()
  add_library(zan_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/TestMain.cpp)
  target_link_libraries(zan_test_main PRIVATE GTest::gtest)
  if(ZAN_BUILD_FUZZ)
    target_compile_options(zan_test_main PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# Every unoptimised test program of a clang build takes GoogleTest and the
# common standard headers from one precompiled header, made by a target of
# the same flags; parsing them again per program was a third of a test's
# compile.
function(_zan_use_test_pch name)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  if(NOT TARGET zan_test_pch)
    add_library(zan_test_pch OBJECT ${CMAKE_SOURCE_DIR}/tests/PrecompiledTestHeaders.cpp)
    target_link_libraries(zan_test_pch PRIVATE GTest::gtest Threads::Threads)
    # Compiled as the programs are: clang refuses a header made for a
    # library's position-independent code in an executable.
    set_target_properties(zan_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(zan_test_pch PRIVATE -O0 -fPIE)
    if(ZAN_BUILD_FUZZ)
      target_compile_options(zan_test_pch PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    target_precompile_headers(zan_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/tests/PrecompiledTestHeaders.h)
  endif()
  target_precompile_headers(${name} REUSE_FROM zan_test_pch)
endfunction()

# zan_test_property(name [APPEND] PROPERTY prop value...): set_property on the
# CTest test of program name, or on each of its shards (APPEND keeps their
# shard settings in ENVIRONMENT).
function(zan_test_property name)
  get_property(tests GLOBAL PROPERTY ZAN_TESTS_OF_${name})
  set_property(TEST ${tests} ${ARGN})
endfunction()

# zan_add_bench(name SOURCES a.cpp ... LIBS lib ...)
function(zan_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY ZAN_BENCHMARKS ${name})
endfunction()

# zan_add_fuzz(name SOURCES a.cpp ... LIBS lib ...): a libFuzzer target, built only in the fuzz configuration.
# Every target is listed in <build>/fuzzers.txt for scripts/fuzz.sh and built by the target zan_fuzzers.
function(zan_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZAN_BUILD_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZAN_FUZZERS ${name})
  if(NOT TARGET zan_fuzzers)
    add_custom_target(zan_fuzzers)
    # Written once the whole tree is read, so that it lists every target.
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _zan_write_fuzzer_list)
  endif()
  add_dependencies(zan_fuzzers ${name})
endfunction()

function(_zan_write_fuzzer_list)
  get_property(fuzzers GLOBAL PROPERTY ZAN_FUZZERS)
  set(list "")
  foreach(f IN LISTS fuzzers)
    string(APPEND list "$<TARGET_FILE:${f}>\n")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzzers.txt" CONTENT "${list}")
endfunction()

