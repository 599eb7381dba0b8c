# The start-up cache with the host's real runtimes, through the launcher's own logic over
# the simulated Windows.
add_executable(startup_cache_runtimes ${CMAKE_SOURCE_DIR}/tests/startup_cache/real_runtimes_test.cpp)
target_link_libraries(startup_cache_runtimes PRIVATE launcher_logic GTest::gtest GTest::gtest_main)
add_test(NAME startup-cache-runtimes COMMAND startup_cache_runtimes)
# The test that wraps and previews takes the tool and the builder's stub launcher.
set_tests_properties(startup-cache-runtimes PROPERTIES ENVIRONMENT
  "PRAVONIX_TOOL=$<TARGET_FILE:pravonix>;PRAVONIX_STUB_LAUNCHER=${CMAKE_BINARY_DIR}/builder-fixture/stub.exe")
