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
