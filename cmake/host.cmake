# Host side: the tool, the unit tests and the test drivers.
enable_testing()
find_package(GTest REQUIRED)

file(GLOB LAUNCHER_FAKE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/simulator/fake*.cpp)
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)

# The launcher's logic is built the way the launcher builds it: no exceptions, no RTTI.
function(add_unit_tests name)
  add_executable(${name} ${LAUNCHER_LOGIC_SOURCES} ${LAUNCHER_FAKE_SOURCES} ${UNIT_TEST_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/launcher ${CMAKE_SOURCE_DIR}/tests/unit)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Werror=return-type ${ARGN})
  target_link_options(${name} PRIVATE ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
endfunction()

add_unit_tests(unit_tests)
add_unit_tests(unit_tests_sanitized -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_test(NAME unit COMMAND unit_tests)
add_test(NAME unit-sanitized COMMAND unit_tests_sanitized)

if(EXISTS ${CMAKE_SOURCE_DIR}/builder/builder.cmake)
  include(${CMAKE_SOURCE_DIR}/builder/builder.cmake)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/build/build.cmake)
  include(${CMAKE_SOURCE_DIR}/tests/build/build.cmake)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/e2e/e2e.cmake)
  include(${CMAKE_SOURCE_DIR}/tests/e2e/e2e.cmake)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/fuzz.cmake)
  include(${CMAKE_SOURCE_DIR}/fuzz/fuzz.cmake)
endif()
