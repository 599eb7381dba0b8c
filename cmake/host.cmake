# Host side: the tool, the unit tests and the test drivers.
enable_testing()
find_package(GTest REQUIRED)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)

file(GLOB SIMULATOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/simulator/*.cpp)

# The launcher's logic over the simulated Windows, as two libraries that the unit tests and
# `pravonix preview` share: the logic is built the way the launcher builds it (no
# exceptions, no RTTI), the simulator as host C++. SUFFIX names a variant, the further
# arguments are its compiler and linker flags (the sanitizers).
function(add_launcher_host_libraries suffix)
  add_library(simulator${suffix} STATIC ${SIMULATOR_SOURCES})
  target_include_directories(simulator${suffix} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/launcher)
  target_compile_options(simulator${suffix} PUBLIC -Wall -Wextra -Werror=return-type ${ARGN})
  target_link_options(simulator${suffix} PUBLIC ${ARGN})
  # dlopen: the host tests that call a real runtime library through the seam.
  target_link_libraries(simulator${suffix} PUBLIC ${CMAKE_DL_LIBS})
  add_library(launcher_logic${suffix} STATIC ${LAUNCHER_LOGIC_SOURCES})
  target_compile_options(launcher_logic${suffix} PRIVATE -fno-exceptions -fno-rtti)
  target_link_libraries(launcher_logic${suffix} PUBLIC simulator${suffix})
endfunction()

set(HOST_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_launcher_host_libraries("")
add_launcher_host_libraries(_sanitized ${HOST_SANITIZE})

function(add_unit_tests name libraries)
  add_executable(${name} ${UNIT_TEST_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
  target_link_libraries(${name} PRIVATE ${libraries} GTest::gtest GTest::gtest_main)
endfunction()

add_unit_tests(unit_tests launcher_logic)
add_unit_tests(unit_tests_sanitized launcher_logic_sanitized)
add_test(NAME unit COMMAND unit_tests)
add_test(NAME unit-sanitized COMMAND unit_tests_sanitized)
include(${CMAKE_SOURCE_DIR}/tests/startup_cache/startup_cache.cmake)

# The Windows builds are build trees of their own beside this one (the root Makefile
# configures all three). A test that runs the programs of build/windows requires the
# fixture windows-build, one that runs those of build/windows64 (the 64-bit launcher) the
# fixture windows64-build; each fixture's set-up test builds its tree first: a ctest after
# an edit of the launcher never tests a stale exe. The tree's own build knows what is out
# of date; when nothing is, the set-up costs a moment. CMAKE_BUILD_PARALLEL_LEVEL sets its
# jobs. (fuzz/fuzz.cmake does the same for the fuzz project.)
foreach(tree windows windows64)
  get_filename_component(tree_dir ${CMAKE_BINARY_DIR}/../${tree} ABSOLUTE)
  add_test(NAME ${tree}-build COMMAND ${CMAKE_COMMAND} --build ${tree_dir})
  set_tests_properties(${tree}-build PROPERTIES FIXTURES_SETUP ${tree}-build TIMEOUT 900)
endforeach()

include(${CMAKE_SOURCE_DIR}/builder/builder.cmake)
include(${CMAKE_SOURCE_DIR}/tests/build/build.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/e2e.cmake)
include(${CMAKE_SOURCE_DIR}/tests/integrations/integrations.cmake)
include(${CMAKE_SOURCE_DIR}/tests/demo/demo.cmake)
include(${CMAKE_SOURCE_DIR}/fuzz/fuzz.cmake)
include(${CMAKE_SOURCE_DIR}/tests/host_runtime/host_runtime.cmake)
