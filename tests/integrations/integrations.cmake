# The build-tool integrations: the Maven plugin and the Maven and Gradle examples, built
# offline from Debian's packages and run under Wine in a 32-bit prefix of their own.
find_program(PVX_INTEGRATIONS_PYTHON NAMES python3 HINTS /usr/bin)
if(NOT PVX_INTEGRATIONS_PYTHON)
  set(PVX_INTEGRATIONS_PYTHON python3)   # the test then fails to start and counts as failed
endif()
get_filename_component(PVX_INTEGRATIONS_BUILD ${CMAKE_BINARY_DIR} DIRECTORY)
add_test(NAME build-tools
  COMMAND ${PVX_INTEGRATIONS_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/build_tools_test.py --build ${PVX_INTEGRATIONS_BUILD})
set_tests_properties(build-tools PROPERTIES TIMEOUT 600 COST 500 FIXTURES_REQUIRED windows-build)
