# zuvo_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per library; each test case becomes a CTest test,
# listed when ctest runs so the build never executes test binaries.
function(zuvo_test name)
  if(NOT ZUVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# zuvo_fuzz_target(<name> SOURCE <entry.cpp> CORPUS <folder>
#                  LIBS <targets...> FUZZ_SOURCES <files...> FUZZ_LIBS <targets...>)
# With ZUVO_FUZZ (clang only): <name>, a libFuzzer binary that compiles FUZZ_SOURCES itself with
# coverage, so only the code under test is instrumented. Otherwise, with the tests: the same entry
# point behind a plain main that replays the seed corpus, registered as the test <name>_corpus.
function(zuvo_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "LIBS;FUZZ_SOURCES;FUZZ_LIBS" ${ARGN})
  if(ZUVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "ZUVO_FUZZ needs clang (libFuzzer)")
    endif()
    add_executable(${name} ${ARG_SOURCE} ${ARG_FUZZ_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_FUZZ_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  elseif(ZUVO_TESTS)
    add_executable(${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/testing/fuzz_replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${ARG_CORPUS})
  endif()
endfunction()
