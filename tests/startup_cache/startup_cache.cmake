# The start-up cache with the host's real runtimes, through the launcher's own logic over
# the simulated Windows.
add_executable(startup_cache_runtimes ${CMAKE_SOURCE_DIR}/tests/startup_cache/real_runtimes_test.cpp)
target_link_libraries(startup_cache_runtimes PRIVATE launcher_logic GTest::gtest GTest::gtest_main)
add_test(NAME startup-cache-runtimes COMMAND startup_cache_runtimes)
