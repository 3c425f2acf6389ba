# Helpers shared by every folder's CMakeLists.txt.
#
#   rn38_add_gtest(NAME n SOURCES ... LIBS ... [GUI] [TIMEOUT s] [NEEDS target...])
#     A GoogleTest executable under CTest; each case becomes its own CTest test
#     so `ctest -j` runs them in parallel, with RN38_TEST_ENV as its environment
#     (so plain `ctest` runs as scripts/test does). GUI links a main() that makes
#     one QApplication. NEEDS names executables the tests start (rn38-sim ...).
#   rn38_add_fuzzer(NAME n SOURCES ... LIBS ... CORPUS dir)
#     A libFuzzer target (RN38_FUZZ only) plus a CTest test that replays its
#     seed corpus.
#   rn38_add_bench(NAME n SOURCES ... LIBS ...)
#     A Google Benchmark executable (RN38_BENCH only).

include(GoogleTest)

function(rn38_add_gtest)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;NEEDS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  find_package(GTest REQUIRED)
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE rn38_testmain_gui GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE rn38_testmain_core GTest::gtest GTest::gmock)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    RN38_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RN38_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    RN38_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  if(T_NEEDS)
    add_dependencies(${T_NAME} ${T_NEEDS})
  endif()
  # Discovery and every discovered test run through `cmake -E env`: the module
  # flattens a list-valued ENVIRONMENT property into separate properties.
  set_target_properties(${T_NAME} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${RN38_TEST_ENV}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

function(rn38_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT RN38_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  if(F_CORPUS AND RN38_TESTS)
    # Replays every seed once; bounded by the corpus size.
    add_test(NAME fuzz.${F_NAME}
      COMMAND ${F_NAME} -runs=0 -rss_limit_mb=4096 ${F_CORPUS})
    set_tests_properties(fuzz.${F_NAME} PROPERTIES TIMEOUT 120 ENVIRONMENT "${RN38_TEST_ENV}")
  endif()
endfunction()

function(rn38_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${B_NAME} PRIVATE
    RN38_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    RN38_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_property(GLOBAL APPEND PROPERTY RN38_BENCHES ${B_NAME})
endfunction()
