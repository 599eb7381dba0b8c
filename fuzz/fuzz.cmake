# A short run of every fuzz target as a test of the host build. The targets themselves are
# built by the fuzz project (fuzz/CMakeLists.txt, clang) into build/fuzz, which `make test`
# configures and the test fuzz-build brings up to date; a target that is not there fails
# its test.
include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
set(PRAVONIX_FUZZ_BUILD_DIR ${CMAKE_BINARY_DIR}/../fuzz CACHE PATH "Where the fuzz project is built")
set(PRAVONIX_FUZZ_TEST_SECONDS 8 CACHE STRING "Seconds each fuzz target runs in the tests")
# As for the Windows build (cmake/host.cmake): the tests first bring the fuzz project up to date.
add_test(NAME fuzz-build COMMAND ${CMAKE_COMMAND} --build ${PRAVONIX_FUZZ_BUILD_DIR})
set_tests_properties(fuzz-build PROPERTIES FIXTURES_SETUP fuzz-build TIMEOUT 900)
foreach(name ${FUZZ_TARGETS})
  add_test(NAME fuzz-${name}
    COMMAND sh ${CMAKE_SOURCE_DIR}/fuzz/run.sh ${PRAVONIX_FUZZ_BUILD_DIR}/fuzz_${name}
            ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} ${CMAKE_BINARY_DIR}/fuzz-runs/${name}
            ${PRAVONIX_FUZZ_TEST_SECONDS} ${CMAKE_SOURCE_DIR}/fuzz/dict/${name}.dict)
  set_tests_properties(fuzz-${name} PROPERTIES TIMEOUT 120 LABELS fuzz FIXTURES_REQUIRED fuzz-build)
endforeach()
