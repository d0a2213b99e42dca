# toolkit_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
#
# A GoogleTest executable whose tests CTest runs one process each, so that
# process-wide state (id counters, load-time globals) starts fresh per test,
# each in a bootstrap namespace of its own (platform/testing).
function(toolkit_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock
                                        GTest::gtest_main Threads::Threads
                                        private_bootstrap_namespace_environment)
  # The tests are listed when ctest runs, not right after linking, where a
  # parallel build may still hold the new executable open for writing.
  gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()

# toolkit_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
function(toolkit_add_benchmark name)
  if(NOT TOOLKIT_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} bench_support
                                        benchmark::benchmark Threads::Threads)
endfunction()
